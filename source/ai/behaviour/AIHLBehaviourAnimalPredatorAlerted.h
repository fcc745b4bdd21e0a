// AIHLBehaviourAnimalPredatorAlerted.h: the alerted predator (type 11, "AnimalPredatorAlerted"):
// it closes in on its target with attack runs, fights at close range while the level has room for
// another close fighter, besieges the player otherwise, goes round to the front of the player when
// it is not seen, and may flee when hit. Fully hostile to the player (127).
//
// Actions: 0 choose, 7 attack run, 11 fleeing, 12 going to a point in front of the player, 23
// close combat, 24 waiting, 25 siege; 10 roaming while it has no target. With the block's
// "run_and_attack" it never besieges: it runs in, fights, waits a moment and runs in again.
//
// While bound it keeps the bot's player tracking on.
//
// Save record: timer A (4 raw bytes), then 4 bytes that are always 0 (the ranged mood's layout).
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIParameterSections.h"

class AIHLBehaviourAnimalPredatorAlerted : public AIHLBehaviour {
public:
    // Movement bases; the attack movement adds 0x1 (run) or 0x1000 (walk).
    static constexpr uint32_t kAttackRunBase = 0x6840;
    static constexpr uint32_t kRunAndAttackBase = 0x4840;
    // Close combat and siege are bound with this word and the attack movement.
    static constexpr uint32_t kFightWord = 0x40;
    // The walk to the point in front of the player: running in stage 2.
    static constexpr uint32_t kFrontWalkWord = 0x41;
    // The bot counts as in front of the player from this far (x-z) inside his view.
    static constexpr float kFrontDistance = 1.5f;
    // The point in front of the player lies up to this much beyond the siege ring.
    static constexpr float kFrontBeyondRing = 6.0f;
    // The not-seen time after which a besieging bot goes round to the front.
    static constexpr float kNotSeenLimit = 0.3f;
    // The close-combat pause the player gets when a besieger in front of him attacks.
    static constexpr float kCloseCombatPause = 0.5f;
    // The attacked bot besieges for this long first.
    static constexpr float kAttackedSiegeTime = 2.0f;

    explicit AIHLBehaviourAnimalPredatorAlerted(AI* owner) : AIHLBehaviour(owner, AIHL_ANIMAL_PREDATOR_ALERTED) {}

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    void SetParam(uint8_t code) override;
    bool OnHitAnimation() override;
    uint8_t GetHostilityToPlayer() override { return 127; }

    float GetTimerA() const { return m_timer_a; }
    float GetNotSeenTime() const { return m_not_seen; }
    bool IsRunAndAttack() const { return m_run_and_attack; }

private:
    void Choose();
    void StepAttackRun();
    void StepFlee();
    void StepToPlayerFront();
    void StepCloseCombat();
    void StepWait(float dt);
    void StepSiege(float dt);
    void StepRunAndAttack(float dt);
    void BesiegerTimerEnded();

    // The states' starts.
    void StartAttackRun(uint32_t base);
    void StartWait();
    void StartSiege();
    void StartShortWait();
    void StartCloseCombat();
    bool TryPlayerFront();
    void TryPlayerFrontOrAttack();

    bool RoomForCloseCombat() const;
    bool AttacksAllowed() const;
    bool InFrontOfPlayer() const;

    const AIAnimalPredatorAlertedParams* m_block = nullptr;
    float m_timer_a = 0.0f;
    float m_not_seen = 0.0f;
    bool m_run_and_attack = false;
};
