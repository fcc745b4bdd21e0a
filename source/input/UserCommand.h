// UserCommand.h: one frame of a networked player's input (`UserCommand`), as the server receives
// it from a client, and the action states a controller reads from it.
//
// A client does not send key presses: it sends its movement and look axes, a fixed set of
// buttons, its actor's position and view angles and a sequence number. On the server a remote
// player's controller reads its actions from the newest such command instead of the keyboard
// (`GetActionState`; exact, case-sensitive action names). The generator that fills a command, its
// wire form and the queue that delivers it belong to the network sessions.
//
// Every field comes from a peer: the look values are clamped to the local axis range (±1000)
// when read as actions, so a peer cannot turn an actor further in one frame than a mouse could.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class UserCommand {
public:
    // The range of a look value read as an action: the local relative axes' range.
    static constexpr float kLookLimit = 1000.0f;

    int32_t move = 0;     // "Forward" minus "Backward"
    int32_t strafe = 0;   // "StrafeRight" minus "StrafeLeft"
    int32_t look_horizontal = 0;
    int32_t look_vertical = 0;
    uint8_t jump = 0;
    uint8_t crouch = 0;
    uint8_t sprint = 0;
    uint8_t action_key = 0;
    uint8_t fire = 0;
    uint8_t fire2 = 0;
    uint8_t close_fight = 0;
    uint8_t reload = 0;
    uint8_t change_next = 0;
    uint8_t change_prev = 0;
    uint8_t switch_auto = 0;
    uint8_t reload_interact = 0;
    uint8_t last_stand_kill = 0;
    uint8_t interact = 0;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;    // radians
    float pitch = 0.0f;  // radians
    uint16_t sequence = 0;

    virtual ~UserCommand() = default;
    // Every field but the sequence back to zero.
    virtual void Clear();

    // The state of the action as the command gives it: 1/0 for the movement directions, the look
    // values (clamped to ±kLookLimit), the sent buttons as they are; 0 for every other action
    // (weapon use, reloading, weapon change and crouching travel as game commands) and for null.
    static float GetActionState(const char* action, const UserCommand& command);
};
