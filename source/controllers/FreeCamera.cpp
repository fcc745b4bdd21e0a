/*
 * Flies the world's fly camera while the local player's input is masked. Activate saves the id of
 * the current view, copies its placement to the fly camera and makes that one current. AdvanceTime
 * then updates the speed before it moves and turns the view, and Deactivate hands the final view
 * to the player and looks for a camera to return to. A repeated Activate or Deactivate changes
 * nothing, because m_active gates both.
 */
#include "controllers/FreeCamera.h"

#include "controllers/ControllerActorPlayer.h"
#include "controllers/DebugTools.h"

#include <algorithm>

#include "foundation/DebugTexts.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "scene/Camera.h"
#include "world/World.h"

void csControllerFlyCamera::Initialize(ControllableObject* object)
{
    csBaseController::Initialize(object);
    LoadBindings(tvk::kDebugBindings, "flycamera");
}

void csControllerFlyCamera::Activate()
{
    World* world = BaseObject::GetWorld();
    if (!world || m_active) return;
    csBaseController* player = tvk::LocalPlayerController();
    Camera* fly = dynamic_cast<Camera*>(world->GetFlyCamera());
    ClipObject* view = world->GetCurrentCamera();
    // Tested before anything changes, so a failed call leaves the player unmasked and the flight
    // inactive.
    if (!player || !fly) return;
    player->SetMaskInput(true);
    // When the fly camera is already current, no id is saved and it keeps its own placement. A
    // view that is no Camera gives only its position.
    if (view && view != fly) {
        m_player_camera = view->GetID();
        fly->SetPosition(view->GetPosition());
        if (const Camera* camera = dynamic_cast<const Camera*>(view)) {
            VECTOR3 angles = camera->GetRotation();
            // Angles kept in 0..2pi read as looking far down: bring them back below the horizon.
            if (angles.x > kMaxPitch) angles.x -= tvk::kTwoPi;
            fly->SetRotation(angles);
        }
    }
    world->SetCurrentCamera(fly);
    m_active = true;
}

void csControllerFlyCamera::Deactivate()
{
    World* world = BaseObject::GetWorld();
    if (!world || !m_active) return;
    tvk::MaskLocalPlayer(false);
    // The player lands where the flight ended, looking the camera's way.
    auto* player = dynamic_cast<csControllerActorPlayer*>(tvk::LocalPlayerController());
    // The view is read here, before the current camera is switched back below; after the switch
    // the flight's end point could no longer be taken from it.
    if (const auto* view = dynamic_cast<const Camera*>(world->GetCurrentCamera()); player && view)
        player->SetPositionAndRotationFromCamera(view->GetPosition(), view->GetRotation());
    // A player controller's camera is the actor's own, which no id finds; other players looked
    // through the camera current when the flight began.
    ClipObject* back = player ? player->GetControlledCamera() : nullptr;
    if (!back) back = dynamic_cast<ClipObject*>(BaseObject::GetObjectFromID(m_player_camera));
    if (back) world->SetCurrentCamera(back);
    m_player_camera = tvk::kNone32;
    m_active = false;
}

void csControllerFlyCamera::AdvanceTime(float dt)
{
    World* world = BaseObject::GetWorld();
    if (!m_active || !world) return;
    ChangeSpeed(dt);
    Fly(*world, dt);
}

void csControllerFlyCamera::ChangeSpeed(float dt)
{
    if (GetActionState("IncFlySpeed", KeyTypeFromBinding) != 0.0f) {
        // The step is proportional to the current value, so the change feels even at any speed: 16
        // with dt 0.1 becomes 17.6, and 100 is the ceiling.
        m_speed_multiplier = std::min(m_speed_multiplier + m_speed_multiplier * dt, kMaxMultiplier);
        m_multiplier_display_time = kMultiplierDisplayTime;
    }
    if (GetActionState("DecFlySpeed", KeyTypeFromBinding) != 0.0f) {
        m_speed_multiplier = std::max(m_speed_multiplier - m_speed_multiplier * dt, kMinMultiplier);
        m_multiplier_display_time = kMultiplierDisplayTime;
    }
    if (m_multiplier_display_time > 0.0f) {
        DebugTexts::Add("Fly speed multiplier: %.2f", double(m_speed_multiplier));
        m_multiplier_display_time = std::max(m_multiplier_display_time - dt, 0.0f);
    }
}

void csControllerFlyCamera::Fly(World& world, float dt)
{
    ClipObject* view = world.GetCurrentCamera();
    if (!view) return;
    const float boost = GetActionState("FlySpeedModifier", KeyTypeFromBinding) != 0.0f ? kBoost : 1.0f;
    const auto held = [this](const char* action) { return GetActionState(action, KeyTypeFromBinding) != 0.0f; };
    VECTOR3 move{0.0f, 0.0f, 0.0f};
    const VECTOR3 direction = view->GetDirection();
    const VECTOR3 right = view->GetRightVector();
    if (held("Forward")) move += direction;
    if (held("Backward")) move -= direction;
    if (held("StrafeLeft")) move -= right;
    if (held("StrafeRight")) move += right;
    // At the starting multiplier a dt of 0.02 gives a factor of 0.32, or 1.6 with the boost.
    // Opposite keys cancel out before this.
    move *= dt * m_speed_multiplier * boost;
    VECTOR3 position = view->GetPosition();
    position += move;
    view->SetPosition(position);

    Camera* camera = dynamic_cast<Camera*>(view);
    if (!camera) return;
    VECTOR3 angles = camera->GetRotation();
    // A reading of 1000 turns the view by about 1.257 radians (72 degrees) in one call. Yaw wraps
    // around, while pitch stops at its limits.
    angles.y = mtWrapAnglePI(angles.y + GetActionState("LookHorizontal", KeyTypeFromBinding) * kLookRate);
    angles.x = std::clamp(angles.x + GetActionState("LookVertical", KeyTypeFromBinding) * kLookRate, -kMaxPitch, kMaxPitch);
    camera->SetRotation(angles);
}
