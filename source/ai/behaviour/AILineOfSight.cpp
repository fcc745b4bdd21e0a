// The line-of-sight queue: two tests per AI step, spread round-robin over the bots, each testing the
// next target on one bot's list. A bot's answer holds until its turn comes again.
//
// The eye is 0.2 m below the top of the bot's character; a character is looked at in the head,
// anything else at its position. A target beyond the bot's visibility range or outside its field of
// view is out of view, and is not tested at all while the bot's current enemy has never been
// tested. A bot in a cover asks the cover, whose attack positions decide; any other bot casts the
// sight ray (AISightRay.h). Each test is followed by the AI entities' hint-point ray.
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AISightRay.h"
#include "controllers/ControllerActor.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/SineTables.h"
#include "objects/ObjectTypes.h"

namespace {

constexpr float kLosEyeBelowTop = 0.2f;
// Eye and target this close always see each other.
constexpr float kLosTouchSq = 0.25f;
constexpr int32_t kLosCosSteps = 1024;

uint8_t LosPresence(bool blocked, bool inView)
{
    if (blocked) return SAIBotTargetEntry::kPresenceBlocked;
    return inView ? SAIBotTargetEntry::kPresenceInView : SAIBotTargetEntry::kPresenceOutOfView;
}

// The cosine as the engine's 1024-step table holds it.
float LosTableCos(float radians)
{
    const int32_t index = int32_t(radians * (float(kLosCosSteps) / tvk::kTwoPi)) & (kLosCosSteps - 1);
    if (g_cos_table_1024) return g_cos_table_1024[index];
    return std::cos(float(index) * (tvk::kTwoPi / float(kLosCosSteps)));
}

VECTOR3 LosTargetPoint(BaseActor* target)
{
    if (target->GetType() == OT_ACTOR)
        if (const auto* controller = dynamic_cast<const csControllerActor*>(target->GetControllerActor()))
            return controller->GetHeadPosition();
    return target->GetPosition();
}

bool LosWorldBlocked(const VECTOR3& eye, const VECTOR3& target)
{
    return mtDistanceSq(eye, target) >= kLosTouchSq && tvk::AISightBlocked(eye, target);
}

}  // namespace

bool AI::NextRaycast()
{
    const int32_t count = m_bots.GetCount();
    AIBot* bot = nullptr;
    BaseActor* target = nullptr;
    for (int32_t looked = 0; looked < count && !target; ++looked) {
        m_raycast_cursor = m_raycast_cursor + 1 >= count ? 0 : m_raycast_cursor + 1;
        bot = m_bots[m_raycast_cursor];
        if (bot->IsDeadOrHidden() || !bot->GetActor()) continue;
        target = bot->GetNextRaycastTarget();
    }
    if (!target) return false;

    BaseActor* actor = bot->GetActor();
    csControllerActor* controller = bot->GetController();
    VECTOR3 eye = actor->GetPosition();
    eye.y += (controller ? controller->GetHeight() : 0.0f) - kLosEyeBelowTop;
    const VECTOR3 aim = LosTargetPoint(target);
    const VECTOR3 look = controller ? controller->GetHeadDirection() : bot->GetDirection();
    const float range = actor->GetVisibilityRange();
    const float half_fov = actor->GetFieldOfView() * (tvk::kPi / 360.0f);

    bool in_view = true;
    if (mtDistanceSq(aim, eye) > range * range || LosTableCos(half_fov) > mtDot(look, Normalize(aim - eye))) {
        if (bot->GetEnemyPresence() == SAIBotTargetEntry::kPresenceUntested) return false;
        in_view = false;
    }

    bool blocked = false;
    AIPointBase* point = bot->GetBaseActionPoint();
    if (bot->GetBehaviourType() == AIBT_COVER && point && point->GetType() == OT_AI_COVER_STATIC) {
        auto* cover = dynamic_cast<AICoverBase*>(point);
        blocked = cover && cover->RaycastShootingPositions(tvk::kAISightFilter, aim);
    } else {
        blocked = LosWorldBlocked(eye, aim);
    }
    bot->SetRaycastTargetResult(LosPresence(blocked, in_view));
    m_entities.NextRaycast();
    return true;
}
