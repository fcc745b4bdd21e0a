// PlayerActions.h: the actions the player controller's frame asks for, as ids.
//
// The frame asks for some twenty-five actions (the screen aim's two among them); by id, an input can answer each from a table made once
// instead of looking its name up for every query. The names are the key bindings' action names.
#pragma once

#include <cstdint>

namespace tvk {

enum class PlayerAction : uint8_t {
    Forward,
    Backward,
    StrafeLeft,
    StrafeRight,
    Sprint,
    ActionKey,
    Interact,
    Jump,
    Crouch,
    Crouch2,
    CrouchOnly,
    StandOnly,
    LeanLeft,
    LeanRight,
    LookHorizontal,
    LookVertical,
    MoveForwardBackward,
    StrafeRightLeft,
    NightVision,
    FlashLight,
    Autoframe,
    HoldBreath,
    Turn180,
    HunterSense,
    SALookHorizontal,
    SALookVertical,
    Count
};

inline constexpr int32_t kPlayerActionCount = int32_t(PlayerAction::Count);

inline constexpr const char* kPlayerActionNames[kPlayerActionCount] = {
    "Forward",  "Backward",   "StrafeLeft", "StrafeRight", "Sprint",         "ActionKey",
    "Interact", "Jump",       "Crouch",     "Crouch2",     "CrouchOnly",     "StandOnly",
    "LeanLeft", "LeanRight",  "LookHorizontal", "LookVertical", "MoveForwardBackward", "StrafeRightLeft",
    "NightVision", "FlashLight", "Autoframe", "HoldBreath", "Turn180",     "HunterSense",
    "SALookHorizontal", "SALookVertical"};

inline const char* PlayerActionName(PlayerAction action) { return kPlayerActionNames[int32_t(action)]; }

}  // namespace tvk
