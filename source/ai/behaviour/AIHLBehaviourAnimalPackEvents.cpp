// The pack mood's binding and pack membership, its parameter codes, its flight when hit and its
// save record.
#include <algorithm>
#include <cmath>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/behaviour/AIHLBehaviourAnimalPack.h"
#include "ai/behaviour/AIStreamValues.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"

namespace {

// A near hit while staying brings the next look round and the next attack this close.
constexpr float kPackNearHitDelay = 0.7f;
// Used when a hit member finds no circle point; a second longer than the circling that Decide
// starts.
constexpr float kPackAttackedCirclingTimer = 4.0f;

bool PackFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// These four are the only values the pack code gives to m_last_phase, so any other in a record
// means bad data.
bool PackPhaseValid(uint8_t phase)
{
    return phase == AIBA_NONE || phase == AIHLBehaviourAnimalPack::kActionSurroundRun ||
           phase == AIBA_IN_CLOSE_COMBAT || phase == AIHLBehaviourAnimalPack::kActionStay;
}

}  // namespace

void AIHLBehaviourAnimalPack::Start(AIBot* bot)
{
    AIPackRegistry& registry = GetOwner()->GetPackRegistry();
    // The old bot leaves the pack before the base class replaces it, since GetBot no longer
    // returns it afterwards. A null bot takes the same way, so unbinding also ends the membership.
    if (AIBot* old = GetBot(); old && old != bot) registry.RemoveMember(kPackId, old->GetIndex());
    AIHLBehaviour::Start(bot);
    if (!bot) {
        // A null block makes AdvanceTime, SetParam and OnHitAnimation return at once.
        m_params = nullptr;
        return;
    }
    registry.AddMember(kPackId, bot->GetIndex());
    m_params = FetchBlock(&AIMoodParams::animal_pack);
    // Action 0 sends the first step to Decide, which draws the attack timer; that is why the timer
    // is not set here.
    SetBotAction(AIBA_NONE);
    m_watch_timer = 0.0f;
    m_last_phase = AIBA_NONE;
    m_attack_pending = m_first_attack = m_has_attacked = m_zig_zag = false;
    m_time_without_attack = 0.0f;
    GetOwner()->GetPlayerTracking().PlayerTrackingInfoInit(&m_snapshot);
}

void AIHLBehaviourAnimalPack::SetParam(uint8_t code)
{
    AIBot* bot = GetBot();
    if (!bot || !m_params) return;
    if (code == AIHLP_WAS_ATTACKED) {
        // The hit counts as a fight: Decide will not attack straight away, and the next surround
        // run takes the after-fight word unless it zig-zags.
        m_last_phase = AIBA_IN_CLOSE_COMBAT;
        // The circle points lie round the player, so without one the bot circles on the timer
        // instead.
        if (Player() && ComputeCircle()) {
            CircleRun(false);
        } else {
            StartCircling(kPackAttackedCirclingTimer);
        }
    } else if (code == AIHLP_NEAR_HIT_STAYING) {
        if (bot->GetBehaviourType() != AIBT_PACK_STAY || bot->GetAction() != kActionStay) return;
        // The watch timer is only ever shortened: 2.4 becomes 0.7, while 0.3 stays. The attack
        // timer below is set outright, so 0.2 grows to 0.7.
        m_watch_timer = std::min(m_watch_timer, kPackNearHitDelay);
        m_attack_timer = kPackNearHitDelay;
    }
}

// A hit member may run from the player instead of playing its hit, while few others flee.
bool AIHLBehaviourAnimalPack::OnHitAnimation()
{
    AIBot* bot = GetBot();
    if (!bot || !m_params) return false;
    const tvk::animal_runs::AnimalFleeTuning tuning{m_params->max_flee_count, m_params->hit_run_away,
                                                   m_params->hit_run_away_min_distance,
                                                   m_params->hit_run_away_max_distance, m_params->hit_run_away_anim_stage};
    // On false the action is untouched and the bot goes on with what it was doing.
    if (!tvk::animal_runs::AnimalFleeWhenHit(bot, AIHL_ANIMAL_PACK, kActionFlee, tuning)) return false;
    SetBotAction(kActionFlee);
    return true;
}

// LoadState reads the same fields in the same order, so a change here needs the same change there.
// The circle has a fixed number of points and no count is written.
bool AIHLBehaviourAnimalPack::SaveState(scStream& stream)
{
    using namespace tvk::ai_stream;
    if (!stream.WriteFloat(m_attack_timer) || !stream.WriteFloat(m_watch_timer) ||
        !stream.WriteFloat(m_time_without_attack) || !stream.WriteByte(m_last_phase) ||
        !WriteVector(stream, m_snapshot.position) || !WriteVector(stream, m_snapshot.direction))
        return false;
    for (bool flag : {m_attack_pending, m_first_attack, m_has_attacked, m_zig_zag}) stream.WriteFlag(flag);
    if (!WriteInt32(stream, m_circle_index)) return false;
    for (const tvk::pack_geometry::PackCirclePoint& point : m_circle) {
        stream.WriteFlag(point.valid);
        if (!WriteVector(stream, point.position)) return false;
    }
    return true;
}

bool AIHLBehaviourAnimalPack::LoadState(scStream& stream)
{
    using namespace tvk::ai_stream;
    // Everything is read into locals and taken over only after the last check, so a failed load
    // leaves the mood as it was.
    float attack = 0.0f, watch = 0.0f, without = 0.0f;
    uint8_t phase = 0;
    SPlayerTrackingInfo snapshot;
    bool flags[4] = {};
    int32_t index = 0;
    tvk::pack_geometry::PackCircle circle{};
    if (!stream.ReadFloat(attack) || !stream.ReadFloat(watch) || !stream.ReadFloat(without) ||
        !ReadUInt8(stream, phase) || !ReadVector(stream, snapshot.position) ||
        !ReadVector(stream, snapshot.direction))
        return false;
    for (bool& flag : flags)
        if (!stream.ReadFlag(flag)) return false;
    if (!ReadInt32(stream, index)) return false;
    for (tvk::pack_geometry::PackCirclePoint& point : circle)
        if (!stream.ReadFlag(point.valid) || !ReadVector(stream, point.position)) return false;
    // CircleRun uses the index as a subscript of m_circle without a test of its own, so 5 with
    // five points has to be refused here.
    if (!PackPhaseValid(phase) || index < 0 || index >= tvk::pack_geometry::kCirclePoints) return false;
    // The points go to the path search as goals, the snapshot into the player tests: only numbers.
    if (!std::isfinite(attack) || !std::isfinite(watch) || !std::isfinite(without) ||
        !PackFinite(snapshot.position) || !PackFinite(snapshot.direction))
        return false;
    for (const tvk::pack_geometry::PackCirclePoint& point : circle)
        if (!PackFinite(point.position)) return false;
    m_attack_timer = attack;
    m_watch_timer = watch;
    m_time_without_attack = without;
    m_last_phase = phase;
    m_snapshot = snapshot;
    // The order is that of the flag list in SaveState.
    m_attack_pending = flags[0];
    m_first_attack = flags[1];
    m_has_attacked = flags[2];
    m_zig_zag = flags[3];
    m_circle_index = index;
    m_circle = circle;
    return true;
}
