// AIHLBehaviourAnimalPack.h: the alerted mood of a pack predator (type 8, "AnimalPack"): the pack
// spreads round the player, members take turns to attack, circle back after a fight and wait for
// an opening; a hit member may flee.
//
// Every member belongs to pack 1 of the manager's pack registry from `Start` to unbinding; its
// place there chooses its surround slot. The player snapshot (where the player stood and looked)
// is taken again whenever the pack changed or the player moved or turned away from it; the members
// re-aim at new surround points then.
//
// Actions: 0 deciding, 7 attack run, 11 fleeing, 12 surround run, 13 side run, 14 walking to the
// point in front of the player, 23 close combat, 24 staying, 26 circling, 27 circle run, 128 the
// point in front of the player wanted. Any other action decides anew. Without a player in the
// world the pack waits where it is.
//
// Save record: attack timer, watch timer, time without attack (4 raw bytes each), last phase (1
// byte: 0, 12, 23 or 24), the snapshot (position and direction, 24 bytes), the flags attack
// pending, first attack, has attacked and zig-zag, the circle index (4 bytes, 0..4), then each
// circle point's flag and position (12 bytes). A phase or index out of range, or a number that is
// not finite, fails the load.
//
// Files: AIHLBehaviourAnimalPack.cpp (the step and its states), AIHLBehaviourAnimalPackEvents.cpp
// (binding, parameter codes, hits, the record), AIHLPackGeometry.cpp (the points round the
// player).
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIHLPackGeometry.h"
#include "ai/behaviour/AIPlayerTracking.h"

class BaseActor;

class AIHLBehaviourAnimalPack : public AIHLBehaviour {
public:
    static constexpr int32_t kPackId = 1;
    // Actions of the pack's own (7 and 23 are the bot code's run to and fight at close range).
    static constexpr uint8_t kActionFlee = AIBA_FLEE;
    static constexpr uint8_t kActionSurroundRun = 12;
    static constexpr uint8_t kActionSideRun = 13;
    static constexpr uint8_t kActionToFrontPoint = 14;
    static constexpr uint8_t kActionStay = AIBA_WAIT;
    static constexpr uint8_t kActionCircling = 26;
    static constexpr uint8_t kActionCircleRun = 27;
    static constexpr uint8_t kActionFrontPointWanted = 128;
    // Movement words of the runs.
    static constexpr uint32_t kAttackRunWord = 0x10841;
    static constexpr uint32_t kCircleRunWord = 0x44041;
    static constexpr uint32_t kZigZagSurroundWord = 0x15040;
    static constexpr uint32_t kSurroundAfterFightWord = 0x54041;
    static constexpr uint32_t kSurroundAgainWord = 0x56041;
    static constexpr uint32_t kSurroundWord = 0x5E041;
    static constexpr uint32_t kZigZagSideWord = 0x45040;
    static constexpr uint32_t kSideWord = 0x44041;
    static constexpr uint32_t kFrontPointWord = 0x18041;
    // Without a lone attack the delay is practically never reached.
    static constexpr float kNoLoneAttack = 999.0f;
    static constexpr const char* kCannotReachEvent = "CannotReachPlayer";

    explicit AIHLBehaviourAnimalPack(AI* owner) : AIHLBehaviour(owner, AIHL_ANIMAL_PACK) {}

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    void SetParam(uint8_t code) override;
    bool OnHitAnimation() override;
    uint8_t GetHostilityToPlayer() override { return 127; }

    float GetAttackTimer() const { return m_attack_timer; }
    float GetWatchTimer() const { return m_watch_timer; }
    float GetTimeWithoutAttack() const { return m_time_without_attack; }
    uint8_t GetLastPhase() const { return m_last_phase; }
    bool IsAttackPending() const { return m_attack_pending; }
    bool IsFirstAttack() const { return m_first_attack; }
    bool HasAttacked() const { return m_has_attacked; }
    int32_t GetCircleIndex() const { return m_circle_index; }
    const tvk::pack_geometry::PackCircle& GetCircle() const { return m_circle; }

private:
    // ---- The step (AIHLBehaviourAnimalPack.cpp)
    // One pass of the state machine; true when the frame asks for another pass.
    bool RunAction(float dt, bool reaimed);
    void Decide();
    void OnAttackRun();
    void OnSurroundRun(bool reaimed, bool* again);
    void OnToFrontPoint();
    void OnCloseCombat();
    void OnStay(float dt, bool reaimed);
    void StayZoneChoice();
    void OnCircling(float dt);
    void OnCircleRun();
    void OnFrontPointWanted();

    // ---- Moves
    void PackAttackRun();
    // In the aggression view an attack run, else the point in front of the player is wanted.
    void AttackOrFrontPoint();
    void SurroundRun(const VECTOR3& point);
    void SendPoint(const VECTOR3& point) const;
    void Stay();
    void StartCircling(float attackTimer);
    void CircleRun(bool transitionIfNotSet);
    // The fight starts when the bot is near and seen enough; true when it did.
    bool CloseAttackCheck();
    // Circle points from the bot's side; the circle index at the first kept one. False for none.
    bool ComputeCircle();

    // ---- What the geometry sees
    const BaseActor* Player() const;
    tvk::pack_geometry::PackPlayerView View() const;
    tvk::pack_geometry::PackZone BotZone() const;
    bool BotInView() const;
    VECTOR3 BotSurroundPoint() const;
    bool AttackAllowed() const;
    int32_t MemberCount() const;
    // Bots in close combat or running to it.
    int32_t AttackingCount() const;
    // The pack's members less the bots circling the player.
    int32_t MembersNotCircling() const;

    const AIAnimalPackParams* m_params = nullptr;
    float m_attack_timer = 0.0f;
    float m_watch_timer = 0.0f;
    float m_time_without_attack = 0.0f;
    float m_lone_attack_delay = kNoLoneAttack;
    uint8_t m_last_phase = 0;
    SPlayerTrackingInfo m_snapshot;
    bool m_attack_pending = false;
    bool m_first_attack = false;
    bool m_has_attacked = false;
    bool m_zig_zag = false;
    int32_t m_circle_index = 0;
    tvk::pack_geometry::PackCircle m_circle{};
};
