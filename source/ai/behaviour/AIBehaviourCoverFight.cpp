// The cover behaviour in position: judging the target, reloading, the shot chains and the peeks.
#include "ai/behaviour/AIBehaviourCover.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AICoverPoint.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerWeapon.h"
#include "foundation/RndGen.h"
#include "objects/TransformObject.h"

namespace {

// A shot counts as under way from the moment it is asked for: the pending AICC_SHOOT bit is
// enough, before the cover starts to run the command.
bool ShotUnderWay(const AICoverBase& cover)
{
    const int32_t running = cover.GetRunningCommand();
    return (cover.GetPendingCommands() & AICC_SHOOT) != 0 || running == AICC_SHOOT || running == AICC_SHOOT_BLIND;
}

AIFeedbackMessage ValidityFeedback(int32_t validity)
{
    switch (validity) {
    case AICV_TOO_CLOSE: return AIFM_ENEMY_ARC_CLOSE;
    case AICV_TOO_FAR: return AIFM_ENEMY_FAR;
    case AICV_OUTSIDE_ARC: return AIFM_ENEMY_CLOSE;
    default: return AIFM_NONE;
    }
}

}  // namespace

// Shots already fired go to the chain before it is asked whether it is ready, so what happened
// since the last step counts in this one. A reload ends the step before either a peek or a shot
// can be asked for.
void AIBehaviourCover::Fight(AICoverBase& cover, float dt)
{
    AIBot* bot = GetBot();
    TransformObject* target = bot->GetTarget();
    cover.SetAimTarget(target);
    CountShots(cover);
    m_chain.Tick(dt);
    m_judge_timer -= dt;
    if (m_judge_timer <= 0.0f) {
        // The timer is set afresh rather than added to, so one long step gives one judgement, not
        // several. It also runs on without a target.
        m_judge_timer = kJudgeInterval;
        if (target) Judge(cover, *target);
    }
    if (Reloading(cover)) return;
    if (!target || !AIShotChain::TargetSeen(*bot)) {
        Peek(cover, dt);
        return;
    }
    if (!m_chain.Ready() || ShotUnderWay(cover)) return;
    cover.Shoot();
}

void AIBehaviourCover::CountShots(const AICoverBase& cover)
{
    const int64_t fired = cover.GetShotsFired();
    // With 4 shots seen and 7 fired, the chain gets three. At -1 the count is only taken over, so
    // shots fired before the first look are not charged to this chain.
    if (m_shots_seen >= 0)
        for (int64_t shot = m_shots_seen; shot < fired; ++shot) m_chain.Shot(*GetBot());
    m_shots_seen = fired;
}

void AIBehaviourCover::Judge(AICoverBase& cover, const TransformObject& target)
{
    const AIFeedbackMessage feedback = ValidityFeedback(cover.CheckValidity(target.GetPosition()));
    // A valid target leaves m_feedback alone, so an earlier message is not wiped by a later good
    // judgement.
    if (feedback != AIFM_NONE) m_feedback = feedback;
}

// This is more than a query: finding the weapon empty, it asks the cover for the reload itself.
// The check for a running or pending reload comes first, so the request is not repeated each step.
bool AIBehaviourCover::Reloading(AICoverBase& cover) const
{
    if (cover.GetRunningCommand() == AICC_RELOAD || (cover.GetPendingCommands() & AICC_RELOAD)) return true;
    csControllerActor* controller = GetBot()->GetController();
    ControllerWeapon* weapon = controller ? controller->GetActiveWeapon() : nullptr;
    if (!weapon || weapon->GetRemainingBullets(0) > 0) return false;
    cover.Reload();
    return true;
}

void AIBehaviourCover::Peek(AICoverBase& cover, float dt)
{
    // The timer stands still while the target is seen or the weapon is reloading, since Fight does
    // not get here then.
    m_peek_timer -= dt;
    if (m_peek_timer > 0.0f) return;
    if (g_global_rnd.IntRand(0, 2) == 0)
        cover.LookShort();
    else
        cover.LookLong();
    m_peek_timer = g_global_rnd.FloatRand(kPeekMin, kPeekMax);
}

bool AIBehaviourCover::IsShooting()
{
    const AICoverBase* cover = Cover();
    return cover && ShotUnderWay(*cover);
}

bool AIBehaviourCover::CanShootFromPositionTo(const VECTOR3* target)
{
    AICoverBase* cover = Cover();
    // The validity test comes first, so rays are cast only for a point the cover can judge valid;
    // a hit means the line of fire is blocked.
    return cover && target && cover->CheckValidity(*target) == AIPV_VALID &&
           !cover->RaycastShootingPositions(AICoverStatic::kLineOfFireMask, *target);
}

bool AIBehaviourCover::CanShootFromPosition()
{
    TransformObject* target = GetBot() ? GetBot()->GetTarget() : nullptr;
    if (!target) return false;
    const VECTOR3 point = GetTargetAimPosition(target);
    return CanShootFromPositionTo(&point);
}
