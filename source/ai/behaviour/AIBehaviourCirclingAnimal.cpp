/*
 * Steers an animal round the player by working out a new heading point on each circling tick.
 * AdvanceTime first refreshes the ring's radius and then runs one step: StepStart chooses the
 * sense and gets the animal moving, and StepCircle steers it and looks for reasons to reverse.
 * NextPoint serves both, and TurnRound is the one place that flips the sense once circling has
 * begun. The steps rely on AdvanceTime having checked the bot, controller, template section and
 * player.
 */
#include "ai/behaviour/AIBehaviourCirclingAnimal.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/PathGraph.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

using namespace tvk::ai_stream;

namespace {

constexpr int32_t kFirstPhaseMovement = 3;  // MOVEMENT_0: movement phases up to MOVEMENT_9
constexpr int32_t kLastPhaseMovement = 12;
constexpr int32_t kRunMovement = 2;
constexpr float kNoPhaseSpeed = 0.001f;
// The cosine of about 135 degrees: the two directions must be at least that far apart to count as
// head-on.
constexpr float kMateHeadOnCos = -0.707f;
constexpr float kCirclingLineRadius = 0.5f;
constexpr float kDegrees = tvk::kPi / 180.0f;


VECTOR3 CirclingFlatUnit(const VECTOR3& v)
{
    VECTOR3 d = v;
    mtNormalize2D(d);
    return d;
}

}  // namespace

csControllerActor* AIBehaviourCirclingAnimal::Controller() const
{
    return GetBot() ? GetBot()->GetController() : nullptr;
}

void AIBehaviourCirclingAnimal::Start(AIBot* bot)
{
    if (!bot) {
        // Comes before the base Start, while GetBot() still returns the bot being released.
        if (GetBot()) GetBot()->ResetControllerStates(true, false);
        AIBehaviour::Start(nullptr);
        m_section = nullptr;
        return;
    }
    AIBehaviour::Start(bot);
    m_section = FetchSection(&AIMoodParams::circling_animal);
    m_state = STATE_START;
    SetStatus(AIBS_RUNNING);
    // A mate cannot turn the animal round during its first two seconds either, as the interval
    // counts from here.
    m_time_since_turn = 0.0f;
}

void AIBehaviourCirclingAnimal::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    BaseActor* player = AI::GetWorldPlayer();
    if (!bot || !Controller() || !m_section || !player) return;
    const int32_t place = GetOwner() ? GetOwner()->GetBotWithBehaviourNum(bot, AIBT_CIRCLING_ANIMAL) : 0;
    // Worked out anew on each tick, so the rings shift when the flock changes. With a range of 10
    // and an offset of 2, the animal with place 2 circles at 2 * 2 + 10 = 14.
    m_radius = float(place) * m_section->range_offset + m_section->range;
    m_time_since_turn += dt;
    switch (m_state) {
    case STATE_START: StepStart(*player); break;
    case STATE_WAIT_TRANSITION:
        if (!Controller()->IsPlayingTransition()) m_state = STATE_CIRCLE;
        break;
    case STATE_CIRCLE: StepCircle(*player, dt); break;
    case STATE_TURN_ROUND:
        // The animation runs to its end before circling resumes. The running status replaces the
        // done status that StepCircle sets for a turn at the edge of the view.
        if (Controller()->IsPlayingSpecial()) break;
        SetStatus(AIBS_RUNNING);
        m_state = STATE_CIRCLE;
        break;
    default: break;
    }
}

AIBehaviourCirclingAnimal::Heading AIBehaviourCirclingAnimal::NextPoint(const BaseActor& player) const
{
    const VECTOR3 centre = player.GetPosition();
    const VECTOR3 position = GetBot()->GetPosition();
    const float distance = mtDistance2D(centre, position);
    const float yaw = mtGetYawFromDirVector(CirclingFlatUnit(position - centre));
    // An arc of length 1 at this distance is an angle of 1 / distance radians. At distance 8 with
    // a radius of 12 the yaw moves by 0.125 and the point lies at 6 + 4 = 10 from the player, so
    // the animal spirals onto its ring rather than running straight at it.
    const VECTOR3 along = mtGetDirVectorFromYaw(yaw + m_sense / distance);
    // On the player's very spot the arc has no direction; the flattening below then heads along +x.
    const VECTOR3 on_way = centre + along * (m_radius * 0.5f + distance * 0.5f);
    Heading heading;
    // The heading point is one unit from the animal, however far off its ring is; StepCircle
    // relies on this when it scales the step by the collision distance.
    heading.next = position + CirclingFlatUnit(on_way - position);
    const float off_view = mtSubAngles(mtGetYawFromDirVector(player.GetDirection()), yaw);
    const float limit = m_section->fov_degrees * 0.5f * kDegrees;
    // A positive sense raises the animal's yaw and so lowers `off_view`. Only the edge it is
    // moving towards is tested, so an animal outside the view that is already coming back is not
    // reversed again. A view of 90 degrees gives a limit of 45, about 0.785 radians.
    heading.past_edge = m_sense > 0.0f ? off_view < -limit : off_view > limit;
    return heading;
}

sChangeStateStruct AIBehaviourCirclingAnimal::MovementRequest(float& speed) const
{
    sChangeStateStruct request;
    const int32_t movement = m_section->anim_movement;
    speed = 0.0f;
    // A movement outside 3 to 12 is passed on as it is, with speed 0. A phase is asked for through
    // its speed instead: movement 5 with a best speed of 1.8 becomes type 3 at 1.8, and with no
    // usable speed it becomes the run.
    if (movement < kFirstPhaseMovement || movement > kLastPhaseMovement) {
        request.movementType = movement;
    } else {
        speed = Controller()->GetMovementPhaseOptimalSpeed(m_section->anim_stage, movement);
        request.movementType = speed > kNoPhaseSpeed ? kFirstPhaseMovement : kRunMovement;
    }
    request.stage = m_section->anim_stage;
    request.moveDirection = 0;
    return request;
}

void AIBehaviourCirclingAnimal::StepStart(BaseActor& player)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    SetStatus(AIBS_RUNNING);
    if (auto* ai = dynamic_cast<csControllerActorAI*>(controller)) ai->LookAtEx(&player);
    const float yaw_from_player = mtGetYawFromDirVector(CirclingFlatUnit(bot->GetPosition() - player.GetPosition()));
    // The animal sets off away from the middle of the view, towards the edge on its own side. If
    // it is already past that edge, the first StepCircle turns it round.
    m_sense = mtSubAngles(mtGetYawFromDirVector(player.GetDirection()), yaw_from_player) > 0.0f ? -1.0f : 1.0f;
    float speed = 0.0f;
    sChangeStateStruct request = MovementRequest(speed);
    // An animal on the move joins the circle without a turn, so there is no transition to wait
    // for.
    if (controller->IsMoving()) {
        request.turn = 0;
        controller->ChangeState(request, false, speed);
        m_state = STATE_CIRCLE;
        return;
    }
    VECTOR3 sector_direction(0.0f);
    int32_t side = 0;
    const VECTOR3 towards = NextPoint(player).next - bot->GetPosition();
    request.turn = int32_t(DirectionSector4(bot->GetDirection(), towards, sector_direction, side));
    // The state stays STATE_START, so the sense and the sector are chosen again on the next tick.
    if (controller->CanChangeState(request) == CSRV_NOT_NOW) return;
    // Only a transition has to be waited for. After another result circling begins at once, and
    // StepCircle repeats the movement request.
    m_state = controller->ChangeState(request, false, speed) == CSRV_TRANSITION ? STATE_WAIT_TRANSITION : STATE_CIRCLE;
}

void AIBehaviourCirclingAnimal::StepCircle(const BaseActor& player, float dt)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    const Heading heading = NextPoint(player);
    if (heading.past_edge) {
        // The status becomes done only when the turn animation plays. Without one the sense is
        // still reversed, and the next tick heads the other way.
        if (TurnRound()) SetStatus(AIBS_DONE);
        return;
    }
    const VECTOR3 position = bot->GetPosition();
    const float yaw = controller->GetYaw();
    controller->Turn(yaw + mtClampedAngleStep(yaw, mtGetYawFromDirVector(heading.next - position),
                                              m_section->turn_speed, dt));
    if (MateHeadOn()) {
        TurnRound();
        return;
    }
    // The step is one unit long, so a collision distance of 3 tests 3 units ahead. Without a path
    // graph nothing counts as blocked.
    const VECTOR3 ahead = position + (heading.next - position) * m_section->collision_distance;
    const AIPathGraph* graph = GetOwner() ? GetOwner()->GetPathGraph() : nullptr;
    // When no animation plays, the step carries on and keeps the animal moving; the reversed sense
    // shows in the next tick's heading.
    if (graph && graph->FullLineTest2Dr(position, ahead, kCirclingLineRadius, nullptr, nullptr) && TurnRound()) return;
    float speed = 0.0f;
    sChangeStateStruct request = MovementRequest(speed);
    request.turn = 0;
    controller->ChangeState(request, false, speed);
}

bool AIBehaviourCirclingAnimal::TurnRound()
{
    // The sense and the timer change even when the result is false; the state changes only if the
    // animation starts. The timer runs on during the animation, so its length counts towards the
    // mate interval.
    m_sense = -m_sense;
    m_time_since_turn = 0.0f;
    if (!Controller()->PlaySpecialByCategory(kPlayTurnOnce, m_section->anim_turn.c_str(), true, nullptr)) return false;
    m_state = STATE_TURN_ROUND;
    return true;
}

bool AIBehaviourCirclingAnimal::MateHeadOn() const
{
    AIBot* bot = GetBot();
    if (!m_section->flock || !GetOwner() || m_time_since_turn <= kMateTurnInterval) return false;
    const AIBot* mate = GetOwner()->GetNextBotWithBehaviour(bot, AIBT_CIRCLING_ANIMAL);
    if (!mate) return false;
    // Twice the gap between neighbouring rings: an offset of 2 gives a reach of 4, compared as 16
    // against the squared distance.
    const float near = 2.0f * m_section->range_offset;
    return mtDistanceSq(bot->GetPosition(), mate->GetPosition()) < near * near &&
           mtDot(bot->GetDirection(), mate->GetDirection()) < kMateHeadOnCos;
}

bool AIBehaviourCirclingAnimal::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    return WriteInt32(stream, m_state) && stream.WriteFloat(m_radius) && stream.WriteFloat(m_sense) &&
           stream.WriteFloat(m_time_since_turn);
}

bool AIBehaviourCirclingAnimal::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0;
    float sense = 0.0f;
    if (!ReadInt32(stream, state) || !stream.ReadFloat(m_radius) || !stream.ReadFloat(sense) ||
        !stream.ReadFloat(m_time_since_turn))
        return false;
    // The sense must be exactly 1 or -1 because NextPoint uses it as the arc's length: 0 would
    // stop the circling and 3 would triple the step. The radius needs no check here, since
    // AdvanceTime replaces it before it is used.
    if (state < STATE_START || state > STATE_TURN_ROUND || (sense != 1.0f && sense != -1.0f)) return false;
    m_state = state;
    m_sense = sense;
    return true;
}
