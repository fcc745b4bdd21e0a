// AIHLBehaviourAnimalArenaBoss.h: what the two arena bosses (`AIHLBehaviourAnimalBoss` and
// `AIHLBehaviourAnimalBossHyena`) share: the arena's centre they run back towards, the wait
// between attacks, the weak flag that slows their runs, the hits they count, the request to run to
// the arena's side, and the states that behave alike in both (choosing, the attack run, the
// sweep).
//
// The arena's centre is taken at `Start`: the first level object of type 10 named "arena_center"
// (any letter case), else where the boss starts. `AIHLP_RESET` asks for a run to the arena's side
// on the next choice. Neither boss has a save record; both are always hostile to the player.
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"
#include "foundation/math/Vector.h"

class BaseActor;
struct AIAnimalBossCommonParams;

class AIHLBehaviourAnimalArenaBoss : public AIHLBehaviour {
public:
    // The wait after the player's third-person combat broke an attack off.
    static constexpr float kSpecialEventWait = 3.0f;

    void SetParam(uint8_t code) override;
    void OnActorHit() override { m_hit_this_frame = true; }
    uint8_t GetHostilityToPlayer() override { return 127; }

    const VECTOR3& GetArenaCentre() const { return m_arena_centre; }
    float GetWaitTimer() const { return m_wait_timer; }
    bool IsWeak() const { return m_weak; }
    bool IsArenaRunRequested() const { return m_arena_run_requested; }
    int32_t GetHitsTaken() const { return m_hits_taken; }

protected:
    AIHLBehaviourAnimalArenaBoss(AI* owner, uint8_t type) : AIHLBehaviour(owner, type) {}

    // The shared part of `Start` with a bot: the centre, the block, not weak, no run requested.
    void StartArena(const AIAnimalBossCommonParams* params);
    // A hit of the last step counts.
    void CountHits();
    // The player's third-person combat broke the attack off: choose anew after a wait.
    void RestartAfterSpecialEvent(bool requestArenaRun);
    // Action 0: a requested run to the arena's side first, else `Attack` when attacks are allowed,
    // else a wait.
    void Choose();
    // Action 7: the run arrived: the special attack; it ended otherwise: a wait.
    void StepRun();
    // Action 129: back to waiting once the sweep ended.
    void StepSweep();
    // Action 24 with a wait drawn from the block.
    void WaitDrawn();
    // The attack run at the player, slower when weak.
    void RunAtPlayer();
    bool PlayerWithin(float range) const;

    // A run to the arena's side; false (the action unchanged) when no point or path is found.
    virtual bool RunToArena(bool fromAttack) = 0;
    // What an allowed attack starts with.
    virtual void Attack() = 0;

    const AIAnimalBossCommonParams* m_common = nullptr;
    VECTOR3 m_arena_centre{0.0f, 0.0f, 0.0f};
    float m_wait_timer = 0.0f;
    bool m_weak = false;
    bool m_arena_run_requested = false;
    int32_t m_hits_taken = 0;
    bool m_hit_this_frame = false;
};
