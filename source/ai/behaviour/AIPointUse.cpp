// AIPointBase: taking a bot in and letting it go, the per-frame update of a point in use, the way
// in (a transition into the point's stage, or the animation of the point the bot comes from) and
// the enter queries.
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "anim/asLegIKAnimableObject.h"
#include "base/Log.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/math/Angles.h"
#include "world/World.h"

namespace {

// Below this squared horizontal length a direction has no heading.
constexpr float kNoHeadingSq = 1e-8f;
// The enter windows when the way-in animation does not play (seconds).
constexpr float kNoAnimationStart = 0.5f;
constexpr float kNoAnimationEnd = 1.0f;
// Unset windows of an animation point: this share of its length (less the blend).
constexpr float kWindowShare = 0.3f;
// An animation of 2.1 s gives an unset window end of (2.1 - 0.1) x 0.3 = 0.6 s.
constexpr float kWindowBlend = 0.1f;
constexpr float kEnterBlend = 0.1f;
// A command whose timer runs out during a hit reaction ends this much later.
constexpr float kHitWait = 0.01f;
// `PlayEnterAnimation`'s first pose: the mixer advances past the 0.1 s blend at once.
constexpr float kEnterPoseAdvance = 0.11f;
constexpr int32_t kNotMoving = 0;
// The aim a general stage enters with.
constexpr int32_t kAimInGeneralStage = 1;
// The bot's transition preset when it has been placed: none.
constexpr int8_t kNoTransitionAngles = int8_t(-1);
constexpr int32_t kNoTransitionMethod = -1;

// The log's line for a character taking up, reaching or leaving a point (TVK_LOG): scripted runs of
// the demo levels and their tests read the soldiers' patrols and covers from it.
void TracePointUse(const AIPointBase& point, const char* event, const BaseActor* character)
{
    // Releasing a point that has no user writes no line.
    if (!character) return;
    const World* world = World::GetWorld();
    const VECTOR3 at = character->GetPosition();
    const char* name = point.GetName();
    const char* who = character->GetName();
    LOG("AI point '%s': %s by '%s' at %.3f s, position %.3f %.3f %.3f", name ? name : "", event, who ? who : "",
        world ? world->GetTimeValue() : 0.0f, at.x, at.y, at.z);
}

// The horizontal part of a direction, of unit length; false when it has none.
bool HorizontalUnit(const VECTOR3& direction, VECTOR3& out)
{
    const float length_sq = direction.x * direction.x + direction.z * direction.z;
    // Written as a negated comparison so that a length that is not a number fails too. The output
    // is untouched on failure, which FaceOrKeep relies on when it passes the target facing itself.
    if (!(length_sq > kNoHeadingSq)) return false;
    const float inverse = 1.0f / std::sqrt(length_sq);
    out = VECTOR3(direction.x * inverse, 0.0f, direction.z * inverse);
    return true;
}

}  // namespace

BaseActor* AIPointBase::Character() const { return m_user_bot ? m_user_bot->GetActor() : nullptr; }

// Null for a point without a controller as well as for a controller of another class, so callers
// test this one result.
csControllerActorAI* AIPointBase::ControllerAI() const { return dynamic_cast<csControllerActorAI*>(m_controller); }

// With animation physics the controller's present height replaces the one given, so a move along
// the line does not lift the character off the ground or push it in.
VECTOR3 AIPointBase::WithPhysicsHeight(VECTOR3 position)
{
    if (m_controller && GetAnimationPhysics())
        position.y = m_controller->GetPosition().y;
    return position;
}

// A direction without a heading yields the present yaw, which makes the turn computed from it
// zero.
float AIPointBase::HorizontalYaw(const VECTOR3& direction) const
{
    VECTOR3 flat;
    if (HorizontalUnit(direction, flat)) return mtGetYawFromDirVectorXZNormalized(flat);
    return m_controller ? m_controller->GetYaw() : 0.0f;
}

// Tries the direction given, then the character's own, then the controller's yaw, so the target
// facing ends up with a heading even for a vertical direction.
void AIPointBase::FaceOrKeep(const VECTOR3& direction)
{
    if (HorizontalUnit(direction, m_target_facing)) return;
    const BaseActor* actor = Character();
    if (actor && HorizontalUnit(actor->GetDirection(), m_target_facing)) return;
    m_target_facing = mtGetDirVectorFromYaw(m_controller ? m_controller->GetYaw() : 0.0f);
}

// A request for the point's own stage, standing and not aiming; callers differ just in the turn
// and the action.
sChangeStateStruct AIPointBase::StageRequest(int32_t turn, int32_t action) const
{
    return sChangeStateStruct{kNotMoving, kNoActionPos, turn, m_stage, 0, kNoActionPos, action};
}

// ---- Taking the bot in and letting it go

void AIPointBase::Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction)
{
    // Entering with no bot, or with one that has no character, is a release of the present user.
    if (!bot || !bot->GetActor()) {
        if (m_user_bot)
            if (csControllerActorAI* controller = ControllerAI()) controller->EnableCameraSync();
        ResetBot();
        return;
    }
    ResetUse();
    m_user_bot = bot;
    // User and controller are set before the steps below, as ControllerAI, FaceOrKeep and
    // HorizontalYaw work from them.
    m_controller = bot->GetController();
    m_move_direction = direction;
    m_transition_point = from;
    if (csControllerActorAI* controller = ControllerAI()) {
        if (m_allow_camera_sync)
            controller->EnableCameraSync();
        else
            controller->DisableCameraSync();
    }
    // A bot already standing on the point has no way to it: it keeps its own facing.
    FaceOrKeep(GetUseDirection() ? GetDirection() : GetPosition() - bot->GetPosition());
    // From here on AdvanceTime drives the way in; it takes the point off the list again when it is
    // no longer needed.
    if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
    BaseActor* actor = bot->GetActor();
    if (asActorAnimationMixer* mixer = actor->GetAnimationMixer())
        if (asAbstractAnimableObject* chain = mixer->GetAnimableObject())
            if (auto* ik = dynamic_cast<asLegIKAnimableObject*>(chain->GetComponent("IK"))) ik->SnapOwnerToGround();
    TracePointUse(*this, "OnEnter", actor);
    OnEvent("OnEnter", actor);
    // A path point has no way in: it counts as reached on entry, and the preparing and moving
    // stages are skipped.
    if (IsPathPoint()) SetInPosition();
}

// Puts a bot straight into the point's pose without a way in: Enter takes it over, the pose is
// applied at once and the point is marked as reached.
void AIPointBase::Spawn(AIBot* bot)
{
    if (!bot || !bot->GetActor()) return;
    Enter(bot, nullptr, MDT_FORWARD);
    // Enter raises events before it returns, so the user and the controller are tested again and
    // not assumed.
    if (!m_user_bot || !m_controller) return;
    // Enter has aimed the facing from the bot to the point, which is meant for a bot that walks
    // there. A spawned one keeps its own direction unless the point prescribes one.
    FaceOrKeep(GetUseDirection() ? GetDirection() : bot->GetDirection());
    PlayEnterAnimation();
    if (!GetAnimationPhysics()) m_controller->EnableCollision(false);
    SetInPosition();
}

void AIPointBase::ResetBot()
{
    // The trace and the event need the character, which is found through the user, so both come
    // before ResetUse.
    TracePointUse(*this, "OnLeave", Character());
    OnEvent("OnLeave", Character());
    if (m_controller) {
        // The action being left is handed to the controller before its slot is cleared, and only
        // when it is a real action index.
        const uint8_t action = m_controller->GetAnimState()[AAS_ACTION_POS];
        if (action != kNoActionPos && action < kActionPositions) m_controller->SetSwitchStateActionPos(action);
        m_controller->SetAnimState(AAS_ACTION_POS, uint8_t(kNoActionPos));
        if (csControllerActorAI* controller = ControllerAI()) controller->EnableCameraSync();
    }
    m_enter_position = GetPosition();
    ResetUse();
    m_enter_action = kNoActionPos;
}

// Marks the point as reached and clears the move state so that a later move starts afresh. The
// state is set even without a user; the trace and the event need one.
void AIPointBase::SetInPosition()
{
    m_enter_position = GetPosition();
    m_use_stage = kUseInPosition;
    m_move_initialised = false;
    m_elapsed = 0.0f;
    if (!m_user_bot) return;
    TracePointUse(*this, "OnInPosition", m_user_bot->GetActor());
    OnEvent("OnInPosition", m_user_bot->GetActor());
}

// ---- The per-frame update

void AIPointBase::AdvanceTime(float dt)
{
    // Unregistering does not end this call: the rest of the frame still runs.
    if (CanUnregisterFromAdvanceTime())
        if (World* world = World::GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    // A frozen bot halts everything below, including the command timer.
    if (!m_user_bot || m_user_bot->IsFreezed()) return;
    // Preparing and moving fall in separate frames: PrepareEnterStage changes the stage, but the
    // first step of the move comes with the next update. A move that arrives, by contrast, goes on
    // to the commands in the same frame.
    if (m_use_stage == kUsePreparing)
        PrepareEnterStage();
    else if (m_use_stage == kUseMovingIn)
        AdvanceMoving(dt);
    if (m_use_stage != kUseInPosition) return;
    // When PreprocessCommands returns true it has dealt with the frame, and ProcessCommands is
    // left out.
    if (!PreprocessCommands(dt)) ProcessCommands(dt);
    // Exactly 0 means that no timer runs, so a timer that has run out must not be left at a small
    // negative value.
    if (!m_controller || m_command_timer == 0.0f) return;
    m_command_timer -= dt;
    if (m_command_timer > 0.0f) return;
    if (m_controller->IsPlayingHit()) {
        // A timer of 0.02 s at a dt of 0.03 s falls to -0.01 s; during a hit it is set back to
        // 0.01 s, so the test repeats in a following frame until the hit is over.
        m_command_timer = kHitWait;
        return;
    }
    // Cleared before the call, so that a timer started by CommandFinished is not wiped.
    m_command_timer = 0.0f;
    CommandFinished();
}

// While the controller plays a transition with no command running and no aiming, the animated
// move-in is reused to pull the character back onto the point.
bool AIPointBase::ProcessCommands(float dt)
{
    if (!m_controller || !m_controller->IsPlayingTransition()) {
        // Between transitions the move state is dropped, so the next one reads its own animation's
        // duration and windows.
        m_move_initialised = false;
        return false;
    }
    if (m_running_command == 0 && !m_controller->IsAiming()) {
        m_animated_move_in = true;
        m_move_direction = MDT_FORWARD;
        AdvanceMoving(dt);
    }
    return false;
}

// ---- The way in

void AIPointBase::PrepareEnterStage()
{
    m_enter_position = GetPosition();
    // A value far above ordinary distances, so the first frame of the walk does not pass for a
    // stall.
    m_last_distance = 1000.0f;
    m_stall_time = 0.0f;
    // Walking is the default; the two preparations below switch to an animated move when they find
    // an animation for it.
    m_animated_move_in = false;
    if (HasTransitionAnimationPoint())
        PrepareTransitionPointEnter();
    else
        PrepareTransitionEnter();
}

void AIPointBase::PrepareTransitionPointEnter()
{
    // Null when the point left is not an animation point. The way in then plays no special
    // animation and takes the fixed windows further down.
    auto* from = dynamic_cast<AIAnimationPoint*>(m_transition_point);
    sChangeStateStruct request{kNotMoving, kNoActionPos, 0, m_stage,
                               m_stage < kFirstPackStage ? kAimInGeneralStage : 0, kNoActionPos, kNoActionPos};
    m_move_direction = MDT_FORWARD;
    // The request is passed while its action is still unset, and the chosen action is filled in
    // afterwards. Stages below the first pack stage enter without an action.
    m_enter_action = m_stage < kFirstPackStage ? kNoActionPos : GetRandomActionPos(&request, nullptr, true, true);
    request.actionPos = m_enter_action;
    if (m_controller && (GetLoop() || GetUseEnter()) && !IsPathPoint()) {
        m_controller->Stop();
        m_controller->ChangeState(request, true, 0.0f);
    }
    m_animated_move_in = true;
    m_use_stage = kUseMovingIn;
    if (m_controller && from) {
        if (GetAnimationID() != -1 && GetLoop())
            m_controller->PlaySpecialAnimEx(0, GetAnimationID(), from->GetAnimationPhysics(), from->getAnimSpeed(),
                                            kEnterBlend, 0.0f);
        m_controller->PlaySpecialAnimEx(1, from->GetAnimationID(), from->GetAnimationPhysics(), from->getAnimSpeed(),
                                        kEnterBlend, 0.0f);
    }
    BaseActor* actor = Character();
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    const asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
    if (playing && from) {
        const float unset_end = (playing->GetLength() - kWindowBlend) * kWindowShare;
        // A negative window value means unset. An explicit 0 is kept.
        auto pick = [](float value, float fallback) { return value < 0.0f ? fallback : value; };
        m_move_start = pick(from->getAnimMoveStart(), 0.0f);
        m_move_end = pick(from->getAnimMoveEnd(), unset_end);
        m_turn_start = pick(from->getAnimRotStart(), 0.0f);
        m_turn_end = pick(from->getAnimRotEnd(), unset_end);
    } else {
        m_move_start = m_turn_start = kNoAnimationStart;
        m_move_end = m_turn_end = kNoAnimationEnd;
    }
    // The reference serves one way in and is dropped here; the code above worked from its own
    // copy.
    m_transition_point = nullptr;
}

void AIPointBase::PrepareTransitionEnter()
{
    sChangeStateStruct from;
    sChangeStateStruct to;
    m_move_direction = MDT_FORWARD;
    // The call does two jobs: its index says whether a transition exists, and it fills the two
    // requests that are used below.
    if (m_controller && GetEnterAnimationIndex(from, to) != -1) {
        int32_t result = m_controller->ChangeState(from, false, 0.0f);
        // A refused starting state is tried once more with aiming before the transition is given
        // up.
        if (result == CSRV_REFUSED) {
            from.aimType = AT_AIM;
            result = m_controller->ChangeState(from, false, 0.0f);
        }
        // Only a real transition makes the move animated. With any other result the flag stays
        // false and the character walks in.
        if (result != CSRV_REFUSED && m_controller->ChangeState(to, false, 0.0f) == CSRV_TRANSITION) {
            if (!GetAnimationPhysics()) m_controller->EnableCollision(false);
            m_move_direction = to.turn;
            m_animated_move_in = true;
            m_enter_action = to.actionPos;
        }
    }
    m_use_stage = kUseMovingIn;
}

// Fills both requests from the present controller state and the point's stage, and returns the
// index of the matching transition animation, or -1. It starts nothing, which lets
// GetEnterDistance use it as a query.
int32_t AIPointBase::GetEnterAnimationIndex(sChangeStateStruct& current, sChangeStateStruct& target)
{
    if (HasTransitionAnimationPoint() || !m_user_bot || !m_controller) return -1;
    target.aimType = 0;
    target.stage = m_stage;
    target.movementType = kNotMoving;
    target.turn = GetEnteringDirection();
    current.aimType = m_controller->IsAiming() ? 1 : 0;
    current.stage = m_controller->GetStage();
    const bool moving = m_controller->GetMovementType() != kNotMoving;
    if (moving) {
        current.movementType = m_controller->GetMovementType();
        current.moveDirection = MDT_FORWARD;
        current.turn = 0;
    } else {
        current.movementType = kNotMoving;
    }
    // Tested after the requests are filled, so they hold the stage and the turn even when -1 is
    // returned.
    if (!GetUseEnter() || IsPathPoint()) return -1;
    if (m_stage < kFirstPackStage) {
        target.actionPos = kNoActionPos;
    } else {
        // Carries the turn alone; its other fields are filled with the no-action value.
        sChangeStateStruct extra{kNoActionPos, kNoActionPos, target.turn, kNoActionPos,
                                 kNoActionPos, kNoActionPos, kNoActionPos};
        target.actionPos = GetRandomActionPos(&current, &extra, false, moving);
    }
    return m_controller->GetTransitionAnimationIndexEx(current, target);
}

// Sorts the way to the point, or its prescribed direction, into front, side or back as seen from
// the character's facing.
eMoveDirectionType AIPointBase::GetEnteringDirection()
{
    VECTOR3 facing;
    BaseActor* actor = Character();
    if (!actor || !HorizontalUnit(actor->GetDirection(), facing)) return MDT_FORWARD;
    VECTOR3 wanted;
    const VECTOR3 way = GetUseDirection() ? GetDirection() : GetPosition() - actor->GetPosition();
    // No way to face (the character on the point, a vertical direction): it keeps its facing.
    if (!HorizontalUnit(way, wanted)) return MDT_FORWARD;
    // The cosine and a signed sine of the angle between the two. Facing +z and wanting +x gives c
    // = 0 and s = -1, an entry to the right.
    const float c = wanted.x * facing.x + wanted.z * facing.z;
    const float s = wanted.z * facing.x - wanted.x * facing.z;
    constexpr float kDiagonal = 0.707f;
    // 0.707 is the cosine of 45 degrees: the front covers less than 45 degrees to either side, the
    // sides reach from 45 to 135, and the rest is behind. Exactly behind gives s = 0 and counts as
    // left.
    if (std::fabs(c) <= kDiagonal) return s < 0.0f ? MDT_STRAFERIGHT90 : MDT_STRAFELEFT90;
    if (c < -kDiagonal) return s < 0.0f ? MDT_STRAFERIGHT135 : MDT_STRAFELEFT135;
    return MDT_FORWARD;
}

void AIPointBase::PlayEnterAnimation()
{
    if (!m_controller) return;
    sSwitchStateExParams params;
    params.rateMultiplier = 1.0f;
    params.timing1 = 0.0f;
    params.timing2 = 0.0f;
    params.flag = 0;
    // These parameters hold for the state change below and are cleared after it, so later changes
    // do not inherit them.
    m_controller->SetSwitchStateExParams(params);
    BaseActor* actor = Character();
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    // No blend from the old pose; the default time is put back once the pose has been applied.
    if (mixer) mixer->SetMasterBlendTime(0.0f);
    m_move_direction = MDT_FORWARD;
    sChangeStateStruct request = StageRequest(kNoActionPos, GetRandomActionPos(nullptr, nullptr, true, true));
    m_controller->ChangeState(request, true, 0.0f);
    if (mixer) mixer->AdvanceTime(kEnterPoseAdvance);
    m_controller->ClearSwitchStateExParams();
    if (mixer) mixer->SetMasterBlendTime(asAnimationMixer::kDefaultBlendTime);
    if (m_user_bot) m_user_bot->SetTransition(kNoTransitionAngles, kNoTransitionMethod);
}

// Answers for a bot that need not be the user. GetEnterAnimationIndex works from the point's own
// user and controller, so the bot is put in their place for the call, without Enter and its
// events.
float AIPointBase::GetEnterDistance(AIBot* bot)
{
    if (IsPathPoint()) return kPathPointEnterDistance;
    if (!bot || !bot->GetActor()) return m_default_enter_distance;
    AIBot* const user = m_user_bot;
    csControllerActor* const controller = m_controller;
    m_user_bot = bot;
    m_controller = bot->GetController();
    float distance = m_default_enter_distance;
    sChangeStateStruct from;
    sChangeStateStruct to;
    const int32_t index = GetEnterAnimationIndex(from, to);
    asActorAnimationMixer* mixer = bot->GetActor()->GetAnimationMixer();
    if (index != -1 && mixer && !mixer->GetAnimationDescriptor().isNull())
        if (const asAnimationDescription* entry = mixer->GetAnimationDescriptor()->GetAnimationDescription(index))
            if (entry->distance >= 0.0f) distance = entry->distance;
    // Both members have to be restored on every way out, so no return may be added between the
    // swap and this line.
    m_user_bot = user;
    m_controller = controller;
    return distance;
}
