/*
 * Answers a controller's question about a named action from the fields of one received command.
 * GetActionState compares the name with a fixed list, reduces movement to 0 or 1, limits look
 * values and passes button bytes through as floats.
 */
#include "input/UserCommand.h"

#include <algorithm>
#include <cstring>

void UserCommand::Clear()
{
    // Saved first because the assignment below resets the whole object, including the sequence.
    const uint16_t kept = sequence;
    *this = UserCommand();
    sequence = kept;
}

namespace {

float Look(int32_t value)
{
    // For example, 2500 reads as 1000 and -300 stays -300.
    return std::clamp(float(value), -UserCommand::kLookLimit, UserCommand::kLookLimit);
}

float Flag(bool on) { return on ? 1.0f : 0.0f; }

}  // namespace

float UserCommand::GetActionState(const char* action, const UserCommand& command)
{
    if (!action) return 0.0f;
    const auto is = [action](const char* name) { return std::strcmp(action, name) == 0; };
    // Only the sign counts: move = -3 gives Forward 0 and Backward 1.
    if (is("Forward")) return Flag(command.move > 0);
    if (is("Backward")) return Flag(command.move < 0);
    if (is("StrafeRight")) return Flag(command.strafe > 0);
    if (is("StrafeLeft")) return Flag(command.strafe < 0);
    if (is("LookHorizontal")) return Look(command.look_horizontal);
    if (is("LookVertical")) return Look(command.look_vertical);
    if (is("Jump")) return float(command.jump);
    if (is("Sprint")) return float(command.sprint);
    if (is("ActionKey")) return float(command.action_key);
    if (is("CloseFight") || is("CloseFight2")) return float(command.close_fight);
    if (is("ReloadInteract")) return float(command.reload_interact);
    if (is("LastStandKill")) return float(command.last_stand_kill);
    if (is("Interact")) return float(command.interact);
    return 0.0f;
}
