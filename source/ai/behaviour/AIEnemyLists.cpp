// The enemies near a bot, as the candidates of its target list: the hostile players first, then
// the bots its primary target names and every other hostile bot, kept by a weighted distance that
// makes the duel teams (3, 4) and the main teams (0, 1) a poor choice of enemy for each other.
#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/navigation/AIScriptable.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// A main team and a duel team weigh each other's distances this much.
constexpr float kEnemyOtherFightWeight = 100.0f;

bool EnemyIsMainTeam(uint32_t team) { return team == tvk::TEAM_PLAYER_FORCE || team == tvk::TEAM_ENEMY_FORCE; }

bool EnemyIsDuelTeam(uint32_t team)
{
    return team == tvk::TEAM_PLAYER_FORCE_DUEL || team == tvk::TEAM_ENEMY_FORCE_DUEL;
}

float EnemyTeamWeight(uint32_t a, uint32_t b)
{
    const bool apart = (EnemyIsMainTeam(a) && EnemyIsDuelTeam(b)) || (EnemyIsDuelTeam(a) && EnemyIsMainTeam(b));
    return apart ? kEnemyOtherFightWeight : 1.0f;
}

}  // namespace

void AI::EnemyInsertToArray(SAIBotTargetItem* items, int32_t* count, int32_t max, BaseActor* actor, float distance,
                            float weighted)
{
    if (!items || !count || max < 1) return;
    if (*count >= max && !(weighted < items[max - 1].weighted_distance)) return;
    // A full array loses its last item: the walk starts below it.
    int32_t j = std::min(*count, max - 1) - 1;
    while (j >= 0 && items[j].weighted_distance > weighted) {
        items[j + 1] = items[j];
        --j;
    }
    items[j + 1] = SAIBotTargetItem{actor, distance, weighted};
    if (*count < max) ++*count;
}

int32_t AI::EnemyGetNearArray(AIBot* bot, SAIBotTargetItem* items, int32_t max) const
{
    BaseActor* self = bot ? bot->GetActor() : nullptr;
    if (!self || !items || max < 1) return 0;
    const uint32_t team = self->GetTeamID();
    const VECTOR3 at = bot->GetPosition();
    const float range = self->GetVisibilityRange();
    int32_t count = 0;

    // The players, as the world lists them; when they fill the array it is not sorted.
    if (const World* world = World::GetWorld()) {
        for (ControllableObject* object : world->GetPlayerList()) {
            auto* player = dynamic_cast<BaseActor*>(object);
            if (!player || !AreTeamsHostile(team, player->GetTeamID()) || player->IsDead()) continue;
            const float d2 = mtDistanceSq(player->GetPosition(), at);
            if (!(d2 < range * range)) continue;
            items[count++] = SAIBotTargetItem{player, std::sqrt(d2), 0.0f};
            if (count >= max) return count;
        }
    }

    auto offer_bot = [&](const AIBot* other) {
        BaseActor* actor = other ? other->GetActor() : nullptr;
        if (!actor) return;
        const float d = mtDistance(other->GetPosition(), at);
        if (d < range) EnemyInsertToArray(items, &count, max, actor, d, d * EnemyTeamWeight(team, actor->GetTeamID()));
    };

    BaseObject* primary = bot->GetPrimaryTarget();
    const uint32_t primary_type = primary ? primary->GetType() : 0;
    if (primary_type == OT_AI_SPAWNER || primary_type == OT_AI_ZONE) {
        if (auto* group = dynamic_cast<AIScriptable*>(primary)) {
            int32_t position = -1;
            for (int32_t index = group->GetNextAttachedBot(&position, team); index != -1;
                 index = group->GetNextAttachedBot(&position, team))
                offer_bot(GetBot(index));
        }
    } else if (primary_type == OT_ACTOR) {
        if (auto* actor = dynamic_cast<BaseActor*>(primary)) {
            const float d = mtDistance(actor->GetPosition(), at);
            if (d < range) EnemyInsertToArray(items, &count, max, actor, d, d);
        }
    }

    if (count < max) {
        // The team first: most bots of a level are friends, and their state is not asked.
        for (const AIBot* other : m_bots) {
            const BaseActor* actor = other->GetActor();
            if (!actor || !AreTeamsHostile(team, actor->GetTeamID()) || other->IsDeadOrHidden()) continue;
            offer_bot(other);
        }
    }

    if (count > 1)
        std::stable_sort(items, items + count, [](const SAIBotTargetItem& a, const SAIBotTargetItem& b) {
            return a.distance < b.distance;
        });
    return count;
}
