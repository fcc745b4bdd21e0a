// User commands: the action states a remote player's command gives, and the controller's remote
// path (masks, missing sets, key types, the peer's look values) against its local one.
#include <gtest/gtest.h>

#include "input/BaseController.h"
#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "input/NetworkInput.h"
#include "input/UserCommand.h"
#include "objects/ControllableObject.h"
#include "platform/InputInterface.h"
#include "support/InputRig.h"
#include "support/LevelFixture.h"

namespace {

// Fills a command so that each answer can be told from a default. The movement fields have
// opposite signs and sizes above 1, to show that only the sign counts, and fire, crouch and reload
// are set although the action states must not report them. ActionStatesByExactName reads it
// through GetActionState, and ClearKeepsTheSequence uses it as a command with something to clear.
UserCommand Sample()
{
    UserCommand command;
    command.move = -3;
    command.strafe = 7;
    command.look_horizontal = 250;
    command.look_vertical = -40;
    command.jump = 1;
    command.sprint = 1;
    command.close_fight = 1;
    command.interact = 1;
    command.fire = 1;
    command.crouch = 1;
    command.reload = 1;
    return command;
}

struct ActionCase {
    const char* action;
    float expected;
};

TEST(UserCommand, ActionStatesByExactName)
{
    const UserCommand command = Sample();
    // A move of -3 answers Backward with 1 and Forward with 0, and a strafe of 7 answers
    // StrafeRight with 1, so size is dropped there. The look values pass through as they are. The
    // one close_fight field answers both CloseFight names, while interact answers Interact but not
    // ReloadInteract.
    const ActionCase cases[] = {
        {"Forward", 0.0f},       {"Backward", 1.0f},      {"StrafeRight", 1.0f},    {"StrafeLeft", 0.0f},
        {"LookHorizontal", 250.0f}, {"LookVertical", -40.0f}, {"Jump", 1.0f},     {"Sprint", 1.0f},
        {"ActionKey", 0.0f},     {"CloseFight", 1.0f},    {"CloseFight2", 1.0f},    {"ReloadInteract", 0.0f},
        {"LastStandKill", 0.0f}, {"Interact", 1.0f},
        // Weapon use, reloading, weapon change and crouching travel as game commands.
        {"Fire", 0.0f},          {"Fire2", 0.0f},         {"Crouch", 0.0f},         {"Reload", 0.0f},
        {"ChangeNext", 0.0f},    {"ChangePrev", 0.0f},    {"SwitchAuto", 0.0f},
        // Names compare with case.
        {"backward", 0.0f},      {"JUMP", 0.0f},          {"", 0.0f},
    };
    for (const ActionCase& c : cases)
        EXPECT_EQ(UserCommand::GetActionState(c.action, command), c.expected) << c.action;
    EXPECT_EQ(UserCommand::GetActionState(nullptr, command), 0.0f);
}

// The values come from another machine and can be any 32-bit integer, so they are limited to -1000
// to 1000 when read.
TEST(UserCommand, APeersLookValuesStayWithinTheLocalAxisRange)
{
    struct LookCase {
        int32_t value;
        float expected;
    };
    // The cases sit on both sides of the upper limit and at the ends of the type. INT32_MIN
    // matters by itself: its negation does not fit in 32 bits, so a limit built on the absolute
    // value would go wrong there.
    const LookCase cases[] = {{999, 999.0f},      {1000, 1000.0f},   {1001, 1000.0f},  {70000, 1000.0f},
                              {INT32_MAX, 1000.0f}, {-1001, -1000.0f}, {INT32_MIN, -1000.0f}};
    for (const LookCase& c : cases) {
        UserCommand command;
        command.look_horizontal = c.value;
        command.look_vertical = c.value;
        EXPECT_EQ(UserCommand::GetActionState("LookHorizontal", command), c.expected) << c.value;
        EXPECT_EQ(UserCommand::GetActionState("LookVertical", command), c.expected) << c.value;
    }
}

TEST(UserCommand, ClearKeepsTheSequence)
{
    UserCommand command = Sample();
    command.sequence = 77;
    command.yaw = 1.0f;
    command.position = {1.0f, 2.0f, 3.0f};
    command.Clear();
    // The sequence survives because it numbers the command and is not input, while the movement,
    // buttons, yaw and position go back to zero.
    EXPECT_EQ(command.sequence, 77);
    EXPECT_EQ(command.move, 0);
    EXPECT_EQ(command.jump, 0);
    EXPECT_EQ(command.yaw, 0.0f);
    EXPECT_EQ(command.position.x, 0.0f);
}

// A host whose gallery switch a test can flip between two reads, so that the same controller and
// keys can be compared in both modes.
class RemoteHost : public tvk::GuiHost {
public:
    explicit RemoteHost(InputInterface* in) : input(in) { GuiHost::Install(this); }
    ~RemoteHost() override { GuiHost::Install(nullptr); }
    InputInterface* GetInputInterface() override { return input; }
    bool IsShootingGallery() override { return gallery; }
    InputInterface* input;
    bool gallery = false;
};

// A remote player's actor on the server, with its client's newest command.
class RemotePath : public ::testing::Test {
protected:
    // The set is created before the controller loads it, and the object is marked remote before
    // the controller is tied to it. The lookup is installed last, once both pointers it reads are
    // set.
    RemotePath()
        : rig(R"(#actor
{
    Forward = W, KeyPress
    Fire = Mouse1, KeyButton
    LookHorizontal = MouseHorizontal, AxisRel
}
)"),
          host(rig.input.get())
    {
        csKeyBindings::Create("config/key_binding.txt", "actor");
        object.SetInputType(INPUT_REMOTE_PLAYER);
        controller.Initialize(&object);
        controller.LoadBindings("config/key_binding.txt", "actor");
        s_remote = &object;
        // The pointer leads to the fixture's own command, so a test changes the command in place
        // and the next read sees it without a new install.
        s_command = &command;
        tvk::NetworkInput::Install(&Lookup);
    }
    // The destructor body runs before the members are destroyed, so the lookup is gone before the
    // object and the command it points to.
    ~RemotePath() override { tvk::NetworkInput::Install(nullptr); }

    // Install takes a plain function, which cannot carry the fixture, so the object and command
    // are reached through statics. Objects are told apart by address, and any but the remote one
    // gets null.
    static const UserCommand* Lookup(const ControllableObject* object) { return object == s_remote ? s_command : nullptr; }
    inline static const ControllableObject* s_remote = nullptr;
    inline static const UserCommand* s_command = nullptr;

    // Members are built in this order and destroyed in reverse: the host needs the rig's input
    // interface, and the object and controller go before the host.
    tvk::test::ObjectStatics statics;
    tvk::test::InputRig rig;
    RemoteHost host;
    ControllableObject object;
    csBaseController controller;
    UserCommand command;
};

TEST_F(RemotePath, TheCommandAnswersInsteadOfTheKeysWhateverTheKeyType)
{
    command.move = 1;
    // Far outside the range, so the -1000 below shows that the limit also holds on the way through
    // the controller.
    command.look_horizontal = -5000000;
    rig.Button(SDL_BUTTON_LEFT, true);
    rig.Poll();
    EXPECT_EQ(controller.GetActionState("Forward", KeyTypeFromBinding), 1.0f);
    EXPECT_EQ(controller.GetActionState("Forward", AxisAbs), 1.0f) << "the key type is not used";
    EXPECT_EQ(controller.GetActionState("LookHorizontal", KeyTypeFromBinding), -1000.0f);
    EXPECT_EQ(controller.GetActionState("Fire", KeyTypeFromBinding), 0.0f) << "a held local button does not fire";
    EXPECT_EQ(controller.GetActionState("Unbound", KeyTypeFromBinding), 0.0f);
    // Key indices come from the binding set even for a remote object; only action states are taken
    // from the command.
    EXPECT_EQ(controller.GetKeyIndex("Fire"), InputInterface::GetKeyIndex("Mouse1"));
}

TEST_F(RemotePath, AMaskedControllerOrAMissingSetReadsZeroAlsoRemotely)
{
    command.move = 1;
    controller.SetMaskInput(true);
    EXPECT_EQ(controller.GetActionState("Forward", KeyTypeFromBinding), 0.0f);
    EXPECT_EQ(controller.GetKeyIndex("Forward"), InputInterface::GetKeyIndex("W")) << "key indices ignore the mask";
    controller.SetMaskInput(false);
    // This controller shares the remote object, whose command still says forward, but has loaded
    // no set. The result is 0 because a missing set ends the read before the command is looked up.
    csBaseController setless;
    setless.Initialize(&object);
    EXPECT_EQ(setless.GetActionState("Forward", KeyTypeFromBinding), 0.0f) << "the set is checked before the command";
}

TEST_F(RemotePath, ObjectsWithoutACommandReadTheLocalKeys)
{
    ControllableObject local;
    local.SetInputType(INPUT_LOCAL_PLAYER);
    csBaseController own;
    own.Initialize(&local);
    own.LoadBindings("config/key_binding.txt", "actor");
    rig.Key(SDL_SCANCODE_W, true);
    rig.Poll();
    // The command says backward, which would read Forward as 0, so the 1 below can only come from
    // the held W key.
    command.move = -1;
    EXPECT_EQ(own.GetActionState("Forward", KeyTypeFromBinding), 1.0f);
    // Without a lookup even the remote object's controller falls back to the keys, and reads the
    // same held W.
    tvk::NetworkInput::Install(nullptr);
    EXPECT_EQ(controller.GetActionState("Forward", KeyTypeFromBinding), 1.0f) << "no lookup: the local path";
}

TEST(BaseControllerSchemas, AShootingGalleryShiftsOnlyTheActionStatesSchema)
{
    std::string files[6];
    tvk::test::InputRig rig("#s\n{\n    Fire = A, KeyPress\n}\n");
    // A different key per set makes the held key tell which set was read.
    for (int i = 0; i < 6; ++i) {
        // Set i binds "Fire" to the i-th key of "A".."F" (the key names 'A' + i).
        const std::string key(1, char('A' + i));
        files[i] = "config/set" + std::to_string(i) + ".txt";
        rig.roots.data().write(files[i], "#s\n{\n    Fire = " + key + ", KeyPress\n}\n");
        ASSERT_NE(csKeyBindings::Create(files[i].c_str(), "s"), nullptr);
    }
    RemoteHost host(rig.input.get());
    csBaseController controller;
    for (const std::string& file : files) controller.LoadBindings(file.c_str(), "s");
    // In a gallery action states read the active schema plus 3, so 1 becomes index 4, the set with
    // E. The stored schema does not change, which is why the key index still names B from index 1.
    controller.SetActiveSchema(1);
    host.gallery = true;
    rig.Key(SDL_SCANCODE_E, true);
    rig.Poll();
    EXPECT_EQ(controller.GetActionState("Fire", KeyTypeFromBinding), 1.0f) << "schema 1 + 3 reads the fifth set (E)";
    EXPECT_EQ(controller.GetKeyIndex("Fire"), InputInterface::GetKeyIndex("B")) << "key indices read the second set";
    EXPECT_EQ(controller.GetActionKeyType("Fire"), KeyPress);
    // E is still held, but the read is back at index 1, whose key B is up.
    host.gallery = false;
    EXPECT_EQ(controller.GetActionState("Fire", KeyTypeFromBinding), 0.0f) << "without the gallery: the second set (B)";
}

TEST(BaseControllerSchemas, SouthPawReachesTheInputInterfaceAndNoLightGunExists)
{
    tvk::test::InputRig rig;
    RemoteHost host(rig.input.get());
    csBaseController controller;
    // The setting is not kept in the controller alone: it is passed to the shared input interface,
    // so both directions are checked there.
    controller.SetSouthPaw(true);
    EXPECT_TRUE(rig.input->IsSouthPaw());
    controller.SetSouthPaw(false);
    EXPECT_FALSE(rig.input->IsSouthPaw());
    EXPECT_FALSE(controller.GetIsGun());
}

}  // namespace
