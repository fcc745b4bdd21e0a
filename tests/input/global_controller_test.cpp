// The global script controller: actions read across the key-binding cache with the schema's file
// filter, the per-frame action and axis events a level script hears, their end with a reset and
// with the owner script, and its life with the world.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/InputLinks.h"
#include "input/GlobalController.h"
#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "platform/InputInterface.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "support/InputRig.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

// Each kind of input appears once. Look and Back differ in the inverted sign, and Still is bound
// to the wheel, which no test turns. The order matters too: the expected logs list the actions in
// this order.
const char* const kActorBindings = R"(#actor
{
    Jump = Space, KeyPress
    Kick = K, KeyButton
    Look = MouseHorizontal, AxisRel
    Back = MouseVertical, InvAxisRel
    Still = MouseScroll, AxisAbs
}
)";

// Stands in for the GUI, through which the controller learns the active schema. It installs itself
// for its lifetime and holds the input by plain pointer, so it must go before the rig that owns
// the input.
class SchemaHost : public tvk::GuiHost {
public:
    explicit SchemaHost(InputInterface* in) : input(in) { GuiHost::Install(this); }
    ~SchemaHost() override { GuiHost::Install(nullptr); }
    InputInterface* GetInputInterface() override { return input; }
    // Only slot 0 follows the test's choice; other slots report schema 0.
    int32_t GetControlSchema(int32_t slot) override { return slot == 0 ? schema : 0; }
    InputInterface* input;
    int32_t schema = 0;
};

// A script that records every event it hears in the global "log".
const char* const kRecordingScript = R"(
log = {}
Controller = {}
function Controller:OnAction(action, event) log[#log + 1] = action .. ":" .. event end
)";

// Members are destroyed in reverse order, after the destructor body. The controller therefore goes
// first, while the script runtime that publishes it and the input it reads are still alive.
class GlobalControllerTest : public ::testing::Test {
protected:
    GlobalControllerTest() : rig(kActorBindings), host(rig.input.get())
    {
        // Jump is bound to another key here than in the first file, so the key that works tells
        // which file is active. Fly sits in a section of its own, outside the schema's choice.
        rig.roots.data().write("config/key_binding2.txt", "#actor\n{\n    Jump = J, KeyPress\n}\n");
        rig.roots.data().write("config/key_binding_debug.txt", "#debug\n{\n    Fly = F, KeyButton\n}\n");
        csKeyBindings::Create("config/key_binding.txt", "actor");
        csKeyBindings::Create("config/key_binding2.txt", "actor");
        csKeyBindings::Create("config/key_binding_debug.txt", "debug");
        csController::CreateInstance();
        controller = csController::GetInstance();
    }
    ~GlobalControllerTest() override { csController::DestroyInstance(); }

    luaScript* RecordingScript(void* owner)
    {
        luaScript* script = runtime.MakeScript(owner);
        // Zero means that the chunk ran. EXPECT is used because ASSERT cannot return from a
        // function with a result.
        EXPECT_EQ(script->runString(kRecordingScript), 0);
        return script;
    }
    // Reads the log inside the given script, in the order the events came. No events give an empty
    // text.
    std::string Log(luaScript* script) { return runtime.Eval(script, "return table.concat(log, ',')"); }
    // One frame: the input poll, then the controller's step.
    void Frame()
    {
        // The poll must come first, since the controller works on the input state that it leaves
        // behind.
        rig.Poll();
        controller->AdvanceTime(0.05f);
    }

    tvk::test::ScriptRuntime runtime;
    tvk::test::InputRig rig;
    SchemaHost host;
    csController* controller = nullptr;
    // Only the addresses of these two matter: they give the scripts distinct owners.
    int owner_a = 0;
    int owner_b = 0;
};

TEST_F(GlobalControllerTest, ItIsPublishedAsGlobalControllerUntilItGoes)
{
    EXPECT_EQ(runtime.Eval("return type(globalController), globalController.PS3_VEX_DART, globalController.XBOX_SP"),
              "userdata,2,1");
    // The fixture's destructor calls this once more, so destroying must also work when there is no
    // instance.
    csController::DestroyInstance();
    EXPECT_EQ(runtime.Eval("return globalController"), "nil");
}

TEST_F(GlobalControllerTest, ActionStatesFollowTheActiveSchemasFile)
{
    struct Case {
        int32_t schema;
        SDL_Scancode key;
        const char* action;
        float expected;
    };
    // Schema 0 reads the first actor file and schema 1 the second. The lower-case "jump" shows
    // that names match without case, and an action that no set knows reads as 0.
    const Case cases[] = {
        {0, SDL_SCANCODE_SPACE, "Jump", 1.0f},  // key_binding.txt's actor set
        {0, SDL_SCANCODE_J, "Jump", 0.0f},      // key_binding2.txt's set is skipped
        {1, SDL_SCANCODE_J, "jump", 1.0f},      // schema 1: key_binding2.txt
        {1, SDL_SCANCODE_SPACE, "Jump", 0.0f},
        {1, SDL_SCANCODE_F, "Fly", 1.0f},       // other sections always count
        {0, SDL_SCANCODE_F, "Fly", 1.0f},
        {0, SDL_SCANCODE_F, "Nothing", 0.0f},
    };
    for (const Case& c : cases) {
        host.schema = c.schema;
        rig.Key(c.key, true);
        rig.Poll();
        EXPECT_EQ(csController::GetGlobalActionState(c.action), c.expected) << c.schema << " " << c.action;
        // Released and polled again so that a held key cannot leak into the next case.
        rig.Key(c.key, false);
        rig.Poll();
    }
}

TEST_F(GlobalControllerTest, AxesReadRawThroughTheScript)
{
    // The same motion on both axes gives opposite signs, because Back is bound as inverted.
    rig.Motion(50, 50);
    rig.Poll();
    EXPECT_NEAR(csController::GetGlobalActionState("Look"), 0.25f, 1e-6f) << "not scaled by 1000";
    EXPECT_NEAR(csController::GetGlobalActionState("Back"), -0.25f, 1e-6f);
    EXPECT_EQ(csController::GetGlobalActionState("Still"), 0.0f);
    EXPECT_EQ(runtime.Eval("return globalController:getActionState('Look')"), "0.25");
    // The number 5 is refused rather than converted to a name.
    EXPECT_EQ(runtime.Eval("return globalController:getActionState(5)"),
              "error: globalConroller:getActionState: Wrong parameter! Expected String!");
    host.schema = 2;
    EXPECT_EQ(runtime.Eval("return globalController:getActiveSchema()"), "2");
}

// Buttons report a change, so a key held for three frames gives one entry. Axes report their state
// in each frame, at rest as well, once axis events are on.
TEST_F(GlobalControllerTest, AHeldKeySendsOnPressedOnceAndAxesOnlyWithAxisEvents)
{
    luaScript* script = RecordingScript(&owner_a);
    // Enabling the events makes the calling script the owner, the one whose handler is called.
    ASSERT_EQ(script->runString("globalController:enableActionEvents()"), 0);
    EXPECT_EQ(controller->GetOwner(), script);
    rig.Key(SDL_SCANCODE_SPACE, true);
    // The mouse moves too, but with axis events still off this must leave nothing in the log.
    rig.Motion(80, 0);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Log(script), "Jump:OnPressed");

    ASSERT_EQ(script->runString("log = {} globalController:enableActionAxisEvents()"), 0);
    rig.Motion(80, 80);
    Frame();
    // Jump is missing because Space is still held from before. Back counts as pressed although its
    // action state would read negative.
    EXPECT_EQ(Log(script), "Look:Pressed,Back:Pressed,Still:Released") << "the inverse axis is not negated";
    for (int rest = 0; rest < 4; ++rest) Frame();  // the smoothing lets the motion die away
    ASSERT_EQ(script->runString("log = {}"), 0);
    Frame();
    Frame();
    // Two frames at rest give two rounds of the three axes.
    EXPECT_EQ(Log(script), "Look:Released,Back:Released,Still:Released,Look:Released,Back:Released,Still:Released");

    // This also silences the axis events enabled above: the next frame logs neither the new key
    // press nor a Released for the axes.
    ASSERT_EQ(script->runString("log = {} globalController:disableActionEvents()"), 0);
    rig.Key(SDL_SCANCODE_SPACE, false);
    rig.Key(SDL_SCANCODE_K, true);
    Frame();
    EXPECT_EQ(Log(script), "");
    EXPECT_EQ(controller->GetOwner(), script) << "the owner stays";
}

TEST_F(GlobalControllerTest, AFailingHandlerIsEndedAndTheWalkGoesOn)
{
    luaScript* script = RecordingScript(&owner_a);
    // Replaces the recording handler. Jump comes before Kick in the set, so the error strikes
    // first and Kick shows whether the walk continued.
    ASSERT_EQ(script->runString(R"(
function Controller:OnAction(action, event)
    if action == "Jump" then error("boom") end
    log[#log + 1] = action .. ":" .. event
end
globalController:enableActionEvents())"),
              0);
    rig.Key(SDL_SCANCODE_SPACE, true);
    rig.Key(SDL_SCANCODE_K, true);
    Frame();
    EXPECT_EQ(Log(script), "Kick:OnPressed");
}

TEST_F(GlobalControllerTest, AResetEndsTheEventsUntilAScriptEnablesThemAgain)
{
    luaScript* script = RecordingScript(&owner_a);
    ASSERT_EQ(script->runString("globalController:enableActionEvents() globalController:enableActionAxisEvents()"), 0);
    // Clears both switches and the owner together, so a script has to enable the events again to
    // be heard.
    controller->Reset();
    EXPECT_FALSE(controller->GetActionEvents());
    EXPECT_FALSE(controller->GetAxisEvents());
    EXPECT_EQ(controller->GetOwner(), nullptr);
    rig.Key(SDL_SCANCODE_K, true);
    Frame();
    EXPECT_EQ(Log(script), "");
    // Kick must be up before it can count as newly pressed; without this release the last press
    // would be no change.
    rig.Key(SDL_SCANCODE_K, false);
    Frame();
    ASSERT_EQ(script->runString("globalController:enableActionEvents()"), 0);
    rig.Key(SDL_SCANCODE_K, true);
    Frame();
    EXPECT_EQ(Log(script), "Kick:OnPressed");
}

TEST_F(GlobalControllerTest, ADestroyedOwnerIsNeverCalledAndTheNextScriptTakesOver)
{
    luaScript* first = RecordingScript(&owner_a);
    ASSERT_EQ(first->runString("globalController:enableActionEvents()"), 0);
    runtime.manager().destroyScript(first);
    EXPECT_EQ(controller->GetOwner(), nullptr) << "the owner is held by its liveness, not its address";
    rig.Key(SDL_SCANCODE_K, true);
    Frame();  // nothing to call (under ASan, a call would read the freed script)
    // The destroyed script takes only the ownership with it. The switch stays on, and the next
    // script to enable events becomes the owner.
    EXPECT_TRUE(controller->GetActionEvents());

    luaScript* second = RecordingScript(&owner_b);
    ASSERT_EQ(second->runString("globalController:enableActionEvents()"), 0);
    // The key is still down from the first half, so it is let go for a frame. That release adds
    // nothing to the log, as the single entry below shows.
    rig.Key(SDL_SCANCODE_K, false);
    Frame();
    rig.Key(SDL_SCANCODE_K, true);
    Frame();
    EXPECT_EQ(Log(second), "Kick:OnPressed");
}

TEST_F(GlobalControllerTest, AScriptWithoutAHandlerIsSkippedSilently)
{
    luaScript* script = runtime.MakeScript(&owner_a);
    ASSERT_EQ(script->runString("globalController:enableActionEvents()"), 0);
    rig.Key(SDL_SCANCODE_K, true);
    Frame();
    // Confirms that the script really has no Controller table, neither its own nor one made by the
    // event.
    EXPECT_EQ(runtime.Eval(script, "return Controller"), "nil");
}

// The world makes, resets, advances and destroys the controller through the game core's seam,
// and a level script hears a scripted key press as a player's.
class GlobalControllerWorld : public ::testing::Test {
protected:
    // The links must be in place before a world is built, as the world reaches the controller
    // through them. The variable is set just around the making of the rig, so that later rigs do
    // not replay the key script.
    GlobalControllerWorld()
    {
        tvk::InstallInputLinks();
        // The key goes down before poll 2 and up before poll 5.
        const std::string path = temp.write("press.txt", "2 down K\n5 up K\n").string();
        setenv("TVK_INPUT_SCRIPT", path.c_str(), 1);
        rig = std::make_unique<tvk::test::InputRig>(kActorBindings);
        unsetenv("TVK_INPUT_SCRIPT");
        host = std::make_unique<SchemaHost>(rig->input.get());
        csKeyBindings::Create("config/key_binding.txt", "actor");
    }
    ~GlobalControllerWorld() override
    {
        // The host points at the rig's input and so goes first; the links are removed last.
        host.reset();
        rig.reset();
        tvk::RemoveInputLinks();
    }

    tvk::test::TempDir temp;
    tvk::test::ObjectStatics statics;
    tvk::test::ScriptRuntime runtime;
    std::unique_ptr<tvk::test::InputRig> rig;
    std::unique_ptr<SchemaHost> host;
};

// Follows one press along the whole path: scripted key, poll, world step, controller, level
// script. The log must hold a single entry although the key stays down for several frames.
TEST_F(GlobalControllerWorld, AScriptedPressReachesTheLevelScriptOnce)
{
    auto world = std::make_unique<World>(true);
    ASSERT_NE(csController::GetInstance(), nullptr);
    auto* level = new tvk::test::TestObject();
    level->SetID(1);
    world->AddObjectToWorld(level, false);
    luaScript* script = runtime.MakeScript(level);
    ASSERT_EQ(script->runString(kRecordingScript), 0);
    // The events are enabled from Main, not directly, so this also needs the world to run the
    // script's main in its first step.
    ASSERT_EQ(script->runString("function Script:Main() globalController:enableActionEvents() end"), 0);
    world->Initialize(nullptr, 42);
    world->Pause(false);  // as the game starts the level
    // Eight polls cover both the press before poll 2 and the release before poll 5; the release
    // must add no entry.
    for (int frame = 0; frame < 8; ++frame) {
        rig->Poll();
        world->AdvanceTime();
        if (frame == 0) {
            EXPECT_TRUE(csController::GetInstance()->GetActionEvents()) << "the level script's main enabled them";
            EXPECT_EQ(csController::GetInstance()->GetOwner(), script);
        }
    }
    EXPECT_EQ(runtime.Eval(script, "return table.concat(log, ',')"), "Kick:OnPressed");

    // Resets the world but keeps it, and the controller survives with its events off. The reset of
    // the pointer two lines below destroys the world and the controller with it.
    world->Reset();
    EXPECT_FALSE(csController::GetInstance()->GetActionEvents()) << "a reset ends the events";
    world.reset();
    EXPECT_EQ(csController::GetInstance(), nullptr);
    EXPECT_EQ(runtime.Eval("return globalController"), "nil");
}

TEST_F(GlobalControllerWorld, OnlyFullWorldsHaveOne)
{
    {
        World light(false);
        EXPECT_EQ(csController::GetInstance(), nullptr);
    }
    World full(true);
    csController* controller = csController::GetInstance();
    ASSERT_NE(controller, nullptr);
    {
        // Built and destroyed while the full world lives: neither step may replace or remove the
        // shared controller.
        World light(false);
    }
    EXPECT_EQ(csController::GetInstance(), controller) << "a light world's end leaves the full world's";
}

}  // namespace
