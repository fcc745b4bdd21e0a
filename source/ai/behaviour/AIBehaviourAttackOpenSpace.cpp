/*
 * Stops a bot and has it shoot at its target while it is bound. Start resets the state and the
 * shot chain; the first AdvanceTime that finds a controller halts the character, starts the aim
 * and goes straight on to Fight, which then runs on each such step. Fight aims, reports a lost
 * target through m_feedback and fires when the reload, the chain and the controller all allow it.
 */
#include "ai/behaviour/AIBehaviourAttackOpenSpace.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIShotAccuracy.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerWeapon.h"
#include "foundation/scStream.h"

using namespace tvk::ai_stream;

AIBehaviourAttackOpenSpace::AIBehaviourAttackOpenSpace(AI* owner) : AIBehaviour(owner, AIBT_OPEN_SPACE_ATTACK) {}

void AIBehaviourAttackOpenSpace::Start(AIBot* bot)
{
    SetStatus(AIBS_INACTIVE);
    // The aim is stopped only when unbinding, and before the base Start clears the bot that leads
    // to the controller.
    if (AIBot* old = GetBot(); old && !bot)
        if (csControllerActor* controller = old->GetController()) controller->StopAim();
    AIBehaviour::Start(bot);
    if (!bot) return;
    m_state = STATE_STOP;
    m_feedback = AIFM_NONE;
    m_loss_posted = false;
    m_chain.Reset(*bot);
    SetStatus(AIBS_RUNNING);
}

AIFeedbackMessage AIBehaviourAttackOpenSpace::GetFeedback()
{
    const auto feedback = AIFeedbackMessage(m_feedback);
    m_feedback = AIFM_NONE;
    return feedback;
}

void AIBehaviourAttackOpenSpace::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    csControllerActor* controller = bot ? bot->GetController() : nullptr;
    if (!controller) return;
    if (m_state == STATE_STOP) {
        controller->Stop();
        controller->ChangeStage(kStandingStage);
        controller->StartAim(AT_AIM);
        m_state = STATE_FIGHT;
    }
    Fight(*controller, dt);
}

void AIBehaviourAttackOpenSpace::Fight(csControllerActor& controller, float dt)
{
    AIBot* bot = GetBot();
    // Ticked before the early returns, so the chain's time also runs while the target is lost or
    // the weapon is reloading.
    m_chain.Tick(dt);
    TransformObject* target = bot->GetTarget();
    VECTOR3 head;
    if (target) {
        head = HeadOf(*target);
        // Done before the visibility test, so the aim keeps following a target that is out of
        // sight.
        controller.AimTo(&head, target);
    }
    if (!target || !AIShotChain::TargetSeen(*bot)) {
        // Posted once per loss: three steps without sight give one message, and seeing the target
        // again arms it for the next loss.
        if (!m_loss_posted) m_feedback = AIFM_TARGET_LOST;
        m_loss_posted = true;
        return;
    }
    m_loss_posted = false;
    // Reloading comes first because it also starts a reload when the magazine is empty, even if
    // the chain is not ready.
    if (Reloading(controller) || !m_chain.Ready() || !controller.CanShoot()) return;
    const float accuracy = BotShotAccuracy(*bot, head, controller);
    // The chain counts a shot only when the controller reports that it fired.
    if (controller.Shoot(accuracy, false, nullptr, -1, nullptr, nullptr)) m_chain.Shot(*bot);
}

bool AIBehaviourAttackOpenSpace::Reloading(csControllerActor& controller)
{
    if (controller.IsReloading()) return true;
    ControllerWeapon* weapon = controller.GetActiveWeapon();
    if (!weapon || weapon->GetRemainingBullets(0) > 0) return false;
    controller.Reload(false);
    return true;
}

VECTOR3 AIBehaviourAttackOpenSpace::HeadOf(TransformObject& target)
{
    const auto* actor = dynamic_cast<BaseActor*>(&target);
    const auto* controller = actor ? dynamic_cast<const csControllerActor*>(actor->GetControllerActor()) : nullptr;
    // Targets that are not actors, or have no csControllerActor, are aimed at by their position
    // instead.
    return controller ? controller->GetHeadPosition() : target.GetPosition();
}

bool AIBehaviourAttackOpenSpace::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    if (!WriteInt32(stream, m_state) || !WriteInt32(stream, m_feedback)) return false;
    stream.WriteFlag(m_loss_posted);
    return m_chain.SaveState(stream);
}

bool AIBehaviourAttackOpenSpace::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0;
    bool posted = false;
    // The reads follow the order of SaveState. State and loss flag go through locals, so a failed
    // load leaves those two members unchanged.
    if (!ReadInt32(stream, state) || state < STATE_STOP || state > STATE_FIGHT || !ReadInt32(stream, m_feedback) ||
        !stream.ReadFlag(posted) || !m_chain.LoadState(stream))
        return false;
    m_state = state;
    m_loss_posted = posted;
    return true;
}
