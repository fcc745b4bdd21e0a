/*
 * Writes log lines about the bots and the player by comparing their present state with what was
 * last written. `AfterStep` keeps that memory in one static `TraceState`, which `Reset` replaces
 * with a fresh one. `Event` and `Noise` write at once and neither read nor change it. Bots are
 * matched to their records by list position, so the records fit only while the list keeps its
 * order between resets.
 */
#include "ai/behaviour/AITrace.h"

#include <cmath>
#include <vector>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIParameterNames.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/navigation/Zone.h"
#include "base/Log.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"
#include "world/World.h"

namespace {

// Three times -1 stands for "nothing written yet": a bot with another value in at least one field
// gets a line on its first traced step.
struct TracedBot {
    int32_t mood = -1;
    int32_t action = -1;
    int32_t behaviour = -1;
};

// What a bot's current target was last traced as: its object's id, 0 for none.
struct TracedTarget {
    // Tells "never written" from "written as no target", which both have id 0, so a bot without a
    // target still gets its first line.
    bool traced = false;
    uint32_t id = 0;
};

struct TraceState {
    std::vector<TracedBot> bots;
    std::vector<TracedTarget> targets;
    // World time 0.0 falls in second 0, which differs from -1, so the first step already writes
    // positions.
    int32_t second = -1;
    // Negative until a first reading is stored, so that reading is not taken for a fall.
    float player_health = -1.0f;
};

TraceState& State()
{
    static TraceState state;
    return state;
}

float WorldTime()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

// Turns a missing character or name into "", as the result goes straight to a %s in the log.
const char* NameOf(const AIBot& bot)
{
    const BaseActor* actor = bot.GetActor();
    const char* name = actor ? actor->GetName() : nullptr;
    return name ? name : "";
}

// 1 inside the bot's zone, 0 outside it, -1 without one.
int InZone(const AIBot& bot)
{
    const AIZone* zone = bot.GetZone();
    return zone ? (zone->PointInZone(bot.GetPosition()) ? 1 : 0) : -1;
}

// Straight-line distance with height included, so an offset of (3, 0, 4) gives 5; -1 when there is
// no player.
float PlayerDistance(const AIBot& bot)
{
    const BaseActor* player = AI::GetWorldPlayer();
    if (!player) return -1.0f;
    const VECTOR3 d = player->GetPosition() - bot.GetPosition();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void TraceChange(const AIBot& bot, float time)
{
    const VECTOR3 p = bot.GetPosition();
    LOG("AI bot '%s': mood %s, action %d, behaviour %d at %.3f s, position %.3f %.3f %.3f, alert %.1f, zone %d",
        NameOf(bot), HLModuleName(bot.GetHLBehaviourType()), int(bot.GetAction()), int(bot.GetBehaviourType()), time,
        p.x, p.y, p.z, bot.GetAlert(), InZone(bot));
}

void TracePosition(const AIBot& bot, float time)
{
    const VECTOR3 p = bot.GetPosition();
    LOG("AI bot '%s' at %.3f s: position %.3f %.3f %.3f, action %d, alert %.1f, zone %d, player %.2f m",
        NameOf(bot), time, p.x, p.y, p.z, int(bot.GetAction()), bot.GetAlert(), InZone(bot), PlayerDistance(bot));
}

void TraceTarget(const AIBot& bot, const TransformObject* target, float time)
{
    const char* name = target ? target->GetName() : nullptr;
    LOG("AI bot '%s': target '%s' at %.3f s", NameOf(bot), name ? name : "", time);
}

// The heading is in degrees, 0 along +z and 90 along +x: direction (1, 0, 0) gives atan2(1, 0) =
// 1.5708, times 57.29578 = 90.
void TracePlayer(BaseActor& player, float time)
{
    const VECTOR3 p = player.GetPosition();
    const VECTOR3 d = player.GetDirection();
    LOG("AI player '%s' at %.3f s: position %.3f %.3f %.3f, heading %.1f", player.GetName() ? player.GetName() : "",
        time, p.x, p.y, p.z, std::atan2(d.x, d.z) * 57.29578f);
}

}  // namespace

namespace ai_trace {

void Reset() { State() = TraceState(); }

void AfterStep(AI& ai)
{
    TraceState& state = State();
    const float time = WorldTime();
    const auto second = int32_t(std::floor(time));
    // True on the first step in a new whole second: 12.98 to 13.01 goes from 12 to 13. A step from
    // 12.9 to 15.1 writes one set of positions, not three.
    const bool each_second = second != state.second;
    state.second = second;
    AI::BotList& bots = *ai.GetBots();
    // The records only grow; new entries start with the defaults and so count as not yet written.
    if (state.bots.size() < size_t(bots.GetCount())) state.bots.resize(size_t(bots.GetCount()));
    if (state.targets.size() < size_t(bots.GetCount())) state.targets.resize(size_t(bots.GetCount()));
    for (int32_t i = 0; i < bots.GetCount(); ++i) {
        const AIBot& bot = *bots[i];
        // A skipped bot's records stay as they are, so when it is shown again only a difference
        // from its last written state gives a line.
        if (bot.IsDeadOrHidden()) continue;
        TracedBot& traced = state.bots[size_t(i)];
        const TracedBot now{bot.GetHLBehaviourType(), bot.GetAction(), bot.GetBehaviourType()};
        if (now.mood != traced.mood || now.action != traced.action || now.behaviour != traced.behaviour) {
            traced = now;
            TraceChange(bot, time);
        }
        const TransformObject* target = bot.GetTarget();
        const uint32_t target_id = target ? target->GetID() : 0;
        TracedTarget& traced_target = state.targets[size_t(i)];
        // Compares object ids rather than pointers, so the record holds no pointer to a target
        // that may be gone by the next step.
        if (!traced_target.traced || traced_target.id != target_id) {
            traced_target = {true, target_id};
            TraceTarget(bot, target, time);
        }
        if (each_second) TracePosition(bot, time);
    }
    if (BaseActor* player = AI::GetWorldPlayer()) {
        if (each_second) TracePlayer(*player, time);
        // Only a fall is a hurt; the health that comes back by itself is not traced.
        const float health = player->GetHealth();
        if (health != state.player_health) {
            if (state.player_health >= 0.0f && health < state.player_health)
                LOG("AI player '%s': health %.1f -> %.1f at %.3f s", player->GetName() ? player->GetName() : "",
                    state.player_health, health, time);
            // Stored on a rise too, so the next fall is measured from the regained value: 80 to 65
            // is written, 65 to 70 is not, then 70 to 68 is written as a fall from 70.
            state.player_health = health;
        }
    }
}

// Written on every call, without the comparison or the dead-or-hidden test of `AfterStep`.
void Event(const AIBot& bot, const char* event)
{
    const VECTOR3 p = bot.GetPosition();
    LOG("AI bot '%s': %s at %.3f s, position %.3f %.3f %.3f, player %.2f m", NameOf(bot), event, WorldTime(), p.x, p.y,
        p.z, PlayerDistance(bot));
}

void Noise(const NoiseInfo& noise)
{
    const char* source = noise.source ? noise.source->GetName() : nullptr;
    LOG("AI noise from '%s' at %.3f s: position %.3f %.3f %.3f, team %d, range %.1f .. %.1f", source ? source : "",
        WorldTime(), noise.position.x, noise.position.y, noise.position.z, int(noise.team), noise.min_range,
        noise.max_range);
}

}  // namespace ai_trace
