// csControllerActorPlayer: scripted third-person combat. The controller picks the combat
// description, takes the player out of what it was doing (a smooth turn, the animal lock, the
// hunter sense), places the player at the target and hands the mode the description; from then on
// the mode drives the player (the frame, the camera and the shot step aside while it runs).
#include <cmath>
#include <strings.h>

#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "foundation/math/Angles.h"
#include "objects/TransformObject.h"
#include "scene/Camera.h"
#include "scene/TrackObject.h"

// Starts a scripted combat from its name and passes later settings on to the combat mode.
// FindTPCData compares names without regard to case and prefers the entry made for the weapon's
// grip, falling back on the first loaded one of that name: with grips 1 and 3 listed, asking for 3
// gives the second and asking for 5 the first. StartTPC then prepares the mode, places the player
// and starts the script, in that order. The SetTPC methods do nothing when there is no mode.
gpTPCData* csControllerActorPlayer::FindTPCData(const char* name, int32_t grip_type)
{
    if (!name) return nullptr;
    gpTPCData* first = nullptr;
    for (gpTPCData* data : BaseActor::GetTPCData()) {
        if (!data || !BaseActor::IsTPCLoaded(data)) continue;
        const char* dataName = BaseActor::GetTPCName(data);
        if (!dataName || strcasecmp(dataName, name) != 0) continue;
        const int32_t grip = BaseActor::GetTPCGripType(data);
        // An entry with grip -1 is never an exact match, even when -1 is asked for because no
        // weapon is active; it can still be the fallback.
        if (grip != -1 && grip == grip_type) return data;
        if (!first) first = data;
    }
    return first;
}

void csControllerActorPlayer::StartTPC(TransformObject* target, const std::vector<BaseActor*>& animals,
                                       const char* combatName, const char* endEventName, bool followedByRail)
{
    if (!combatName) return;
    ControllerWeapon* weapon = GetActiveWeapon();
    gpTPCData* data = FindTPCData(combatName, weapon ? weapon->GetGripTypeId() : -1);
    tvk::PlayerThirdPersonCombat* combat = GetTPCMode();
    // Checked before anything is changed, so a failed start leaves the lock, the hunter sense and
    // the position as they were.
    if (!data || !combat || !m_actor) return;

    m_interpolate_yaw_blocks_input = false;
    DisableAnimalLock();
    if (ActorProperties* properties = Properties()) properties->TurnOffHS();

    Camera* camera = GetControlledCamera();
    // Takes the camera matrix before the player is moved below.
    combat->PrepareData(*data, *m_actor, camera ? camera->GetCurrentMatrix() : MATRIX4::IdentityMatrix);
    if (target) {
        const float yaw = mtGetYawFromDirVector(Normalize(target->GetCurrentMatrix().GetZVector()));
        SetPositionAndYaw(target->GetPosition(), yaw, false, true);
        combat->SetNoTarget(false);
        combat->StartScriptMode(*data, animals, followedByRail, true);
    } else {
        // With no target, the player and the animals go to the origin with zero yaw, unless a
        // track object is active; then they stay where they are.
        if (!TrackObject::GetActiveTrackObject()) {
            for (BaseActor* animal : animals) {
                auto* controller = animal ? dynamic_cast<csControllerActor*>(animal->GetControllerActor()) : nullptr;
                // Null animals and those without a csControllerActor are not moved, but are still
                // in the list given to the mode.
                if (!controller) continue;
                controller->SetPositionAndYaw(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, false, false);
                controller->StopLookAt();
            }
            SetPositionAndYaw(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, false, true);
        }
        combat->SetNoTarget(true);
        combat->StartScriptMode(*data, animals, followedByRail, false);
    }
    combat->SetEndEventName(endEventName);
}

void csControllerActorPlayer::SetTPCFollow(PrefabPosition* prefab, uint32_t pinCrc)
{
    if (tvk::PlayerThirdPersonCombat* combat = GetTPCMode()) combat->SetFollowObjectPin(prefab, pinCrc);
}

void csControllerActorPlayer::SetTPCFollowBlend(PrefabPosition* prefab, uint32_t pinCrc)
{
    if (tvk::PlayerThirdPersonCombat* combat = GetTPCMode()) combat->SetFollowBlendObjectPin(prefab, pinCrc);
}

void csControllerActorPlayer::SetTPCFollowEnabled(bool enabled)
{
    if (tvk::PlayerThirdPersonCombat* combat = GetTPCMode()) combat->SetFollow(enabled);
}

void csControllerActorPlayer::SetTPCActivationIsAtKey(bool atKey)
{
    if (tvk::PlayerThirdPersonCombat* combat = GetTPCMode()) combat->SetActivationIsAtKey(atKey);
}
