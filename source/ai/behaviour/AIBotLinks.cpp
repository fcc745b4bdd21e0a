// What the bot asks of the low-level and mood behaviour classes and of the point classes.
//
// The low-level behaviour is bound through the manager's pool; every forward answers as a bot
// without one would (feedback 20, queries 0, no shooting) while none is bound. The mood is bound
// through the manager's mood pool too; a saved mood type no class serves binds none, so a record
// that names one fails to load instead of leaving the rest of the stream misaligned. A saved point
// reference is
// taken only when the object is a point of the kind the field holds; any other object reads as
// none.
#include "ai/behaviour/AIBot.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AIXMLParameters.h"

#include "foundation/scStream.h"

int32_t AIBot::GetBehaviourType() const { return m_behaviour ? m_behaviour->GetType() : AIBT_NONE; }

uint8_t AIBot::GetHLBehaviourType() const { return m_hl_behaviour ? m_hl_behaviour->GetType() : 0; }

void AIBot::SetHLBehaviour(AIHLBehaviour* behaviour)
{
    if (m_hl_behaviour) m_hl_behaviour->Start(nullptr);
    m_hl_behaviour = behaviour;
    if (behaviour) behaviour->Start(this);
}

uint8_t AIBot::GetHostilityToPlayer() const { return m_hl_behaviour ? m_hl_behaviour->GetHostilityToPlayer() : 0; }

int32_t AIBot::BehaviourFeedback() const { return m_behaviour ? m_behaviour->GetFeedback() : AIFM_NO_BEHAVIOUR; }

int32_t AIBot::QueryBehaviour(uint8_t what) const { return m_behaviour ? m_behaviour->Query(what) : 0; }

void AIBot::SetBehaviour(AIBehaviour* behaviour, uint32_t param)
{
    if (m_behaviour) m_behaviour->Start(nullptr);
    m_behaviour = behaviour;
    if (!behaviour) return;
    behaviour->Start(this);
    // The behaviour may have let the bot go in its start.
    if (param != 0 && m_behaviour == behaviour) behaviour->SetParam(param);
}

void AIBot::SendBehaviourParam(uint32_t param)
{
    if (m_behaviour) m_behaviour->SetParam(param);
}

void AIBot::SendBehaviourParamFloat(uint32_t command, float value)
{
    if (m_behaviour) m_behaviour->SetParamFloat(command, value);
}

void AIBot::SendBehaviourParamObject(uint32_t command, BaseObject* object)
{
    if (m_behaviour) m_behaviour->SetParamObject(command, object);
}

void AIBot::SendBehaviourParamString(uint32_t command, const char* text)
{
    if (m_behaviour) m_behaviour->SetParamString(command, text);
}

void AIBot::UseDefaultMovementAndStage()
{
    if (!m_behaviour || m_behaviour->GetType() != AIBT_PATH) return;
    const AIMainParams& main = AI::GetXMLParameters()->GetTemplate(m_actor ? m_actor->GetAIXMLTemplate() : 0).main;
    m_behaviour->SetParamInt(AIBC_DEFAULT_MOVEMENT_AND_STAGE,
                             MovementFlagFromIndex(uint32_t(main.default_movement)) |
                                 StageFlagFromIndex(uint32_t(main.default_stage)));
}

bool AIBot::CanShootFromPosition() { return m_behaviour && m_behaviour->CanShootFromPosition(); }

bool AIBot::CanShootFromPositionTo(const VECTOR3& target)
{
    return m_behaviour && m_behaviour->CanShootFromPositionTo(&target);
}

bool AIBot::IsShooting() { return m_behaviour && m_behaviour->IsShooting(); }

void AIBot::Shoot(float time)
{
    if (m_behaviour) m_behaviour->Shoot(time);
}

void AIBot::DontShoot(float time)
{
    if (m_behaviour) m_behaviour->DontShoot(time);
}

void AIBot::WeaponShoot()
{
    if (m_behaviour) m_behaviour->WeaponShoot();
}

void AIBot::SendBehaviourParamInt(uint32_t command, uint32_t value)
{
    if (m_behaviour) m_behaviour->SetParamInt(command, value);
}

// The mood codes are bytes; the script forms pass them as numbers.
void AIBot::SendHLBehaviourParam(uint32_t param)
{
    if (m_hl_behaviour) m_hl_behaviour->SetParam(uint8_t(param));
}

void AIBot::UseWalk()
{
    m_attack_movement = kAttackWalk;
    SendHLBehaviourParam(AIHLP_MOVEMENT_CHANGED);
}

void AIBot::UseRun()
{
    m_attack_movement = kAttackRun;
    SendHLBehaviourParam(AIHLP_MOVEMENT_CHANGED);
}

void AIBot::WasAttack() { SendHLBehaviourParam(AIHLP_WAS_ATTACKED); }

bool AIBot::HLBehaviourTakesHitAnimation() { return m_hl_behaviour && m_hl_behaviour->OnHitAnimation(); }

void AIBot::AdvanceHLBehaviour(float dt)
{
    if (m_hl_behaviour) m_hl_behaviour->AdvanceTime(dt);
}

void AIBot::HLBehaviourOnActorHit()
{
    if (m_hl_behaviour) m_hl_behaviour->OnActorHit();
}

bool AIBot::AdvanceBehaviour(float dt)
{
    if (!m_behaviour) return false;
    m_behaviour->AdvanceTime(dt);
    return true;
}

void AIBot::UnbindHLBehaviour() { SetHLBehaviour(nullptr); }

// The manager binds the saved type as it would any request; a type no class serves binds none,
// and the record the caller would read next is not this behaviour's.
AIBehaviour* AIBot::BindSavedBehaviour(int32_t type)
{
    if (!m_manager || type <= AIBT_NONE || type >= AIBT_COUNT) return nullptr;
    m_manager->SetBehaviour(this, AIBehaviourType(type));
    return m_behaviour && m_behaviour->GetType() == type ? m_behaviour : nullptr;
}

AIHLBehaviour* AIBot::BindSavedHLBehaviour(uint8_t type)
{
    if (!m_manager || type == 0) return nullptr;
    m_manager->SetHLBehaviour(this, type);
    return m_hl_behaviour && m_hl_behaviour->GetType() == type ? m_hl_behaviour : nullptr;
}

bool AIBot::SaveBehaviourRecord(scStream& stream) { return m_behaviour && m_behaviour->SaveState(stream); }

bool AIBot::LoadBehaviourRecord(scStream& stream) { return m_behaviour && m_behaviour->LoadState(stream); }

bool AIBot::SaveHLBehaviourRecord(scStream& stream) { return m_hl_behaviour && m_hl_behaviour->SaveState(stream); }

bool AIBot::LoadHLBehaviourRecord(scStream& stream) { return m_hl_behaviour && m_hl_behaviour->LoadState(stream); }

TransformObject* AIBot::PointTransform(AIPointBase* point) { return point; }

TransformObject* AIBot::PointTransform(AIAnimationPoint* point) { return point; }

AIPointBase* AIBot::ObjectAsPoint(BaseObject* object) { return dynamic_cast<AIPointBase*>(object); }

AIAnimationPoint* AIBot::ObjectAsAnimationPoint(BaseObject* object) { return dynamic_cast<AIAnimationPoint*>(object); }
