// AIHLBehaviourAnimalBoss.h: the mood of an arena boss (type 14, "AnimalBoss"): it runs at the
// player and strikes with its special attack, sweeps a player who comes close while it waits or
// runs, and after its attacks (or enough hits) runs off towards the arena's side and waits there,
// showing its weak spot when its health is low.
//
// Actions: 0 choosing, 7 the attack run, 23 attacking (the special attack, or a sweep during a
// run), 13 running to the arena's side, 24 waiting in an idle, 129 the sweep while waiting.
//
// Weak now: health at most "low_health_percent" and above "very_low_health_percent" percent of full
// health. The weak flag latches whenever weak now is seen (each step, on a hit animation, on a hit)
// and is cleared by attacking; it slows the runs. Weak now alone decides the weak-spot idle and
// whether the hits taken end a run.
//
// No save record; always hostile to the player.
#pragma once

#include "ai/behaviour/AIHLBehaviourAnimalArenaBoss.h"

struct AIAnimalBossParams;

class AIHLBehaviourAnimalBoss : public AIHLBehaviourAnimalArenaBoss {
public:
    // The run to the arena's side keeps this far from the first obstacle.
    static constexpr float kArenaRunMargin = 3.0f;
    // A sweep during a run is followed by this wait.
    static constexpr float kSweepWait = 2.0f;
    // After an attack that may be repeated.
    static constexpr float kRepeatWait = 3.0f;
    // A player nearer than this ends the weak-spot display.
    static constexpr float kWeakSpotEndRange = 10.0f;

    explicit AIHLBehaviourAnimalBoss(AI* owner) : AIHLBehaviourAnimalArenaBoss(owner, AIHL_ANIMAL_BOSS) {}

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    bool OnHitAnimation() override;
    void OnActorHit() override;

    bool IsWeakNow() const;
    float GetWeakSpotTimer() const { return m_weak_spot_timer; }
    bool IsWeakSpotIdle() const { return m_weak_spot_idle; }
    float GetAttackingTime() const { return m_attacking_time; }
    int32_t GetAttacksInRow() const { return m_attacks_in_row; }

protected:
    bool RunToArena(bool fromAttack) override;
    void Attack() override { RunAtPlayer(); }

private:
    void StepRunToArena(float dt, bool weakNow);
    void StepAttacking();
    void StepWaiting(float dt, bool weakNow);

    const AIAnimalBossParams* m_params = nullptr;
    float m_weak_spot_timer = 0.0f;
    bool m_weak_spot_idle = false;
    float m_attacking_time = 0.0f;
    int32_t m_attacks_in_row = 0;
};
