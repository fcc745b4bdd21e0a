/*
 * Plays a special animation for the bot and steers the character towards its target meanwhile if
 * asked. Start wipes the category and the facing request, so both have to be given after it.
 * AdvanceTime then moves through start, playing and done, at most one state a step, and asks the
 * controller when the animation has ended. The feedback is a single slot that a read empties and
 * the done state fills again.
 */
#include "ai/behaviour/AIBehaviourSpecialAnimation.h"

#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AISpecialAnimationManager.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActor.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"

using namespace tvk::ai_stream;

void AIBehaviourSpecialAnimation::Start(AIBot* bot)
{
    // Has to come before the base Start, while GetBot() still gives the bot being left.
    if (!bot && GetBot()) GetBot()->ResetControllerStates(false, false);
    SetStatus(AIBS_INACTIVE);
    AIBehaviour::Start(bot);
    if (!bot) return;
    m_state = STATE_START;
    m_feedback = AIFM_NONE;
    SetStatus(AIBS_RUNNING);
    m_category.reset();
    m_face_target = false;
}

void AIBehaviourSpecialAnimation::SetParam(uint32_t value)
{
    if (value == AIBC_FACE_TARGET) m_face_target = true;
}

void AIBehaviourSpecialAnimation::SetParamString(uint32_t command, const char* text)
{
    if (command != AIBC_ANIMATION_CATEGORY) return;
    if (text)
        m_category = text;
    else
        m_category.reset();
}

AIFeedbackMessage AIBehaviourSpecialAnimation::GetFeedback()
{
    const auto feedback = AIFeedbackMessage(m_feedback);
    m_feedback = AIFM_NONE;
    return feedback;
}

void AIBehaviourSpecialAnimation::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    csControllerActor* controller = GetBot() ? GetBot()->GetController() : nullptr;
    if (!m_category || !controller) return;
    switch (m_state) {
    case STATE_START:
        controller->PlaySpecialByCategory(kPlayOnce, m_category->c_str(), true, nullptr);
        m_state = STATE_PLAYING;
        break;
    case STATE_PLAYING:
        // The status changes only on the next step, so the character may still be turned once
        // after the animation ends.
        if (!controller->IsPlayingSpecial()) m_state = STATE_DONE;
        if (m_face_target) FaceTarget(dt);
        break;
    case STATE_DONE:
        SetStatus(AIBS_DONE);
        m_feedback = AIFM_FINISHED;
        break;
    default: break;
    }
}

void AIBehaviourSpecialAnimation::FaceTarget(float dt)
{
    AIBot* bot = GetBot();
    const TransformObject* target = bot->GetTarget();
    if (!target) return;
    csControllerActor* controller = bot->GetController();
    VECTOR3 dir = target->GetPosition() - bot->GetPosition();
    mtNormalize2D(dir);
    const float yaw = controller->GetYaw();
    // Turn takes an absolute yaw, hence the sum. At 0.3 radians a second, a step of 0.1 s turns by
    // at most 0.03.
    controller->Turn(yaw + mtClampedAngleStep(yaw, mtGetYawFromDirVector(dir), kFaceTurnRate, dt));
}

bool AIBehaviourSpecialAnimation::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    const int32_t index = AISpecialAnimationManager::GetIndexByName(GetCategory());
    // LoadState reads the values in this same order, with the flag last.
    if (!WriteInt32(stream, m_state) || !WriteInt32(stream, m_feedback) || !WriteInt32(stream, index)) return false;
    stream.WriteFlag(m_face_target);
    return true;
}

bool AIBehaviourSpecialAnimation::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0, index = -1;
    // Checked in a local first, so a number outside the enum does not reach m_state.
    if (!ReadInt32(stream, state) || state < STATE_START || state > STATE_DONE) return false;
    m_state = state;
    if (!ReadInt32(stream, m_feedback) || !ReadInt32(stream, index) || !stream.ReadFlag(m_face_target)) return false;
    // The optional holds a value after a load even if no category was ever given, so a loaded
    // behaviour does not wait for one as a fresh one does.
    m_category = AISpecialAnimationManager::GetNameByIndex(uint32_t(index));
    return true;
}
