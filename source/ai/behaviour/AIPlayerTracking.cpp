/*
 * Keeps a short history of the local player's position and direction, with counters and switches
 * that bear on attacks against that player. AdvanceTime drives it: at intervals it writes a sample
 * into a ring and recomputes the speed figure from the whole ring, while the averages are computed
 * only on request. Initialize sets the timers, counters and switches before the first update.
 * SaveState and ReadSavedTracking must agree field by field, because the stream is read purely by
 * order.
 */
#include "ai/behaviour/AIPlayerTracking.h"

#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

using namespace tvk::ai_stream;

namespace {

// Sums the axis differences without a square root: an offset of (3, 0, 4) gives 7, where the
// straight distance is 5.
float ManhattanDistance(const VECTOR3& a, const VECTOR3& b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

// Divides by the full ring size whatever has been sampled so far, so slots not yet overwritten
// count too.
VECTOR3 MeanOf(const std::array<VECTOR3, AIPlayerTracking::kSamples>& samples)
{
    VECTOR3 sum(0.0f, 0.0f, 0.0f);
    for (const VECTOR3& sample : samples) {
        sum.x += sample.x;
        sum.y += sample.y;
        sum.z += sample.z;
    }
    const float n = float(AIPlayerTracking::kSamples);
    return VECTOR3(sum.x / n, sum.y / n, sum.z / n);
}

// The saved block, read whole before anything is applied.
struct SavedTracking {
    std::array<VECTOR3, AIPlayerTracking::kSamples> positions{};
    std::array<VECTOR3, AIPlayerTracking::kSamples> directions{};
    bool attack_allowed = true;
    int32_t write_index = 0;
    float sample_timer = 0.0f;
    float player_speed = 0.0f;
    int32_t attackers = 0;
    int32_t reserved = 0;
};

// Returns false at the first failed read, leaving out partly filled; LoadState then discards it.
bool ReadSavedTracking(scStream& stream, SavedTracking& out)
{
    for (int32_t i = 0; i < AIPlayerTracking::kSamples; ++i)
        if (!ReadVector(stream, out.positions[size_t(i)]) || !ReadVector(stream, out.directions[size_t(i)])) return false;
    // The switch is stored twice; the second copy is the one that stays.
    return stream.ReadFlag(out.attack_allowed) && ReadInt32(stream, out.write_index) &&
           stream.ReadFloat(out.sample_timer) && stream.ReadFloat(out.player_speed) &&
           stream.ReadFlag(out.attack_allowed) && ReadInt32(stream, out.attackers) && ReadInt32(stream, out.reserved);
}

}  // namespace

AIPlayerTracking* AIPlayerTracking::s_instance = nullptr;

// The most recently constructed tracker becomes the instance.
AIPlayerTracking::AIPlayerTracking() { s_instance = this; }

// Clears the pointer only if it still refers to this object, so destroying an older tracker does
// not unregister a newer one.
AIPlayerTracking::~AIPlayerTracking()
{
    if (s_instance == this) s_instance = nullptr;
}

ControllableObject* AIPlayerTracking::LocalPlayer()
{
    World* world = g_world;
    return world ? world->GetLocalPlayer() : nullptr;
}

// Null when there is no world or local player, when the player is no BaseActor, or when its
// controller is of another type. A dynamic_cast of null gives null, so the first cast needs no
// check before it.
csControllerActorPlayer* AIPlayerTracking::LocalPlayerController()
{
    auto* actor = dynamic_cast<BaseActor*>(LocalPlayer());
    return actor ? dynamic_cast<csControllerActorPlayer*>(actor->GetControllerActor()) : nullptr;
}

void AIPlayerTracking::Initialize()
{
    PlayerInitTracking();
    m_reserved = 0;
    m_attack_allowed = m_attack_move_allowed = m_defense_mode_allowed = true;
    m_close_combat_timer = 0.0f;
}

// Restarts the sampling but leaves the stored positions and directions in place; new samples
// replace them one slot at a time.
void AIPlayerTracking::PlayerInitTracking()
{
    m_write_index = 0;
    m_sample_timer = 0.0f;
    m_player_speed = 0.0f;
    m_attackers = 0;
}

// Sampling runs on every call, but the close-combat timer stands still while the player's
// controller is playing a defense. Once it drops below zero it is set to kCloseCombatIdle.
void AIPlayerTracking::AdvanceTime(float dt)
{
    PlayerUpdateTracking(dt);
    csControllerActorPlayer* controller = LocalPlayerController();
    if (controller && controller->IsPlayingDefense()) return;
    m_close_combat_timer -= dt;
    if (m_close_combat_timer < 0.0f) m_close_combat_timer = kCloseCombatIdle;
}

void AIPlayerTracking::PlayerUpdateTracking(float dt)
{
    m_sample_timer -= dt;
    if (m_sample_timer >= 0.0f) return;
    // The timer restarts from the full interval, so one call takes at most one sample however
    // large dt is. It restarts before the player check, so with no player the next try also waits
    // an interval.
    m_sample_timer = kSampleInterval;
    ControllableObject* player = LocalPlayer();
    if (!player) return;
    m_positions[size_t(m_write_index)] = player->GetPosition();
    m_directions[size_t(m_write_index)] = player->GetDirection();
    // After this step the index points at the oldest sample, the next to be overwritten.
    m_write_index = (m_write_index + 1) % kSamples;
    PlayerUpdatePathLen();
}

void AIPlayerTracking::PlayerUpdatePathLen()
{
    // From the oldest sample round the ring and back to it.
    float length = 0.0f;
    // The last step joins the newest sample to the oldest. For a player walking straight that leg
    // equals all the others together: samples at x = 0, 1, 2, 3 would give 1 + 1 + 1 + 3 = 6.
    for (int32_t step = 0; step < kSamples; ++step) {
        const int32_t from = (m_write_index + step) % kSamples;
        const int32_t to = (from + 1) % kSamples;
        length += ManhattanDistance(m_positions[size_t(from)], m_positions[size_t(to)]);
    }
    m_player_speed = length / kPathLenDivisor;
}

void AIPlayerTracking::GetAvgPlayerPos(VECTOR3* out) const
{
    if (out) *out = MeanOf(m_positions);
}

void AIPlayerTracking::GetAvgPlayerDir(VECTOR3* out) const
{
    if (out) *out = MeanOf(m_directions);
}

// Stops at zero, so a surplus call cannot make the count negative.
void AIPlayerTracking::PlayerAttackers_Dec()
{
    if (m_attackers > 0) --m_attackers;
}

// Takes the snapshot that PlayerTrackingInfoTest later compares with; without a local player, info
// stays unchanged.
void AIPlayerTracking::PlayerTrackingInfoInit(SPlayerTrackingInfo* info) const
{
    ControllableObject* player = LocalPlayer();
    if (!info || !player) return;
    info->position = player->GetPosition();
    info->direction = player->GetDirection();
}

// True while the player has stayed near the snapshot and still faces much the same way; both
// limits are inclusive. With unit directions the dot product is the cosine of the turn, so minCos
// 0.5 allows up to 60 degrees.
bool AIPlayerTracking::PlayerTrackingInfoTest(const SPlayerTrackingInfo* info, float maxDistanceSq, float minCos) const
{
    ControllableObject* player = LocalPlayer();
    if (!info || !player) return false;
    return mtDistanceSq(player->GetPosition(), info->position) <= maxDistanceSq &&
           mtDot(info->direction, player->GetDirection()) >= minCos;
}

// Third-person combat overrides the switch without changing it, so the earlier setting applies
// again afterwards. With no player controller the switch alone decides.
bool AIPlayerTracking::IsAttackAllowed() const
{
    csControllerActorPlayer* controller = LocalPlayerController();
    if (controller && controller->IsThirdPersonCombatActive()) return false;
    return m_attack_allowed;
}

bool AIPlayerTracking::SaveState(scStream& stream) const
{
    for (int32_t i = 0; i < kSamples; ++i)
        if (!WriteVector(stream, m_positions[size_t(i)]) || !WriteVector(stream, m_directions[size_t(i)])) return false;
    stream.WriteFlag(m_attack_allowed);
    if (!stream.WriteDWord(uint32_t(m_write_index)) || !stream.WriteFloat(m_sample_timer) ||
        !stream.WriteFloat(m_player_speed))
        return false;
    // ReadSavedTracking expects this second copy; dropping it would shift the fields after it.
    stream.WriteFlag(m_attack_allowed);
    return stream.WriteDWord(uint32_t(m_attackers)) && stream.WriteDWord(uint32_t(m_reserved));
}

bool AIPlayerTracking::LoadState(scStream& stream)
{
    SavedTracking saved;
    if (!ReadSavedTracking(stream, saved)) return false;
    // The write index addresses the ring: any other value would write outside it.
    if (saved.write_index < 0 || saved.write_index >= kSamples) return false;
    // Reached only after a complete read and a valid index, so a failed load leaves the tracker as
    // it was.
    m_positions = saved.positions;
    m_directions = saved.directions;
    m_attack_allowed = saved.attack_allowed;
    m_write_index = saved.write_index;
    m_sample_timer = saved.sample_timer;
    m_player_speed = saved.player_speed;
    m_attackers = saved.attackers;
    m_reserved = saved.reserved;
    return true;
}

// Passing null for except leaves no living bot out.
bool AIPlayerTracking::IsAnyBotCloseCombatToPlayer(const AIBot* except)
{
    constexpr uint8_t kActionRunToCloseCombat = 7;
    constexpr int32_t kBehaviourCloseCombat = 6;
    AI* ai = AI::GetInstance();
    const ControllableObject* player = LocalPlayer();
    if (!ai) return false;
    for (const AIBot* bot : *ai->GetBots()) {
        if (!bot || bot == except || bot->IsDeadOrHidden()) continue;
        // This test does not look at the target, so it can succeed even without a local player;
        // the behaviour test below needs the bot to target that player.
        if (bot->GetAction() == kActionRunToCloseCombat) return true;
        if (bot->GetBehaviourType() == kBehaviourCloseCombat && player && bot->GetTarget() == player) return true;
    }
    return false;
}
