// CutsceneSeam.h: what track objects (TrackObject.h) need of the player, its inventory, the
// gameplay modes, dialogue and talk, and the effect manager.
//
// Each of those subsystems installs one object derived from `tvk::CutsceneSeam`, overriding only
// its own calls; the track object asks every installed seam in installation order. A query takes
// the first answer that is not neutral; an action goes to every seam. With nothing installed
// there is no player (so no cut-scene is ever running for one), no weapon, no gameplay mode, no
// talk system is built for expression lines, and field-of-view requests are dropped.
//
// Installation is not thread-safe: seams are installed at start-up or by a test. Main thread.
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class BaseObject;
class Camera;
class TrackLine;

namespace tvk {

class CutsceneSeam {
public:
    virtual ~CutsceneSeam() = default;

    // ---- The player actor and its controller
    // The player's actor; null when there is none.
    virtual BaseObject* GetPlayer() { return nullptr; }
    // Whether the player has its controller.
    virtual bool HasPlayerController() { return false; }
    virtual uint32_t GetMaskInput() { return 0; }
    virtual void SetMaskInput(uint32_t /*mask*/) {}
    virtual void ClearMaskInput(uint32_t /*mask*/) {}
    // The controller takes the mask for one frame.
    virtual void SetFrameMaskInput() {}
    // Night vision off at a cut-scene's start.
    virtual void SwitchNightVisionOff() {}
    // The player's own camera; null without one.
    virtual Camera* GetPlayerCamera() { return nullptr; }
    // The cut-scene takes the view: HUD game log cleared, gameplay HUD hidden, crouch left.
    virtual void EnterCutsceneView() {}
    // The view returns: gameplay HUD shown, game log cleared, and the controller placed at the
    // camera (rotation (pitch, yaw, 0), position lowered by the stand camera height).
    virtual void LeaveCutsceneView(const MATRIX4& /*camera*/) {}
    // The controller's camera rotation angles; false without a controller.
    virtual bool GetCameraRotation(VECTOR3& /*angles*/) { return false; }
    // The controller turned to (pitch, yaw, 0) at its own position.
    virtual void SetRotationFromCamera(const VECTOR3& /*angles*/) {}

    // ---- The player's inventory
    virtual bool HasActiveWeapon() { return false; }
    // An engaged aim mode (or a pending one) left at once, then the weapon reset.
    virtual void LeaveAimAndResetWeapon() {}
    // Whether the active weapon's active mode aims.
    virtual bool IsAiming() { return false; }
    // The hands' sway this frame as a transform; false leaves it the identity.
    virtual bool UpdateHands(float /*dt*/, MATRIX4& /*sway*/) { return false; }
    virtual void UpdateAnimationMixerPos() {}

    // ---- Gameplay modes
    // The rail mode (or its form for more players) is active.
    virtual bool IsRailMod() { return false; }
    // The object is the camera an active rail mode drives.
    virtual bool IsRailModCamera(BaseObject* /*object*/) { return false; }
    virtual void SetTargetRotPos(const VECTOR3& /*position*/, const QUAT& /*rotation*/) {}
    // The third-person combat mode is active.
    virtual bool IsThirdPersonCombat() { return false; }

    // ---- Dialogue and talk
    virtual void ResetDialogue() {}
    // Builds and starts the talk system of an expression line on its object; false when none
    // was built.
    virtual bool StartExpressionTalk(TrackLine& /*line*/, BaseObject& /*object*/) { return false; }
    // Advances it; false once it no longer plays.
    virtual bool AdvanceExpressionTalk(TrackLine& /*line*/, float /*dt*/) { return false; }
    virtual void ReleaseExpressionTalk(TrackLine& /*line*/) {}
    // The dialogue's own expressions give way while a track plays them.
    virtual void SetTrackObjectExpression(bool /*playing*/) {}

    // ---- Effects
    virtual void AddFOVOneFrame(int32_t /*kind*/, float /*fov*/) {}

    // ---- Installation
    static void Install(CutsceneSeam* seam);
    static void Uninstall(CutsceneSeam* seam);
    static const std::vector<CutsceneSeam*>& Installed();
    template <class F>
    static void ForEach(F&& f)
    {
        for (CutsceneSeam* seam : Installed()) f(*seam);
    }
    // True when any installed seam answers true.
    template <class F>
    static bool Any(F&& f)
    {
        for (CutsceneSeam* seam : Installed())
            if (f(*seam)) return true;
        return false;
    }
    // The player of the first seam that knows one.
    static BaseObject* Player();
    // The player's input mask, from the seam that knows the player (0 without one).
    static uint32_t PlayerMaskInput();
    static Camera* PlayerCamera();
};

}  // namespace tvk
