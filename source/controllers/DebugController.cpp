/*
 * Builds the developer tools' controllers, which it owns, and resets them together with the
 * stopwatch values. The tools stay null until Initialize runs, so Reset tests each pointer first.
 */
#include "controllers/DebugController.h"

#include "controllers/DebugTools.h"
#include "controllers/FreeCamera.h"
#include "controllers/WeaponTweak.h"
#include "controllers/WorldTweak.h"

csDebugController::csDebugController() = default;

// Defaulted here, where the tool types are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete its object.
csDebugController::~csDebugController() = default;

void csDebugController::Initialize(ControllableObject* object)
{
    csBaseController::Initialize(object);
    LoadBindings(tvk::kDebugBindings, "debug");
    m_fly_camera = std::make_unique<csControllerFlyCamera>();
    m_fly_camera->Initialize(nullptr);
    m_weapon_tweak = std::make_unique<csControllerWeaponTweak>();
    m_weapon_tweak->Initialize(nullptr);
    m_world_tweak = std::make_unique<csControllerWorldTweak>();
    m_world_tweak->Initialize(nullptr);
}

void csDebugController::Reset()
{
    if (m_fly_camera) m_fly_camera->Reset();
    if (m_weapon_tweak) m_weapon_tweak->Reset();
    if (m_world_tweak) m_world_tweak->Reset();
    m_stopwatch_last_time = 0.0f;
    m_stopwatch_ms = 0.0f;
}
