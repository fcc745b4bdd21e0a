/*
 * Lets a person drive an AI actor by key bindings, to try out its movement, aiming, stages and
 * transitions. Initialize loads the bindings; after that each AdvanceTime turns the active actions
 * into ordinary controller requests and then runs the normal AI update. Many requests need a
 * modifier action together with a digit key, and the digit serves as stage, direction or turn
 * depending on the modifier. Nothing about the keys is stored between frames.
 */
#include "controllers/ControllerActorAIDebug.h"

#include "actors/BaseActor.h"
#include "input/KeyBindings.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace {

constexpr const char* kDigits[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
// "StageMod" + "1".."9", "0": stages 0 to 6, then the cover stages 10 to 12.
constexpr int32_t kDigitStages[10] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12};
constexpr int32_t kDirections = 8;
constexpr int32_t kCoverStops = 4;
constexpr int32_t kStandStage = 2;
constexpr int32_t kKeep = csControllerActor::kNone;
constexpr int32_t kBackwardTurn = 4;

}  // namespace

void csControllerActorAIDebug::Initialize(ControllableObject* object)
{
    csControllerActorAI::Initialize(object);
    // The binding set is created under the same file and section before it is loaded.
    csKeyBindings::Create(kBindingFile, kBindingSection);
    LoadBindings(kBindingFile, kBindingSection);
}

bool csControllerActorAIDebug::Active(const char* action) { return GetActionState(action, KeyTypeFromBinding) != 0.0f; }

// Returns the position in kDigits, not the printed digit: key "3" gives 2 and "0" gives 9. The
// lowest active position wins, count limits how many keys are looked at, and -1 means none.
int32_t csControllerActorAIDebug::Digit(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (Active(kDigits[i])) return i;
    return -1;
}

bool csControllerActorAIDebug::PlayerPoint(VECTOR3& out) const
{
    World* world = BaseObject::GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    // Without a player, out is not written, so callers must test the result before they use the
    // point.
    if (!player) return false;
    out = player->GetPosition() + VECTOR3(0.0f, kPlayerPointHeight, 0.0f);
    return true;
}

void csControllerActorAIDebug::AdvanceTime(float dt)
{
    // The requests come before the base update, so that update already works with them. Without an
    // actor the keys are ignored, but the base class still runs.
    if (m_actor) {
        StepYawAndBasics(dt);
        StepAimAndLook();
        StepStages();
        StepMoving();
        StepTransitions();
    }
    csControllerActorAI::AdvanceTime(dt);
}

void csControllerActorAIDebug::StepYawAndBasics(float dt)
{
    // Adding dt makes the turn rate one yaw unit per second, whatever the frame rate.
    if (Active("IncYaw")) Turn(m_yaw + dt);
    if (Active("DecYaw")) Turn(m_yaw - dt);
    if (Active("Shoot")) Shoot(1.0f, false, nullptr, -1, nullptr, nullptr);
    if (Active("Stand")) Stop();
    // A standing actor sets off forward; a moving one keeps its direction, so Walk and Run can
    // change the pace in the middle of a strafe.
    const int32_t direction = IsMoving() ? GetMoveDirectionType() : MDT_FORWARD;
    if (Active("Walk")) Move(MT_WALK, direction, 0);
    if (Active("Run")) Move(MT_RUN, direction, 0);
    if (Active("SwitchAim")) {
        if (IsAiming()) StopAim();
        else StartAim(AT_AIM);
    }
    if (Active("Reload")) Reload(false);
    if (Active("Idle")) PlayIdle();
    if (Active("Respawn")) m_actor->Respawn(nullptr, nullptr);
}

void csControllerActorAIDebug::StepAimAndLook()
{
    VECTOR3 point;
    const bool player = PlayerPoint(point);
    // The action toggles aiming. In frames without it, the branch below passes the player's new
    // position again, so the aim follows a moving player.
    if (Active("AimToActor")) {
        if (IsAimingTo()) AimTo(nullptr, nullptr);
        else if (player) AimTo(&point, nullptr);
    } else if (player && IsAimingTo()) {
        AimTo(&point, nullptr);
    }
    // Works like the aim above, with its own on and off state.
    if (Active("LookAtPlayer")) {
        if (IsLooking()) StopLookAt();
        else if (player) LookAt(point);
    } else if (player && IsLooking()) {
        LookAt(point);
    }
}

void csControllerActorAIDebug::StepStages()
{
    if (Active("StageMod")) {
        const int32_t digit = Digit(10);
        // Key "8" gives position 7 and so stage 10, the first cover stage.
        if (digit >= 0) ChangeStage(kDigitStages[digit]);
    }
    // Digit(1) looks at key "1" alone, and 0 is its position, not "no key".
    if (Active("CoverAimMod") && Digit(1) == 0 && IsInCover()) StartAim(AT_BLINDAIM);
}

void csControllerActorAIDebug::StepMoving()
{
    if (!IsMoving()) return;
    const int32_t digit = Digit(kDirections);
    if (digit < 0) return;
    // The digit is the direction itself, 0 to 7, and the current movement type is kept.
    if (Active("StrafeMod")) Move(GetMovementType(), digit, 0);
    if (Active("StrafeTurnMod")) StrafeTurn(digit);
}

void csControllerActorAIDebug::StepTransitions()
{
    const int32_t digit = Digit(kDirections);
    // Starts a forward run from standing, with the digit as the third field of the request.
    if (!IsMoving() && digit >= 0 && Active("StartTransMod"))
        ChangeState(sChangeStateStruct{MT_RUN, MDT_FORWARD, digit, GetStage(), AT_NOAIM, kKeep, kKeep}, false, 0.0f);
    if (IsMoving() && digit >= 0 && (Active("StopS2TransMod") || Active("StopS3TransMod")))
        ChangeState(sChangeStateStruct{MT_STAND, kKeep, digit, kStandStage, AT_AIM, kKeep, kKeep}, false, 0.0f);
    if (IsMoving()) {
        static constexpr const char* kCoverStopMods[3] = {"StopCovHTransMod", "StopCovMTransMod", "StopCovLTransMod"};
        const int32_t stop = Digit(kCoverStops);
        for (int32_t cover = 0; cover < 3 && stop >= 0; ++cover) {
            if (!Active(kCoverStopMods[cover])) continue;
            // Four stops are spread over the eight directions: key "3" gives stop 2 and so
            // direction 4. The modifier's place in the list picks the cover stage, and the first
            // active one wins.
            ChangeState(sChangeStateStruct{MT_STAND, kKeep, 2 * stop, ST_FIRST_COVER + cover, AT_NOAIM, kKeep, kKeep},
                        false, 0.0f);
            break;
        }
    }
    if (Active("TurnInRun")) {
        const bool forward = GetMoveDirectionType() == MDT_FORWARD;
        const int32_t type = GetMovementType(), stage = GetStage();
        // Swaps between running forward unaimed and backward aimed, keeping type and stage. Other
        // combinations, such as forward while aiming, are left alone.
        if (forward && !IsAiming()) {
            const sChangeStateStruct back{type, MDT_BACKWARD, kBackwardTurn, stage, AT_AIM, kKeep, kKeep};
            ChangeState(back, false, 0.0f);
        } else if (GetMoveDirectionType() == MDT_BACKWARD && IsAiming()) {
            const sChangeStateStruct ahead{type, MDT_FORWARD, kBackwardTurn, stage, AT_NOAIM, kKeep, kKeep};
            ChangeState(ahead, false, 0.0f);
        }
    }
}
