// PlayerGameplayModes.h: the gameplay modes a player controller owns (third-person combat, the rail
// modes), as the controller drives them each frame.
//
// The gameplay-mode folder above implements it and hands the controller one when it makes it;
// until then a player has none: no mode is active and the controller takes its no-mode paths.
// The controller owns what it is given. Main thread.
#pragma once

class BaseActor;
class Camera;

namespace tvk {

class PlayerGameplayModes {
public:
    virtual ~PlayerGameplayModes() = default;

    // The actor's animation descriptor changed: the modes rebuild what they keep of it.
    virtual void Initialize(BaseActor& actor) = 0;
    virtual void Reset() = 0;
    virtual void AdvanceTime(float dt) = 0;
    // Whether any mode runs now.
    virtual bool IsActive() = 0;
    // Third-person combat drives the actor itself while it is active.
    virtual bool IsThirdPersonCombatActive() = 0;
    // The rail mode or the rail mode for several players.
    virtual bool IsRailActive() = 0;
    // An active third-person combat or rail mode places the player's camera itself.
    virtual void UpdateCamera(Camera& /*camera*/) {}
};

}  // namespace tvk
