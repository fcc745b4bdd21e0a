// The AI entities' influence map: the covers round the bots and the player, stamped with the
// current update's value.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIEntitiesFunctions.h"

namespace {

// A cover d² (squared metres) from the source gets (100 - d²) / 100 x 64: full beside it, none at
// 10 m.
int8_t InfluenceAt(float distanceSq)
{
    const float reachSq = AIEntitiesFunctions::kInfluenceRadius * AIEntitiesFunctions::kInfluenceRadius;
    return int8_t((reachSq - distanceSq) / reachSq * AIEntitiesFunctions::kInfluenceScale);
}

}  // namespace

void AIEntitiesFunctions::UpdateInfluenceMap()
{
    AIBot* bots[kMaxInfluenceBots];
    int32_t count = 0;
    if (m_owner)
        for (AIBot* bot : *m_owner->GetBots())
            if (count < kMaxInfluenceBots && bot && bot->GetActor() && !bot->IsDeadOrHidden()) bots[count++] = bot;

    // The stamps in use run 1 to 65535: starting again, no cover may keep a value of the last round.
    if (m_influence_stamp == 0xFFFF) {
        for (AICoverStatic* cover : m_covers) cover->ResetInfluence();
        m_influence_stamp = 1;
    } else {
        ++m_influence_stamp;
    }

    const BaseActor* player = AI::GetWorldPlayer();
    CoverList covers;
    for (int32_t b = 0; b < count; ++b) {
        const VECTOR3 at = bots[b]->GetPosition();
        // Bots of the player's side weigh against the covers round them.
        const bool hostile = player && AreTeamsHostile(bots[b]->GetActor()->GetTeamID(), player->GetTeamID());
        covers.Clear();
        CoverFindInRadius(-1, at, kInfluenceRadius, &covers, true);
        for (int32_t i : covers) {
            const int8_t value = InfluenceAt(mtDistanceSq(at, m_covers[i]->GetPosition()));
            m_covers[i]->AddInfluence(hostile ? value : int8_t(-value), m_influence_stamp);
        }
    }
    if (!player) return;
    covers.Clear();
    CoversWithin(player->GetPosition(), kInfluenceRadius, &covers);
    for (int32_t i : covers)
        m_covers[i]->AddInfluence(int8_t(-InfluenceAt(mtDistanceSq(player->GetPosition(), m_covers[i]->GetPosition()))),
                                  m_influence_stamp);
}
