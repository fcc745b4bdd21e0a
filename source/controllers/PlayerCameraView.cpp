/*
 * Asks the world, the renderer and the GUI afresh on each call and stores nothing, so a change of
 * camera or time scale shows in the next answer.
 */
#include "controllers/PlayerCameraView.h"

#include <cmath>

#include "gui/Gui.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace tvk {

float PlayerViewFov()
{
    World* world = World::GetWorld();
    // The objects' own cast (a call and a compare): asked several times a frame.
    ClipObject* current = world ? world->GetCurrentCamera() : nullptr;
    const auto* camera = current ? static_cast<const Camera*>(current->DynamicCast(OT_CAMERA)) : nullptr;
    const float fov = camera ? camera->GetFov() : kReferenceFov;
    // isfinite turns away NaN and infinity, so PlayerViewFovScale and other callers get a finite
    // value above 0.
    return std::isfinite(fov) && fov > 0.0f ? fov : kReferenceFov;
}

float PlayerViewFovScale() { return PlayerViewFov() / kReferenceFov; }

float RealTimeStep(float dt)
{
    World* world = World::GetWorld();
    const float scale = world ? world->GetTimeScale() : 1.0f;
    // With a time scale of 0.5, a dt of 0.01 gives 0.02.
    return scale != 0.0f ? dt / scale : dt;
}

bool IsPlayerViewMirrored() { return g_renderer && g_renderer->IsCameraMirror(); }

bool AreGameplayControlsHeld() { return g_gui && g_gui->IsLockedControlsTime(); }

}  // namespace tvk
