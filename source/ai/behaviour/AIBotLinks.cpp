// What the bot asks of the low-level and mood behaviour classes and of the point classes.
//
// No behaviour class exists yet: binding a type (a saved record's, entries 44 and 47) finds no
// class and answers null, so a bot never holds a behaviour, and a record that names one fails to
// load instead of leaving the rest of the stream misaligned. A saved point reference is taken
// only when the object is a point of the kind the field holds; any other object reads as none.
#include "ai/behaviour/AIBot.h"

#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIPointBase.h"

#include "foundation/scStream.h"

namespace {

// The feedback of a bot without a behaviour.
constexpr int32_t kFeedbackNoBehaviour = 20;

}  // namespace

int32_t AIBot::GetBehaviourType() const { return 0; }

uint8_t AIBot::GetHLBehaviourType() const { return 0; }

int32_t AIBot::BehaviourFeedback() const { return kFeedbackNoBehaviour; }

int32_t AIBot::QueryBehaviour(uint8_t) const { return 0; }

void AIBot::SendBehaviourParam(uint32_t) {}

void AIBot::SendBehaviourParamInt(uint32_t, uint32_t) {}

void AIBot::SendHLBehaviourParam(uint32_t) {}

bool AIBot::HLBehaviourTakesHitAnimation() { return false; }

void AIBot::AdvanceHLBehaviour(float) {}

bool AIBot::AdvanceBehaviour(float) { return false; }

void AIBot::UnbindBehaviour() { m_behaviour = nullptr; }

void AIBot::UnbindHLBehaviour() { m_hl_behaviour = nullptr; }

AIBehaviour* AIBot::BindSavedBehaviour(int32_t) { return nullptr; }

AIHLBehaviour* AIBot::BindSavedHLBehaviour(uint8_t) { return nullptr; }

bool AIBot::SaveBehaviourRecord(scStream&) { return m_behaviour == nullptr; }

bool AIBot::LoadBehaviourRecord(scStream&) { return m_behaviour == nullptr; }

bool AIBot::SaveHLBehaviourRecord(scStream&) { return m_hl_behaviour == nullptr; }

bool AIBot::LoadHLBehaviourRecord(scStream&) { return m_hl_behaviour == nullptr; }

TransformObject* AIBot::PointTransform(AIPointBase* point) { return point; }

TransformObject* AIBot::PointTransform(AIAnimationPoint* point) { return point; }

AIPointBase* AIBot::ObjectAsPoint(BaseObject* object) { return dynamic_cast<AIPointBase*>(object); }

AIAnimationPoint* AIBot::ObjectAsAnimationPoint(BaseObject* object) { return dynamic_cast<AIAnimationPoint*>(object); }
