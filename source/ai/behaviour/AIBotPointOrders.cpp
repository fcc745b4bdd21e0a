// The bot's runs to action points the AI entities choose (escapes and attacking points), and the
// queries of its way and its point.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/behaviour/AIPointBase.h"
#include "controllers/ControllerActor.h"
#include "objects/TransformObject.h"

namespace {

// An escape leaves the current point over its transition.
constexpr int8_t kEscapeAngles = 1;
constexpr int32_t kEscapeMethod = 1;
// Slower than this the character counts as standing, and its facing is its way.
constexpr float kStillSpeedSq = 0.01f * 0.01f;

}  // namespace

int32_t AIBot::Escape(TransformObject* danger) { return RunToChosenPoint(danger, kSearchEscape); }

int32_t AIBot::NearestEscape(TransformObject* danger) { return RunToChosenPoint(danger, kSearchNearestEscape); }

int32_t AIBot::MoveToAttackingPoint(TransformObject* target) { return RunToChosenPoint(target, kSearchAttack); }

int32_t AIBot::RunToChosenPoint(TransformObject* object, PointSearch search)
{
    if (!object) return 1;
    if (IsDeadOrHidden() || IsFreezed()) return 0;
    AIEntitiesFunctions* entities = m_manager ? &m_manager->GetEntities() : AIEntitiesFunctions::GetInstance();
    if (!entities) return 1;
    const VECTOR3 from = GetPosition();
    const VECTOR3 at = object->GetPosition();
    AIActionPoint* point =
        search == kSearchAttack
            ? entities->GetBestAttackingActionPoint(from, at, m_zone, AIActionPoint::AIAPU_ATTACK)
            : entities->GetBestEscapeActionPoint(from, at, m_zone, AIActionPoint::AIAPU_ESCAPE,
                                                 search == kSearchNearestEscape, GetDirection());
    if (!point) return 1;
    if (search != kSearchAttack) SetTransition(kEscapeAngles, kEscapeMethod);
    m_command = SAIBotCommand();
    m_command.type = SAIBotCommand::TYPE_RUN_TO;
    m_command.param = 1;
    m_command.target = point;
    m_flags |= kFlagNewCommand;
    ClearNextCommandFree();
    point->SetLock(m_index);
    return 0;
}

void AIBot::GetMovementXZDirection(VECTOR3* out) const
{
    *out = VECTOR3(0.0f, 0.0f, 0.0f);
    if (!m_actor || IsDead()) return;
    const csControllerActor* controller = GetController();
    VECTOR3 way = controller ? controller->GetInputXZVelocity() : VECTOR3(0.0f, 0.0f, 0.0f);
    way.y = 0.0f;
    if (mtLengthSq(way) < kStillSpeedSq) {
        way = GetDirection();
        way.y = 0.0f;
    }
    *out = Normalize(way);
}

bool AIBot::NeedLeavePoint() { return m_base_action_point && m_base_action_point->NeedLeave(); }
