// AIHLBehaviourAnimalRangedAlerted.h: the alerted animal that attacks from a distance (type 12,
// "AnimalRangedAlerted"): it looks for a hint point from which it sees its target within its
// shooting range, attacks from there, closes in when the target comes near, and besieges while
// others fight. Fully hostile to the player (127).
//
// Range classes of the target: 3 nearer than "close_fight_range", 2 within the animal's shooting
// range, 1 within "active_range", 0 beyond.
//
// Actions: 0 choose, 3 and 4 walking to a hint point (without and with a view of the target), 7
// attack run, 20 attacking from the spot, 21 looking for a hint point, 23 close combat, 24 waiting,
// 25 siege, 34 choosing where to go, 60 resting; 10 roaming while it has no target.
//
// The bot's hint-point list belongs to the mood while it is bound: the entities' hint points of
// kind 1 inside the bot's zone (all of them without a zone), by their index in the entities' list.
//
// Save record: timer A, timer B (4 raw bytes each).
#pragma once

#include <memory>

#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIParameterSections.h"
#include "foundation/math/Vector.h"

class AIHintPoint;
struct AIPathResult;

class AIHLBehaviourAnimalRangedAlerted : public AIHLBehaviour {
public:
    // Movement bases; the attack movement adds 0x1 (run) or 0x1000 (walk).
    static constexpr uint32_t kApproachBase = 0x840;
    static constexpr uint32_t kSiegeWanderBase = 0x40;
    static constexpr uint32_t kFightWord = 0x40;
    // The walk to a hint point: running, and done within this distance of it.
    static constexpr uint32_t kHintWalkWord = 0x1;
    static constexpr float kHintArrival = 2.0f;
    // A hint point this near (x-z) the bot, or the end of another ranged bot's walk, is not chosen.
    static constexpr float kHintPointClearance = 3.0f;
    // A hint point's view is trusted this long (seconds); older ones are asked to check again.
    static constexpr float kHintResultAge = 0.5f;
    // A later candidate replaces the one chosen with this chance.
    static constexpr float kHintReplaceChance = 0.1f;
    // The siege's wander after a blocked siege lasts this long.
    static constexpr float kSiegeWanderTime = 15.0f;
    // The path searches of this mood.
    static constexpr float kSearchRadius = 0.25f;
    // The most ranged walkers whose ends are kept clear.
    static constexpr int kMaxWalkers = 16;

    explicit AIHLBehaviourAnimalRangedAlerted(AI* owner) : AIHLBehaviour(owner, AIHL_ANIMAL_RANGED_ALERTED) {}

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    void SetParam(uint8_t code) override;
    uint8_t GetHostilityToPlayer() override { return 127; }

    float GetTimerA() const { return m_timer_a; }
    float GetTimerB() const { return m_timer_b; }
    // The target's range class (no target: 0).
    int RangeClass() const;
    // The bot's hint point to go to, by the rules above; null for none.
    AIHintPoint* ChooseHintPoint() const;

private:
    void FillHintPoints();
    void Choose(int range);
    void StepWalkToHintPoint(int range);
    void StepAttackRun();
    void StepAttackFromSpot(int range, float dt);
    void StepSeekHintPoint(float dt);
    void StepCloseCombat();
    void StepWait(float dt);
    void StepSiege(float dt);
    void StepChoosing(int range, float dt);
    void StepRest(float dt);

    void StartApproach();
    void StartAttack();
    void GoToSpot();
    void WalkTo(const AIHintPoint& point);
    void MarkStaleHintPoints() const;
    bool TargetReachable() const;
    // A path from the bot to the goal (inside its zone when asked and it has one); null for none.
    std::unique_ptr<AIPathResult> FindPathTo(const VECTOR3& goal, bool inZone) const;
    bool HasViewOfTarget(const AIHintPoint& point) const;
    float ShootingRange() const;
    bool EndOfRangedWalk(const VECTOR3& point) const;
    void Ensure(AIBehaviourType type, uint32_t word, uint32_t second = 0);

    const AIAnimalRangedAlertedParams* m_block = nullptr;
    float m_timer_a = 0.0f;
    float m_timer_b = 0.0f;
};
