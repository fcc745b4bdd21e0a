// AIHLBehaviourAnimalBossHyena.h: the mood of an arena boss that approaches in a zig-zag between
// hint points (type 16, "AnimalBossHyena"): it walks to two hint points beside its way to the
// player, then runs at him and strikes with its special attack, and after the attack runs off to
// the hint point nearest a spot towards the arena's centre and waits there.
//
// Actions: 0 choosing, 18 the zig-zag, 7 the attack run, 23 attacking, 13 running to the arena's
// side, 24 waiting in an idle, 129 after a sweep. Only hint points of type 1 are used.
//
// Weak now: health at most "low_health_percent" percent of full health; the weak flag latches
// whenever weak now is seen and is cleared by attacking, and slows the runs. Hits are only counted:
// more than kHitsToTurn of them make a running hyena that is not weak turn and fight.
//
// When no hint point can stand in for a zig-zag point, the hyena runs straight at the player.
//
// No save record; always hostile to the player.
#pragma once

#include "ai/behaviour/AIHLBehaviourAnimalArenaBoss.h"

class AIHintPoint;
struct AIAnimalBossHyenaParams;

class AIHLBehaviourAnimalBossHyena : public AIHLBehaviourAnimalArenaBoss {
public:
    static constexpr int kMaxZigZagPoints = 16;
    static constexpr int kZigZagPoints = 2;
    static constexpr int32_t kHitsToTurn = 2;
    // The wait after the run that follows an attack.
    static constexpr float kAfterAttackWait = 4.0f;
    // Hint points farther than this (squared, horizontally) are never the nearest.
    static constexpr float kHintSearchRangeSq = 1000000.0f;

    explicit AIHLBehaviourAnimalBossHyena(AI* owner) : AIHLBehaviourAnimalArenaBoss(owner, AIHL_ANIMAL_BOSS_HYENA) {}

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;

    bool IsWeakNow() const;
    int32_t GetZigZagCount() const { return m_zigzag_count; }
    int32_t GetNextZigZag() const { return m_zigzag_next; }
    const VECTOR3& GetZigZagPoint(int i) const { return m_zigzag[i]; }

protected:
    bool RunToArena(bool fromAttack) override;
    // The zig-zag towards the player.
    void Attack() override;

private:
    // The hint point of type 1 nearest the spot (horizontally); the later of two equally near.
    AIHintPoint* NearestRangedHint(const VECTOR3& spot) const;
    void StepRunToArena(float dt, bool weakNow);
    void StepZigZag();
    void StepWaiting(float dt);

    const AIAnimalBossHyenaParams* m_params = nullptr;
    VECTOR3 m_zigzag[kMaxZigZagPoints] = {};
    int32_t m_zigzag_count = 0;
    int32_t m_zigzag_next = 0;
};
