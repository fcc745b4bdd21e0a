// The hint points' views, one ray per call: where a player at the hint point would be seen from
// where the player aims now.
#include "actors/BaseActor.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AISightRay.h"
#include "world/World.h"

namespace {

// The first hint point, from the cursor on, whose result is old enough and asked for again.
AIHintPoint* WantedHint(const SimpleListDynamic<AIHintPoint*, 4, 0>& hints, int32_t* cursor)
{
    const int32_t count = hints.GetCount();
    const int32_t looks = count > AIEntitiesFunctions::kHintLooks ? count : AIEntitiesFunctions::kHintLooks;
    for (int32_t looked = 0; looked < looks; ++looked) {
        AIHintPoint* hint = hints[*cursor];
        *cursor = *cursor + 1 >= count ? 0 : *cursor + 1;
        uint8_t result = 0;
        if (hint->GetRaycastResult(&result) > AIEntitiesFunctions::kHintResultAge &&
            (result & AIHintPoint::kResultNeedCheck))
            return hint;
    }
    return nullptr;
}

}  // namespace

void AIEntitiesFunctions::NextRaycast()
{
    if (m_hint_points.IsEmpty()) return;
    const World* world = World::GetWorld();
    auto* player = world ? dynamic_cast<BaseActor*>(world->GetLocalPlayer()) : nullptr;
    if (!player) return;
    if (m_next_hint < 0 || m_next_hint >= m_hint_points.GetCount()) m_next_hint = 0;
    AIHintPoint* hint = WantedHint(m_hint_points, &m_next_hint);
    if (!hint) return;
    const VECTOR3 eye = player->GetLockAimPos();
    VECTOR3 spot = hint->GetPosition();
    // The player's body at the point, at the height the player is aimed at.
    spot.y += eye.y - player->GetPosition().y;
    hint->SetRaycastResult(tvk::AISightBlocked(eye, spot) ? 0 : AIHintPoint::kResultSeen);
}
