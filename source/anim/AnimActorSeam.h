// AnimActorSeam.h: what the animation layers need of actors, animals, their controllers and the
// gameplay modes (`tvk::AnimActorSeam`).
//
// The actor mixer aims and looks from a controller's position and yaw, the leg IK moves an animal
// through its controller, and several layers stand still while the first player's third-person
// combat mode runs. Those subsystems live above the animation and install one implementation
// here when they land.
//
// With nothing installed there is no controller: the aim and look frame is the owner's own
// position and the yaw of its current matrix (forward = its z row); no owner is a player, every
// switch is off and the third-person combat mode is inactive. A data error of a layer (caption
// "ERROR!") becomes one log line; a desktop host may install a message box, which must not block
// the run. `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class GeometricObject;

namespace tvk {

class AnimActorSeam {
public:
    virtual ~AnimActorSeam() = default;

    // ---- The owner's controller
    // Its position and yaw; false when the owner has no actor controller.
    virtual bool GetControllerFrame(GeometricObject&, VECTOR3& /*position*/, float& /*yaw*/) { return false; }
    // Whether the owner is driven by a player.
    virtual bool IsPlayer(GeometricObject&) { return false; }
    // A player's eye height above its controller's position (the aim base of a player).
    virtual float GetStandCameraHeight(GeometricObject&) { return 0.0f; }
    // The controllers' class-wide flag: while set, the actor mixer keeps the frame time from the
    // leg-IK and look-at layers.
    virtual bool GetFlagForMixer() { return false; }
    // Whether only the root motion of the owner's animation is needed this frame.
    virtual bool MixerCanComputePinPosOnly(GeometricObject&) { return false; }
    virtual void SetPinPosCollision(GeometricObject&, bool) {}
    // Moves an actor or animal through its controller; false without one.
    virtual bool SetPosition(GeometricObject&, const VECTOR3& /*position*/, bool /*flag*/) { return false; }

    // ---- Switches
    // An actor's skin is being applied (the owner's physics then stays out of the world).
    virtual bool IsSkinBeingApplied() { return false; }
    // The actors suppress the binding of physics to new skeletons while they show or respawn.
    virtual bool IsPhysicsBindingSuppressed() { return false; }
    // The damage spheres are drawn for debugging.
    virtual bool IsDamageSphereDebug() { return false; }
    // Player 0's third-person combat mode is active.
    virtual bool IsThirdPersonCombatActive() { return false; }

    // ---- Errors in a layer's data
    virtual void ShowDataError(const char* text);

    static void Install(AnimActorSeam* seam) { s_installed = seam; }
    static AnimActorSeam* Installed() { return s_installed; }
    // The installed seam, or one that answers as described above.
    static AnimActorSeam& Get()
    {
        static AnimActorSeam none;
        return s_installed ? *s_installed : none;
    }

    // The aim and look frame of an owner: its controller's, else its own position and the yaw of
    // its matrix's z row.
    static void GetAimFrame(GeometricObject& owner, VECTOR3& position, float& yaw);

private:
    inline static AnimActorSeam* s_installed = nullptr;
};

// Shows a layer's data error once: nothing when `shown` is already set, else the error and `shown`
// set.
void ShowAnimDataErrorOnce(bool& shown, const char* text);

}  // namespace tvk
