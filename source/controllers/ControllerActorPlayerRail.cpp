// csControllerActorPlayer: the rail modes as scripts start them. The controller gives the mode
// where to blend to (a rail camera, or a prefab's pin for a shooting gallery), hands it the
// player(s) and activates it; the mode's own work is its own.
#include "actors/BaseActor.h"
#include "base/Log.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/PrefabPosition.h"
#include "objects/TransformObject.h"
#include "world/World.h"

namespace {

// The rail mode's start blend.
constexpr int32_t kRailStartTarget = 1;
// Passed in place of a pin name's checksum when there is no pin name.
constexpr uint32_t kRailNoPin = 0xFFFFFFFFu;

QUAT RailRotationOf(const TransformObject& object)
{
    QUAT rotation;
    mtMatrixToQuat(object.GetCurrentMatrix(), rotation);
    return rotation;
}

// A rail camera target, or a prefab pin's in shooting-gallery style.
void AimRailMode(tvk::PlayerRailMode& mode, TransformObject* railCamera, PrefabPosition* prefab, const char* pinName,
                 float blendTime)
{
    // A rail camera takes precedence over a prefab. This path leaves the gallery setting as it
    // was; only the prefab path below switches it on.
    if (railCamera) {
        mode.SetTargetRotPos(railCamera->GetPosition(), RailRotationOf(*railCamera), blendTime, kRailStartTarget);
        mode.SetRailCamera(railCamera);
        mode.SetFollowObject(nullptr, kRailNoPin);
        return;
    }
    // The prefab may be null, as when StartRailMode gets no camera. No blend target is set then,
    // but the camera and follow object are still cleared and gallery mode goes on.
    auto* place = static_cast<TransformObject*>(prefab);
    if (place) mode.SetTargetRotPos(place->GetPosition(), RailRotationOf(*place), blendTime, kRailStartTarget);
    mode.SetRailCamera(nullptr);
    mode.SetFollowObject(prefab, pinName ? CalcStringCRC32(pinName) : kRailNoPin);
    mode.SetShootingGalleryMode(true);
}

// Without a world the count is 0, so the callers take the single-player path.
int32_t RailPlayerCount()
{
    World* world = World::GetWorld();
    return world ? world->GetPlayerActorCount() : 0;
}

}  // namespace

bool csControllerActorPlayer::StartRailMode(TransformObject* railCamera, float blendTime, const bool* activate)
{
    // With two or more players the multiplayer start takes over and its result is returned.
    if (RailPlayerCount() > 1) return StartRailModeMP(railCamera, nullptr, nullptr, blendTime, activate);
    tvk::PlayerRailMode* mode = GetRailMode(false);
    if (!mode || !m_actor) return false;
    AimRailMode(*mode, railCamera, nullptr, nullptr, blendTime);
    mode->Initialize(*m_actor);
    // A null pointer means activate. Only a pointer to false hands the mode a false after it has
    // been set up.
    mode->Activate(activate ? *activate : true);
    return true;
}

bool csControllerActorPlayer::StartRailModeAtPin(PrefabPosition* prefab, const char* pinName, float blendTime,
                                                 const bool* activate)
{
    if (RailPlayerCount() > 1) return StartRailModeMP(nullptr, prefab, pinName, blendTime, activate);
    tvk::PlayerRailMode* mode = GetRailMode(false);
    if (!mode || !m_actor) return false;
    AimRailMode(*mode, nullptr, prefab, pinName, blendTime);
    mode->Initialize(*m_actor);
    mode->Activate(activate ? *activate : true);
    return true;
}

bool csControllerActorPlayer::StartRailModeMP(TransformObject* railCamera, PrefabPosition* prefab, const char* pinName,
                                              float blendTime, const bool* activate)
{
    tvk::PlayerRailMode* mode = GetRailMode(true);
    World* world = World::GetWorld();
    if (!mode || !m_actor || !world) return false;
    AimRailMode(*mode, railCamera, prefab, pinName, blendTime);
    // Set here as well because AimRailMode does not do it when given a rail camera.
    mode->SetShootingGalleryMode(true);
    const int32_t players = world->GetPlayerActorCount();
    // Every slot needs an actor. An empty one ends the start with false before Initialize and
    // Activate are reached.
    for (int32_t slot = 0; slot < players; ++slot) {
        auto* player = dynamic_cast<BaseActor*>(world->GetPlayerActor(uint8_t(slot)));
        if (!player) {
            LOG("csControllerActorPlayer: StartRailModeMP: no player actor in slot %d", int(slot));
            return false;
        }
        player->SetHidden(false);
        mode->AddPlayer(*player);
    }
    // Runs after the loop, so all the players have been added by then. The actor passed is this
    // controller's own.
    mode->Initialize(*m_actor);
    mode->Activate(activate ? *activate : true);
    return true;
}

// Retargets the single-player mode only, without Initialize or Activate. A null camera is refused,
// as AimRailMode would otherwise take its prefab path.
bool csControllerActorPlayer::SetNewRailModeTarget(TransformObject* railCamera, float blendTime)
{
    tvk::PlayerRailMode* mode = GetRailMode(false);
    if (!mode || !railCamera) return false;
    // Must come before AimRailMode, which sets the new target, so that the blend starts from where
    // the mode is now.
    mode->SetActualPosAsNextStartPos();
    AimRailMode(*mode, railCamera, nullptr, nullptr, blendTime);
    return true;
}

void csControllerActorPlayer::StopRailMode()
{
    tvk::PlayerRailMode* mode = GetRailMode(false);
    // The single-player mode is tried first; if it is missing or inactive, the multiplayer one is.
    // At most one mode is stopped per call.
    if (!mode || !mode->IsActive()) mode = GetRailMode(true);
    if (!mode || !mode->IsActive()) return;
    mode->Deactivate();
    // Drops the followed prefab, so the stopped mode no longer refers to it.
    mode->SetFollowObject(nullptr, kRailNoPin);
}

// The flag is inverted: true switches gallery mode off. It reaches the single-player mode only and
// does nothing without one.
void csControllerActorPlayer::SetZephBuild(bool zephBuild)
{
    if (tvk::PlayerRailMode* mode = GetRailMode(false)) mode->SetShootingGalleryMode(!zephBuild);
}
