// Fuzz target: a peer's user command read through a remote player's controller. The input is the
// command's fields in order, little-endian (move, strafe, both look values as int32, the fourteen
// button bytes, position, yaw and pitch as floats, the sequence as uint16), then optionally an
// action name; without one every bound action is read. Every answer must be a movement or button
// state or a look value within the local axis range.
#include <cmath>
#include <cstring>
#include <string>

#include "base/ByteOrder.h"
#include "input/BaseController.h"
#include "input/KeyBindings.h"
#include "input/NetworkInput.h"
#include "input/UserCommand.h"
#include "objects/ControllableObject.h"
#include "support/TestSupport.h"

namespace {

constexpr size_t kCommandBytes = 52;
constexpr const char* kActions[] = {"Forward", "Backward", "StrafeLeft", "StrafeRight", "LookHorizontal",
                                    "LookVertical", "Jump", "Crouch", "Sprint", "ActionKey", "Fire", "Fire2",
                                    "CloseFight", "CloseFight2", "Reload", "ChangeNext", "ChangePrev",
                                    "SwitchAuto", "ReloadInteract", "LastStandKill", "Interact"};

UserCommand Decode(const uint8_t* p)
{
    UserCommand command;
    command.move = int32_t(tvk::LoadLE32(p));
    command.strafe = int32_t(tvk::LoadLE32(p + 4));
    command.look_horizontal = int32_t(tvk::LoadLE32(p + 8));
    command.look_vertical = int32_t(tvk::LoadLE32(p + 12));
    uint8_t* buttons[] = {&command.jump, &command.crouch, &command.sprint, &command.action_key, &command.fire,
                          &command.fire2, &command.close_fight, &command.reload, &command.change_next,
                          &command.change_prev, &command.switch_auto, &command.reload_interact,
                          &command.last_stand_kill, &command.interact};
    for (size_t i = 0; i < std::size(buttons); ++i) *buttons[i] = p[16 + i];
    command.position = {tvk::LoadLEFloat(p + 30), tvk::LoadLEFloat(p + 34), tvk::LoadLEFloat(p + 38)};
    command.yaw = tvk::LoadLEFloat(p + 42);
    command.pitch = tvk::LoadLEFloat(p + 46);
    command.sequence = tvk::LoadLE16(p + 50);
    return command;
}

const UserCommand* g_command = nullptr;
const UserCommand* Lookup(const ControllableObject*) { return g_command; }

void Check(float state)
{
    if (!std::isfinite(state) || std::fabs(state) > UserCommand::kLookLimit) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kCommandBytes) return 0;
    static bool bound = false;
    if (!bound) {
        tvk::test::FuzzRunFolder("user_command");
        std::string bindings = "#actor\n{\n";
        for (const char* action : kActions) bindings += std::string("    ") + action + " = Space, KeyPress\n";
        bindings += "}\n";
        tvk::test::WriteFuzzInput("user_command", "config/remote.txt", reinterpret_cast<const uint8_t*>(bindings.data()),
                                  bindings.size());
        bound = true;
    }
    const UserCommand command = Decode(data);
    g_command = &command;
    tvk::NetworkInput::Install(&Lookup);
    ControllableObject remote;
    remote.SetInputType(INPUT_REMOTE_PLAYER);
    csBaseController controller;
    controller.Initialize(&remote);
    csKeyBindings::DestroyAll();
    // The user root is the run folder: the bindings are read from there.
    csKeyBindings::Create("config/remote.txt", "actor");
    controller.LoadBindings("config/remote.txt", "actor");
    // Without the set nothing would reach the command.
    if (!controller.GetBindings(0)) __builtin_trap();
    if (size > kCommandBytes) {
        const std::string action(reinterpret_cast<const char*>(data + kCommandBytes), size - kCommandBytes);
        Check(controller.GetActionState(action.c_str(), KeyTypeFromBinding));
    } else {
        for (const char* action : kActions) Check(controller.GetActionState(action, KeyTypeFromBinding));
    }
    tvk::NetworkInput::Install(nullptr);
    g_command = nullptr;
    csKeyBindings::DestroyAll();
    return 0;
}
