// ActorController.h: what actors, animals and the HUD ask of the controller that drives them.
//
// The controllers folder above implements it (the actor controller derives from csBaseController
// and from this class); the actor owns its controller and deletes it with itself. Controllers are
// made by control kind through a factory installed from above; without one there is none.
//
// Members every controller must answer are pure; the others give the answer of a controller that
// cannot do it (no special animation, no aim point, nothing to add or remove). Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class BaseActor;
class BaseObject;
class DamageInfo;
class csBaseController;
class scStream;
struct AnimationEventData;
class XMLElement;

class ActorController {
public:
    using Factory = ActorController* (*)(BaseActor& actor, int32_t kind);

    virtual ~ActorController() = default;

    // The controller as the object chain knows it (ControllableObject's controller pointer).
    virtual csBaseController* GetBaseController() = 0;

    // The factory of controllers by control kind; null removes it.
    static void SetFactory(Factory factory) { s_factory = factory; }
    static Factory GetFactory() { return s_factory; }
    // A new controller for the actor, owned by the caller; null without a factory.
    static ActorController* Create(BaseActor& actor, int32_t kind) { return s_factory ? s_factory(actor, kind) : nullptr; }

    // ---- Base actor: placement, capsule and aim
    // Takes the bounding capsule out of the physics world or puts it back.
    virtual void RemoveCapsule() {}
    virtual void AddCapsule() {}
    // The aim point the controller keeps; false when it keeps none.
    virtual bool GetLockAimPos(VECTOR3& /*out*/) { return false; }

    // ---- Base actor: special animations
    // What a playing special animation needs to be played again after a load: the mixer's special
    // index, bit 0 of the playing instance's flags, its time position and speed, and the mixer's
    // special end value (kept only while the instance flag is clear).
    struct SpecialAnimState {
        int32_t index = -1;
        bool instance_flag = false;
        float time = 0.0f;
        float speed = 1.0f;
        float end_value = 0.0f;
    };
    // Loads a special animation file; its index, -1 when the file is not found.
    virtual int32_t scLoadSpecialAnim(const char* /*name*/) { return -1; }
    // The index of a loaded special animation; -1 when it is not known.
    virtual int32_t GetSpecialAnimIndex(const char* /*name*/) { return -1; }
    // Whether the index names a special animation the controller can play.
    virtual bool KnowsSpecialAnim(int32_t /*index*/) { return false; }
    // The length in seconds of the special animation of that name; 0 when unknown.
    virtual float GetSpecialAnimLength(const char* /*name*/) { return 0.0f; }
    virtual bool scPlaySpecialAnim(int32_t /*mode*/, int32_t /*index*/, int32_t /*a*/, int32_t /*b*/) { return false; }
    virtual bool scPlaySpecialAnimEx(bool /*mode*/, int32_t /*index*/, bool /*flag*/, float /*speed*/, float /*value*/,
                                     int32_t /*extra*/)
    {
        return false;
    }
    // The controller's special-animation flag.
    virtual bool IsSpecialAnim() { return false; }
    virtual void SetSpecialAnim(bool /*on*/) {}
    // The special animation playing now; false when none plays.
    virtual bool GetPlayingSpecialAnim(SpecialAnimState& /*out*/) { return false; }
    // Plays the special animation again from the stored state (the mixer plays it, the instance
    // jumps to the time, the end value is restored when the instance flag is clear).
    virtual void ReplaySpecialAnim(const SpecialAnimState& /*state*/) {}

    // ---- Footsteps and inner zones
    // A step event of the actor's clips: the controller hands it to the actor's footsteps
    // (BaseActor::StepEvent) when it next advances; the event outlives that.
    virtual void DoStepEvent(const AnimationEventData* /*event*/) {}
    // The heading in radians about the vertical axis (0 along +z).
    virtual float GetYaw() { return 0.0f; }
    // A clip's camera-sync event: the AI's controller turns the camera towards the actor's pin
    // while it is on (the speed in radians a second); other controllers have no such camera.
    virtual void SwitchCameraSync(bool /*on*/, float /*speed*/) {}
    // Whether a player's gameplay runs (inner zones the adrenalin effect adds show at once).
    virtual bool IsGamePlayActive() { return false; }

    // ---- Actor: hit reactions and death
    // The reaction to a point or volumetric hit; to a close-fight blow.
    virtual void Hit(DamageInfo& /*hit*/) {}
    virtual void CloseFightHit(DamageInfo& /*hit*/) {}
    // The death animation or ragdoll.
    virtual void Die(DamageInfo& /*hit*/) {}
    // May set the hit's special-hit code (8 groin, 9 and 10 neck) from where it struck.
    virtual void CheckSpecialHit(DamageInfo& /*hit*/) {}
    // A player about to die of an animal's attack: whether its third-person combat mode can fight
    // back (the combat mode present, the rail mode not running); when it can, the death camera's
    // height multiplier becomes 1.
    virtual bool PrepareCloseQuarters() { return false; }
    // Whether the combat mode started its close-quarters fight against the animal.
    virtual bool StartCloseQuarters(BaseObject* /*animal*/) { return false; }

    // ---- Actor properties: the hit jolts and the spread of shots around the actor
    // The weapon the actor holds now (an object of type OT_WEAPON); null when none.
    virtual BaseObject* GetWeapon() { return nullptr; }
    // The player's camera rotation offset that hits jolt; null for a controller without one.
    virtual VECTOR3* GetCameraRotHitOffset() { return nullptr; }
    // The actor's width and height as the controller knows them; 0 when it does not.
    virtual float GetWidth() { return 0.0f; }
    virtual float GetHeight() { return 0.0f; }

    // ---- Actor: the frame, the template and the inputs the actor masks
    virtual void Initialize(BaseActor& /*actor*/) {}
    // The template's "controller" element.
    virtual void ParseXMLElement(XMLElement* /*element*/) {}
    virtual void AdvanceTime(float /*dt*/) {}
    virtual void AfterAdvanceTime() {}
    // The player controller's last step of the actor's after-advance (local players).
    virtual void RealAfterAdvanceTime() {}
    // Masks the controller's input as a whole (true) or unmasks it.
    virtual void SetMaskInput(bool /*masked*/) {}
    // A player controller's input flags, switched one by one.
    enum class PlayerInput { Rotation, Translation, LookX, LookY, AutoFrame, Turn180, HunterSense };
    virtual void EnablePlayerInput(PlayerInput /*input*/, bool /*enable*/) {}
    virtual void EnableAllPlayerInputs() {}

    // ---- Skins: the controller keeps its place while the actor's mesh changes
    // The controller's position; false when it keeps none.
    virtual bool GetPosition(VECTOR3& /*out*/) { return false; }

    // ---- Actor: placement, state, camera and the special camera (the player and AI controllers
    // answer; a controller without them does nothing and keeps no state)
    virtual void SetPositionAndYaw(const VECTOR3& /*position*/, float /*yaw*/, bool /*a*/, bool /*b*/) {}
    virtual void SetPosition(const VECTOR3& /*position*/, bool /*a*/) {}
    virtual void SetYaw(float /*yaw*/, bool /*a*/) {}
    // Back to standing still; `keep` keeps what the respawn rules leave.
    virtual void ResetState(bool /*keep*/) {}
    // Whether the bounding capsule is in the physics world.
    virtual bool IsCapsuleInPhysics() { return false; }
    // Movement state 3 is crouching; the second value is -1 when it has none.
    virtual int32_t GetMovementState() { return 0; }
    virtual int32_t GetSecondMovementState() { return -1; }
    virtual void CrouchGameState() {}
    // The animation state an AI keeps across a hide and show.
    virtual int32_t GetAnimationState() { return -1; }
    virtual void SwitchToState(int32_t /*state*/, bool /*force*/) {}
    virtual void OnAnimDescChanged() {}
    // The controller's block of the actor's save state; writes and reads nothing by default.
    virtual bool SaveControllerState(scStream& /*stream*/) { return true; }
    virtual bool LoadControllerState(scStream& /*stream*/) { return true; }
    // The player's view and camera.
    virtual bool IsThirdPersonView() { return true; }
    virtual bool IsSpecialCamera() { return false; }
    virtual void SetSpecialCamera(bool /*on*/) {}
    virtual void ResetScreenAim() {}
    // The screen aim's origin and direction (unit length); false without one.
    virtual bool GetScreenAim(VECTOR3& /*origin*/, VECTOR3& /*direction*/) { return false; }
    // Where the object the player's aim has caught lies (`GetAimedActorPos`) and whether auto-aim
    // caught it; false when the aim has caught nothing.
    virtual bool GetAimedObjectPos(VECTOR3& /*position*/, bool& /*auto_aim*/) { return false; }
    // The object the aim has locked on; null when none.
    virtual BaseObject* GetLockedActor() { return nullptr; }
    virtual float GetCameraPitch() { return 0.0f; }
    virtual void SetCameraPitch(float /*pitch*/) {}
    virtual void SetCameraRoll(float /*roll*/) {}
    virtual void SetCameraRotation(const VECTOR3& /*rotation*/) {}
    // Limits in radians; the y limits are taken about the yaw given first.
    virtual void SetCameraLimitsX(float /*a*/, float /*b*/) {}
    virtual void SetCameraLimitsY(float /*yaw*/, float /*a*/, float /*b*/) {}
    virtual void ResetCameraLimits() {}
    // The limits follow a carrier's yaw and pitch (riding on another object).
    virtual void UpdateCameraLimits(float /*yaw*/, float /*pitch*/) {}
    // The killer view of a dead player: leaving it, and whether the camera turned to a killer.
    virtual void StopKillerPosition() {}
    virtual bool IsTurnedToKiller() { return false; }

    // ---- What the HUD reads of a player controller (a controller without them: none)
    // The HUD's feedback sounds: 0 night vision on, 1 night vision off.
    virtual void PlayHudSound(uint32_t /*index*/) {}
    // Whether the locked actor's distance readout shows.
    virtual bool IsLockedActorInfoVisible() { return false; }
    // The player's input velocity in the horizontal plane; zero without input.
    virtual VECTOR3 GetHudInputVelocity() { return VECTOR3(0.0f, 0.0f, 0.0f); }
    // The screen aim's last update axis and its final screen position; false without a screen aim.
    virtual bool GetHudScreenAim(VECTOR2& /*axis*/, VECTOR2& /*position*/) { return false; }

    // ---- Animals: their push spheres and damage spheres (a controller without physics or a close
    // fight ignores them)
    // A push given to the physics character (its capsule moves by it over the next steps).
    virtual void AddPhysicalCharacterImpulse(const VECTOR3& /*impulse*/) {}
    // An animal's damage sphere struck an actor: the close fight notes that it dealt damage.
    virtual void CloseFight_WasDamage() {}
    // The bounding capsule's size (an animal's template sets it).
    virtual void SetCapsuleSize(float /*width*/, float /*height*/, float /*depth*/) {}

private:
    inline static Factory s_factory = nullptr;
};
