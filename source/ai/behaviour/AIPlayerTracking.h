// AIPlayerTracking.h: how the bots see the local player (`AIPlayerTracking`), a member object of
// the AI manager, advanced first in every AI step with the unclamped step.
//
// Five times a second it writes the player's position and facing into a ring of six samples; the
// movement measure is the Manhattan length of the closed ring (the six pairs from the oldest
// sample round to it again) divided by 1.2, so a player standing still measures 0. It also counts
// the bots attacking the player (never below 0), holds the three switches scripts set (attack,
// attack move, defence mode) and the close-combat timer: the seconds until an animal may start a
// new close-combat attack on the player (-1 when idle), which stands still while the player plays
// a defensive move.
//
// The player is the world's local player (`World::GetLocalPlayer`, slot 0); without a world or a
// player the ring is not written and the player plays no defence and no third-person combat.
//
// The save block (inside the manager's) is a fixed sequence: the six samples (position then
// facing, three floats each), a flag (attack), the write index, the sample timer, the speed, the
// attack flag again, the attackers and the reserved word. The attack-move and defence switches and
// the close-combat timer are not saved. A load reads the whole block first and applies nothing
// unless it is whole and its write index names a ring slot.
//
// One instance at a time: the constructor makes it the instance (`GetInstance`), the destructor
// clears that. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/math/Vector.h"

class AIBot;
class ControllableObject;
class csControllerActorPlayer;
class scStream;

// A caller's snapshot of where the player stood and looked.
struct SPlayerTrackingInfo {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 direction{0.0f, 0.0f, 0.0f};
};

class AIPlayerTracking {
public:
    static constexpr int32_t kSamples = 6;
    static constexpr float kSampleInterval = 0.2f;
    // The ring's length over its time span gives the speed measure.
    static constexpr float kPathLenDivisor = 1.2f;
    static constexpr float kCloseCombatIdle = -1.0f;

    AIPlayerTracking();
    ~AIPlayerTracking();
    AIPlayerTracking(const AIPlayerTracking&) = delete;
    AIPlayerTracking& operator=(const AIPlayerTracking&) = delete;

    static AIPlayerTracking* GetInstance() { return s_instance; }

    // Everything as at a level start; the ring keeps its samples until overwritten.
    void Initialize();
    // The sampling starts again: write index, sample timer, speed and attackers 0.
    void PlayerInitTracking();

    void AdvanceTime(float dt);
    void PlayerUpdateTracking(float dt);
    void PlayerUpdatePathLen();

    // Means of the six samples (the direction is not normalised).
    void GetAvgPlayerPos(VECTOR3* out) const;
    void GetAvgPlayerDir(VECTOR3* out) const;
    float GetPlayerSpeed() const { return m_player_speed; }
    const VECTOR3& GetSamplePosition(int32_t i) const { return m_positions[size_t(i)]; }
    const VECTOR3& GetSampleDirection(int32_t i) const { return m_directions[size_t(i)]; }
    int32_t GetWriteIndex() const { return m_write_index; }
    float GetSampleTimer() const { return m_sample_timer; }

    void PlayerAttackers_Inc() { ++m_attackers; }
    void PlayerAttackers_Dec();
    int32_t GetPlayerAttackersCount() const { return m_attackers; }

    // Another living, shown bot of the manager runs to or fights the local player at close range.
    static bool IsAnyBotCloseCombatToPlayer(const AIBot* except);

    bool PlayerIsCloseCombatPossible() const { return m_close_combat_timer <= 0.0f; }
    void PlayerSetCloseCombatTime(float seconds) { m_close_combat_timer = seconds; }
    float PlayerGetCloseCombatTime() const { return m_close_combat_timer; }

    // Without a player the snapshot is left as it is and the test fails.
    void PlayerTrackingInfoInit(SPlayerTrackingInfo* info) const;
    bool PlayerTrackingInfoTest(const SPlayerTrackingInfo* info, float maxDistanceSq, float minCos) const;

    void AllowAttack() { m_attack_allowed = true; }
    void DenyAttack() { m_attack_allowed = false; }
    void AllowAttackMove() { m_attack_move_allowed = true; }
    void DenyAttackMove() { m_attack_move_allowed = false; }
    void AllowDefenseMode() { m_defense_mode_allowed = true; }
    void DenyDefenseMode() { m_defense_mode_allowed = false; }
    // False while the local player is in third-person combat.
    bool IsAttackAllowed() const;
    bool IsAttackMoveAllowed() const { return m_attack_move_allowed; }
    bool IsDefenseModeAllowed() const { return m_defense_mode_allowed; }

    bool SaveState(scStream& stream) const;
    bool LoadState(scStream& stream);

private:
    static AIPlayerTracking* s_instance;

    static ControllableObject* LocalPlayer();
    static csControllerActorPlayer* LocalPlayerController();

    std::array<VECTOR3, kSamples> m_positions{};
    std::array<VECTOR3, kSamples> m_directions{};
    int32_t m_write_index = 0;
    float m_sample_timer = 0.0f;
    float m_player_speed = 0.0f;
    int32_t m_attackers = 0;
    int32_t m_reserved = 0;
    bool m_attack_allowed = true;
    bool m_attack_move_allowed = true;
    bool m_defense_mode_allowed = true;
    float m_close_combat_timer = 0.0f;
};
