// ActorSeam.h: what the object chain, the triggers and the physics world need of actors,
// animals, their controllers and their weapons.
//
// Actors and animals (the `BaseActor` classes) are controllable objects; whether an object is
// one, an animal's dead flag, a bullet's shooter, the shooter's active weapon and player
// controller, the local player and the push that throws it out of a damage zone, and the script
// object of a controller belong to the actors, controllers and weapons subsystems, which install
// one implementation here.
//
// With nothing installed no object is an actor, no animal is dead, bullets have no shooter,
// there is no local player, no actor has a camera and nothing is pushed; a controller is handed to scripts as nil.
// `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "script/ScriptHandle.h"

class BaseObject;
class Camera;
class ControllableObject;
class csBaseController;
class luaParams;

namespace tvk {

class ActorSeam {
public:
    virtual ~ActorSeam() = default;

    // Whether the object is an actor or an animal (its run-time class derives from BaseActor).
    virtual bool IsBaseActor(BaseObject* object) = 0;
    // The dead flag of an actor or animal.
    virtual bool IsDead(BaseObject* object) = 0;
    // The actor that fired the bullet (an object of type OT_BULLET); null when none.
    virtual ControllableObject* GetBulletOwner(BaseObject* bullet) = 0;
    // The rate of fire of the actor's active weapon; false when it has no inventory or no weapon.
    virtual bool GetActiveWeaponRateOfFire(ControllableObject* actor, float& rate) = 0;
    // The duration of the shot noise of the actor's active weapon (what the AI hears of a shot; 0
    // or less for a silent weapon); false when it has no inventory or no weapon.
    virtual bool GetActiveWeaponShotNoiseDuration(ControllableObject* /*actor*/, float& /*duration*/) { return false; }
    // Whether the actor is driven by the player controller and its bullet camera follows a shot.
    virtual bool IsBulletCamera(ControllableObject* actor) = 0;
    // Whether the actor is driven by a local or a remote player (input types 1 and 3 to 6); the
    // camera's view without cells always shows it. No actor is one until actors are installed.
    virtual bool IsPlayerActor(BaseObject* /*actor*/) { return false; }
    // A dead animal's death timer in seconds (its render passes dissolve it for the last two);
    // negative for anything else, and until animals exist.
    virtual float GetDeathTimer(BaseObject* /*object*/) { return -1.0f; }
    // The seconds an animal has lived (world time less its creation time); -1 when unknown.
    virtual float GetAnimalAge(BaseObject* /*object*/) { return -1.0f; }
    // The local player's actor; null when there is none.
    virtual ControllableObject* GetLocalPlayer() = 0;
    // Whether the object is an actor whose team is hostile to the team value; none until actors
    // exist.
    virtual bool IsHostileActor(BaseObject* /*object*/, int32_t /*team*/) { return false; }
    // The camera an actor looks through (view triggers test its cone); null until actors exist.
    virtual Camera* GetActorCamera(ControllableObject* /*actor*/) { return nullptr; }
    // Starts the player's pushed-away move along the direction (ignored while one runs).
    virtual void StartPushMove(ControllableObject* actor, const VECTOR3& direction, float value) = 0;
    // Copies the hunter-sense colours into the HUD of the world's player actor: 16 floats of
    // "crys1" to "mask2" into its first colour block, 16 of "fake_add" to "real_mul" into its
    // second. Nothing without a world, a player actor or a HUD, and until actors exist.
    virtual void SetPlayerHudHunterSenseColors(const float* /*first*/, const float* /*second*/) {}
    // Pushes the controller as a "csBaseController" script object not owned by the script; it lives
    // as long as its owner, whose handle makes a script that kept it see the owner's deletion.
    virtual void PushController(luaParams& params, csBaseController* controller, ScriptHandle owner) = 0;

    static void Install(ActorSeam* seam) { s_installed = seam; }
    static ActorSeam* Installed() { return s_installed; }

private:
    inline static ActorSeam* s_installed = nullptr;
};

}  // namespace tvk
