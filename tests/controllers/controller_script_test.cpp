// The script class "csControllerActor": every argument error's text, the guard of an actor under
// an enabled bot, state requests by name, special clips, crouched spawns and reloads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "controllers/ArmedFixture.h"
#include "controllers/ChangeStateTextSeeds.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// The path is used for the lookup by name from C++; the scripts below spell out the same path in
// their own text.
constexpr const char* kSpecialClip = "anims/ctl/special.ani";

// Gives each test one human actor whose controller the scripts reach as the global c. A test can
// thus drive the controller through Lua and check the result on the C++ side through the pointer.
class ControllerScriptTest : public ::testing::Test {
protected:
    ControllerScriptTest()
    {
        actor = fixture.AddHuman(1);
        controller = &ArmedFixture::Of(*actor);
        // The push leaves the controller on top of the Lua stack and lua_setglobal pops it into
        // the global, so the stack is level again before the first script runs.
        ScriptBinding<csControllerActor>::Push(state.L(), controller, false);
        lua_setglobal(state.L(), "c");
    }
    // The result is kept as text: a boolean comes back as true or false, a number as its digits,
    // and a call that returns nothing as an empty string.
    std::string Run(const char* code) { return state.Run(code).text; }

    // Members are destroyed in reverse order, so the script state declared further down goes
    // before this fixture and its actors. Moving it above would let the global c outlive the
    // controller it refers to.
    ArmedFixture fixture;
    InventoryDouble inventory;
    ScriptTestState state;
    // Neither pointer is owned here; both are set in the constructor from what the fixture hands
    // out.
    Actor* actor = nullptr;
    WalkingController* controller = nullptr;
};

TEST_F(ControllerScriptTest, EveryArgumentErrorRaisesItsText)
{
    // The types are strict, without Lua's usual conversions: '1' is no number, 1 is no bool, and
    // 1e12 is no int because it does not fit in one. The wording is part of what is tested,
    // including the one message of a different form for scGetSpecialAnimLength.
    const ScriptCase cases[] = {
        {"c:scSetPosition(1)", false, "scSetPosition: Wrong parameter, expected VECTOR3!"},
        {"c:scSetPosition(c)", false, "scSetPosition: Wrong parameter, expected VECTOR3!"},
        {"c:scSetDirection('x')", false, "scSetDirection: Wrong parameter, expected VECTOR3!"},
        {"c:scSetInputSpeedModifier('1')", false, "scSetInputSpeedModifier: Wrong parameter, expected float!"},
        {"c:scTurn()", false, "scTurn: Wrong parameter, expected float!"},
        {"c:scAimTo({})", false, "scAimTo: Wrong parameter, expected VECTOR3!"},
        {"c:scLookAt(nil)", false, "scLookAt: Wrong parameter, expected VECTOR3!"},
        {"c:scChangeState('walk')", false,
         "scChangeState: Wrong number of parameters, expected 2 parameters (string, bool)!"},
        {"c:scChangeState('walk', true, 1)", false,
         "scChangeState: Wrong number of parameters, expected 2 parameters (string, bool)!"},
        {"c:scChangeState(1, true)", false, "scChangeState: Wrong 1. parameter, expected string!"},
        {"c:scChangeState('walk', 1)", false, "scChangeState: Wrong 2. parameter, expected bool!"},
        {"c:scPlaySlave('reload')", false, "scPlaySlave: Wrong number of parameters, expected 2 parameters (string, bool)!"},
        {"c:scPlaySlave(true, true)", false, "scPlaySlave: Wrong 1. parameter, expected string!"},
        {"c:scPlaySlave('reload', 'no')", false, "scPlaySlave: Wrong 2. parameter, expected bool!"},
        {"c:scLoadSpecialAnim(1)", false, "scLoadSpecialAnim: Wrong parameter, expected string!"},
        {"c:scLoadTemporarySpecialAnim()", false, "scLoadTemporarySpecialAnim: Wrong parameter, expected string!"},
        {"c:scDestroyTemporarySpecialAnim(false)", false,
         "scDestroyTemporarySpecialAnim: Wrong parameter, expected string!"},
        {"c:scPlaySpecialAnim(1, 2, true)", false,
         "scPlaySpecialAnim: Wrong number of parameters, expected 4 parameters (int, int, bool, bool)!"},
        {"c:scPlaySpecialAnim('1', 2, true, true)", false, "scPlaySpecialAnim: Wrong 1. parameter, expected int!"},
        {"c:scPlaySpecialAnim(1, nil, true, true)", false, "scPlaySpecialAnim: Wrong 2. parameter, expected int!"},
        {"c:scPlaySpecialAnim(1, 2, 1, true)", false, "scPlaySpecialAnim: Wrong 3. parameter, expected bool!"},
        {"c:scPlaySpecialAnim(1, 2, true, 'x')", false, "scPlaySpecialAnim: Wrong 4. parameter, expected bool!"},
        {"c:scPlaySpecialAnimEx(1, 2, true, 1, 1)", false,
         "scPlaySpecialAnimEx: Wrong number of parameters, expected 6 parameters (int, int, bool, float, float, bool)!"},
        {"c:scPlaySpecialAnimEx(true, 2, true, 1, 1, true)", false,
         "scPlaySpecialAnimEx: Wrong 1. parameter, expected int!"},
        {"c:scPlaySpecialAnimEx(1, 1e12, true, 1, 1, true)", false,
         "scPlaySpecialAnimEx: Wrong 2. parameter, expected int!"},
        {"c:scPlaySpecialAnimEx(1, 2, 0, 1, 1, true)", false, "scPlaySpecialAnimEx: Wrong 3. parameter, expected bool!"},
        {"c:scPlaySpecialAnimEx(1, 2, true, '1', 1, true)", false,
         "scPlaySpecialAnimEx: Wrong 4. parameter, expected float!"},
        {"c:scPlaySpecialAnimEx(1, 2, true, 1, {}, true)", false,
         "scPlaySpecialAnimEx: Wrong 5. parameter, expected float!"},
        {"c:scPlaySpecialAnimEx(1, 2, true, 1, 1, 1)", false, "scPlaySpecialAnimEx: Wrong 6. parameter, expected bool!"},
        {"c:scGetSpecialAnimIndex(3)", false, "scGetSpecialAnimIndex: Wrong parameter, expected string!"},
        {"c:scSpawnInCrouch(1)", false, "scSpawnInCrouch: Wrong parameter, expected bool!"},
        {"c:scGetSpecialAnimLength('x')", false, "bad argument #1 to 'scGetSpecialAnimLength' (number expected)"},
        {"c:scSetPhysicalCharacterImpulseEnabled('yes')", false,
         "scSetPhysicalCharacterImpulseEnabled: Wrong parameter, expected bool!"},
    };
    ExpectScriptCases(state, cases);
    // This is the state of a freshly reset actor: 255 marks the three slots that may be empty, the
    // rest are 0. An argument error must be raised before the call has touched any slot.
    const uint8_t reset[AAS_COUNT] = {0, 255, 0, 0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(controller->GetAnimState(), reset, sizeof(reset)), 0) << "nothing changed";
}

TEST_F(ControllerScriptTest, StateRequestsByNameChangeTheSlotsTheNamesBelongTo)
{
    // The script does not say which slot it means: the name alone selects it, so crouch changes
    // the stage and leaves the movement as it was.
    EXPECT_EQ(Run("return c:scChangeState('crouch', false)"), "true");
    EXPECT_EQ(Run("return c:scIsCrouched()"), "true");
    EXPECT_EQ(Run("return c:scChangeState('upright', false)"), "true");
    // The upper-case request must find the same state as the lower-case name, so the lookup
    // ignores case.
    EXPECT_EQ(Run("return c:scChangeState('AIM', false)"), "true");
    EXPECT_EQ(controller->GetAnimState()[AAS_AIM_TYPE], AT_AIM);
    EXPECT_EQ(controller->GetMovementType(), MT_STAND) << "only the aim type changes";
    EXPECT_EQ(Run("return c:scChangeState('noaim', true)"), "true");

    // Names are separated by semicolons and each one sets its own slot, so a single request
    // changes movement and direction together. Asked for one by one they would pass through a
    // combination that may have no clip.
    EXPECT_EQ(Run("return c:scChangeState('walk;backward', false)"), "true");
    EXPECT_EQ(controller->GetMovementType(), MT_WALK);
    EXPECT_EQ(controller->GetMoveDirectionType(), MDT_BACKWARD);

    uint8_t before[AAS_COUNT];
    std::memcpy(before, controller->GetAnimState(), sizeof(before));
    // The text holds an unknown name and two empty ones. None of them may touch a slot, so the
    // seven bytes have to match the copy taken just before.
    Run("return c:scChangeState('nosuchstate;;', false)");
    EXPECT_EQ(std::memcmp(controller->GetAnimState(), before, sizeof(before)), 0) << "unknown names keep everything";

    // A request starts from a copy of the current state. After walk;backward, the name stand
    // changes the movement only, which leaves a standing actor with a backward direction, and the
    // request as a whole is refused.
    EXPECT_EQ(Run("return c:scChangeState('stand', false)"), "false")
        << "the request keeps the copy's direction, and no standing clip walks backwards";

    // Names are looked up cut to 199 characters: a name of 250 is its first 199.
    uint8_t state[AAS_COUNT] = {0, 255, 0, 0, 0, 255, 255};
    // walk sets the movement, the long name matches nothing, and run then overwrites walk. Ending
    // with run shows that a name longer than the cut is passed over up to its semicolon and that
    // reading goes on behind it.
    csControllerActor::ApplyStateNames(("walk;" + std::string(250, 'x') + ";run").c_str(), state);
    EXPECT_EQ(state[AAS_MOVEMENT_TYPE], MT_RUN);
    csControllerActor::ApplyStateNames((std::string(199, 'a') + "run").c_str(), state);
    EXPECT_EQ(state[AAS_MOVEMENT_TYPE], MT_RUN) << "the cut name is not a state";
    // One text sets several slots of the array handed in. ApplyStateNames is static and works on
    // the caller's bytes, so no clip has to exist for the combination.
    csControllerActor::ApplyStateNames("straferight90;leftthigh;rifle", state);
    EXPECT_EQ(state[AAS_MOVE_DIRECTION], MDT_STRAFERIGHT90);
    EXPECT_EQ(state[AAS_INJURY], 6);
}

TEST_F(ControllerScriptTest, AnActorUnderAnEnabledBotIsTheAIsExceptForTheExtendedSpecialClip)
{
    // Clips load in the background, so the loader is settled before and after the request; the
    // index is returned at once, but playing needs the clip itself.
    fixture.anim.settle();
    const std::string index = Run("return c:scLoadSpecialAnim('anims/ctl/special.ani')");
    fixture.anim.settle();
    // The index goes into later script text, so the test stops here if the load gave -1 or any
    // other value below the range of the special clips.
    ASSERT_GE(std::stoi(index), asAnimationMixer::kSpecialBase) << index;

    BotsDouble bots;
    // The guard needs both halves: an actor with a bot index and bots that are enabled. The loop
    // switches the second, and the end of the test takes away the first.
    actor->SetAIBotIndex(0);
    // In an order in which each succeeds when the script may drive the actor.
    const char* guarded[] = {
        "return c:scAimTo(VECTOR3:new(0, 1, 5))", "return c:scShoot()", "return c:scStopAim()",
        "return c:scLookAt(VECTOR3:new(0, 1, 5))", "return c:scStopLookAt()", "return c:scPlaySlave('reload', false)",
        "return c:scChangeState('walk', false)", "return c:scSetPosition(VECTOR3:new(1, 0, 1))",
        "return c:scSetDirection(VECTOR3:new(1, 0, 0))", "return c:scTurn(1)",
    };
    // The index is only known at run time, so it is pasted into the script text as a literal.
    const std::string play = "return c:scPlaySpecialAnim(1, " + index + ", true, false)";
    const std::string play_ex = "return c:scPlaySpecialAnimEx(1, " + index + ", true, 1, 0, false)";
    // The enabled pass comes first and must change nothing. In the second pass the same calls must
    // all succeed, which shows that the refusals came from the guard and not from bad arguments.
    for (bool enabled : {true, false}) {
        bots.enabled = enabled;
        const std::string expected = enabled ? "false" : "true";
        // Both passes start from the same place: stopped, at the origin and with an aiming state,
        // which scAimTo needs before it accepts a point.
        ASSERT_TRUE(controller->Stop());
        ASSERT_TRUE(controller->StartAim(AT_AIM));
        controller->SetPositionAndYaw(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, true, true);
        for (const char* code : guarded) {
            EXPECT_EQ(Run(code), expected) << code << (enabled ? " under an enabled bot" : " with the bot disabled");
        }
        // In the pass without the guard the list leaves the actor walking, so it is stopped again
        // before the special clips are tried.
        ASSERT_TRUE(controller->Stop());
        EXPECT_EQ(Run(play.c_str()), expected) << "enabled " << enabled;
        EXPECT_EQ(Run(play_ex.c_str()), "true") << "not guarded, enabled " << enabled;
    }
    // Bots are enabled again, so the missing index is now the only thing that lets the script
    // through.
    bots.enabled = true;
    actor->SetAIBotIndex(-1);
    EXPECT_EQ(Run("return c:scTurn(0.5)"), "true") << "without a bot the script drives the actor";
}

TEST_F(ControllerScriptTest, SpecialClipsByNameAndIndex)
{
    // Asking for a clip by name does not load it: before the load the answer is -1, the same value
    // a missing file gives below.
    EXPECT_EQ(Run("return c:scGetSpecialAnimIndex('anims/ctl/special.ani')"), "-1");
    EXPECT_EQ(Run("return c:scLoadSpecialAnim('anims/ctl/nothere.ani')"), "-1");
    const std::string index = Run("return c:scLoadSpecialAnim('anims/ctl/special.ani')");
    fixture.anim.settle();
    EXPECT_EQ(Run("return c:scGetSpecialAnimIndex('anims/ctl/special.ani')"), index);
    const float length = controller->scGetSpecialAnimLength(std::stoi(index));
    EXPECT_GT(length, 0.0f);
    // Looking the clip up by path and by index must give the same length, so both ways lead to one
    // entry.
    EXPECT_FLOAT_EQ(controller->GetSpecialAnimLength(kSpecialClip), length);
    // An index without a clip gives the length 0 and no error, and so does a number far too large
    // for an int. A string is an error, as the table of argument errors shows.
    EXPECT_EQ(Run("return c:scGetSpecialAnimLength(5)"), "0") << "outside the list";
    EXPECT_EQ(Run("return c:scGetSpecialAnimLength(1e15)"), "0");

    // The flag is switched on first, so that a refused clip can be seen to leave it alone and an
    // accepted one to clear it.
    controller->SetPinPosCollision(true);
    EXPECT_EQ(Run("return c:scPlaySpecialAnim(1, 65536 + 999, false, false)"), "false");
    EXPECT_TRUE(controller->GetPinPosCollision()) << "a refused clip changes nothing";
    EXPECT_EQ(Run(("return c:scPlaySpecialAnim(1, " + index + ", false, false)").c_str()), "true");
    EXPECT_FALSE(controller->GetPinPosCollision());
    EXPECT_TRUE(controller->IsPlayingSpecial());
    EXPECT_TRUE(controller->KnowsSpecialAnim(std::stoi(index)));
    // -1 is what the lookups return for a clip they do not find, so passing such a result straight
    // on must not count as a known clip.
    EXPECT_FALSE(controller->KnowsSpecialAnim(-1));

    // The temporary load reports success and not an index, so the clip is found through its path,
    // and the path is also what destroys it.
    EXPECT_EQ(Run("return c:scLoadTemporarySpecialAnim('anims/ctl/jump.ani')"), "true");
    fixture.anim.settle();
    EXPECT_NE(controller->GetSpecialIndex("anims/ctl/jump.ani"), -1);
    EXPECT_EQ(Run("return c:scDestroyTemporarySpecialAnim('anims/ctl/jump.ani')"), "true");
    // After the destroy the path must be unknown again, exactly as if the clip had never been
    // loaded.
    EXPECT_EQ(controller->GetSpecialIndex("anims/ctl/jump.ani"), -1);
}

TEST_F(ControllerScriptTest, ThePlayingSpecialClipIsKeptForTheActorsSaveAndPlaysAgainWhereItWas)
{
    const int32_t index = controller->LoadSpecialAnim("anims/ctl/death.ani");  // a third of a second
    fixture.anim.settle();
    ActorController::SpecialAnimState playing;
    EXPECT_FALSE(controller->GetPlayingSpecialAnim(playing)) << "the descriptor's own clip plays";
    // At half speed the third of a second lasts about two thirds, so the frame of 0.01 seconds
    // that follows leaves the clip well inside its run and the state can still be read.
    ASSERT_TRUE(controller->PlaySpecialAnimEx(asAnimationMixer::AM_SLAVE, index, true, 0.5f, 0.0f, 0.0f));
    ArmedFixture::Frame(*actor, 0.01f);
    ASSERT_TRUE(controller->GetPlayingSpecialAnim(playing));
    EXPECT_EQ(playing.index, index);
    EXPECT_FALSE(playing.instance_flag) << "a one-shot clip";
    EXPECT_FLOAT_EQ(playing.speed, 0.5f);
    // The time must have moved off zero, or the replay below could not be told from a clip started
    // at its beginning.
    EXPECT_GT(playing.time, 0.0f);
    EXPECT_EQ(playing.end_value, actor->GetAnimationMixer()->GetMasterRetTime());

    // The second controller never loads the clip itself, yet it can replay the index, so the list
    // of special clips is not kept per controller.
    Actor* other = fixture.AddHuman(2);
    WalkingController& replayed = ArmedFixture::Of(*other);
    ActorController::SpecialAnimState unknown = playing;
    // The state is otherwise valid and just its index is unknown, so the index alone must be
    // enough to make the replay do nothing.
    unknown.index = index + 50;
    replayed.ReplaySpecialAnim(unknown);
    EXPECT_NE(other->GetAnimationMixer()->GetPlayingAnimationIndex(), unknown.index) << "an unknown index plays nothing";
    // An arbitrary value replaces the one the first actor had. Reading 42 back shows that the
    // replay takes the end value from the state and does not work it out again from the clip.
    playing.end_value = 42.0f;
    replayed.ReplaySpecialAnim(playing);
    ActorController::SpecialAnimState again;
    ASSERT_TRUE(replayed.GetPlayingSpecialAnim(again));
    EXPECT_EQ(again.index, index);
    // No frame runs between the replay and this check, so the clip must stand at the stored time
    // at once.
    EXPECT_FLOAT_EQ(again.time, playing.time);
    EXPECT_FLOAT_EQ(again.speed, 0.5f);
    EXPECT_EQ(again.end_value, 42.0f);
}

TEST_F(ControllerScriptTest, AZeroOrNonFiniteVectorOrHeadingIsRefusedAndChangesNothing)
{
    // Yaw and position are noted before any script runs, since the refused calls are judged by
    // what they leave unchanged.
    const float yaw = controller->GetYaw();
    const VECTOR3 position = controller->GetPosition();
    // In Lua 0/0 gives NaN and 1/0 infinity. Both are numbers, so they pass the type checks and
    // have to be refused by value: the calls return false instead of raising an error.
    const char* cases[] = {
        "return c:scSetDirection(VECTOR3:new(0, 0, 0))",   "return c:scSetDirection(VECTOR3:new(0/0, 0, 1))",
        "return c:scTurn(1/0)",
        "return c:scTurn(0/0)",                            "return c:scSetPosition(VECTOR3:new(1/0, 0, 0))",
        "return c:scAimTo(VECTOR3:new(0/0, 1, 1))",        "return c:scSetInputSpeedModifier(0/0)",
    };
    for (const char* code : cases) EXPECT_EQ(Run(code), "false") << code;
    EXPECT_TRUE(std::isfinite(controller->GetYaw()));
    EXPECT_EQ(controller->GetYaw(), yaw);
    EXPECT_EQ(controller->GetPosition().x, position.x);
    EXPECT_EQ(controller->GetInputSpeedModifier(), 1.0f);

    // The vector has length 2, so a direction need not be normalised. Along x the heading is
    // atan2(2, 0), a quarter turn or about 1.5708.
    EXPECT_EQ(Run("return c:scSetDirection(VECTOR3:new(2, 0, 0))"), "true");
    EXPECT_NEAR(controller->GetYaw(), 1.5707963f, 1e-5f);
    EXPECT_EQ(Run("return c:scSetPosition(VECTOR3:new(3, 1, 4))"), "true");
    // Setting the position moves the fall reference with it, here to the new y of 1, so the jump
    // from the old height does not remain as a difference.
    EXPECT_EQ(controller->GetFallReferenceHeight(), 1.0f);
    EXPECT_EQ(Run("return c:scSetInputSpeedModifier(0.5)"), "true");
    EXPECT_EQ(controller->GetInputSpeedModifier(), 0.5f);

    // Headings too large to step a turn at a time come back wrapped.
    for (const char* code : {"return c:scTurn(4294967296)", "return c:scTurn(-1e30)", "return c:scTurn(7)"}) {
        // Stepping 4294967296 down by one turn at a time would take some 683 million steps. At
        // -1e30 a float's spacing is far wider than a turn, so the value would never change and
        // the loop would not end.
        EXPECT_EQ(Run(code), "true") << code;
        EXPECT_LE(std::fabs(controller->GetYaw()), 3.1415927f) << code;
    }
    // The last script of the loop was scTurn(7), and 7 less one full turn is about 0.717. The call
    // sets the heading and does not add to it, since nothing of the two earlier values is left in
    // the result.
    EXPECT_NEAR(controller->GetYaw(), 7.0f - 6.2831853f, 1e-5f);
}

TEST_F(ControllerScriptTest, ReloadsTakeTheirFlagAndSpawningCrouchedSetsTheSpawnStage)
{
    // The flag is optional and strict: leaving it out gives 0, true gives 1, and the string 'yes'
    // gives 0 where other calls would raise an error. The double records the calls in order.
    Run("c:scReload()");
    Run("c:scReload(true)");
    Run("c:scReload('yes')");
    EXPECT_EQ(inventory.weapon.calls, std::vector<std::string>({"Reload 0", "Reload 1", "Reload 0"}));

    actor->SetHidden(false);
    EXPECT_EQ(Run("return c:scSpawnInCrouch(true)"), "");
    // Two things are checked for each value: the stage kept for spawning and the stage the actor
    // is in now.
    EXPECT_EQ(controller->GetSpawnStage(), ST_CROUCH);
    EXPECT_TRUE(controller->IsCrouched()) << "the world is not initialised yet: the state is reset at once";
    Run("c:scSpawnInCrouch(false)");
    EXPECT_EQ(controller->GetSpawnStage(), ST_DEFAULT);
    EXPECT_FALSE(controller->IsCrouched());

    // Both calls run as one script, so getting the second one's answer shows that the first raised
    // no error.
    EXPECT_EQ(Run("c:scSetPhysicalCharacterImpulseEnabled(false) return c:scIsCrouched()"), "false");
    EXPECT_FALSE(controller->GetPhysicalCharacterImpulseEnabled());
}

TEST(ControllerScript, TheFuzzCorpusHoldsTheRequestTextsAndEachIsARequestTheControllerTakes)
{
    // The rows are matched to the seeds by position, so a seed added or moved there needs the same
    // change here. A direction of 255 means that the text named none: run alone sets the movement
    // and leaves the direction empty.
    const struct {
        const char* name;
        uint8_t movement, direction, stage, aim;
    } expected[] = {
        {"walk_backward.txt", MT_WALK, MDT_BACKWARD, ST_DEFAULT, AT_NOAIM},
        {"aim.txt", MT_STAND, 255, ST_DEFAULT, AT_AIM},
        {"crouch.txt", MT_STAND, 255, ST_CROUCH, AT_NOAIM},
        {"cover_lean.txt", MT_STAND, 255, ST_FIRST_COVER, AT_NOAIM},
        {"unknown_and_empty.txt", MT_RUN, 255, ST_DEFAULT, AT_NOAIM},
        {"long_name.txt", MT_WALK, MDT_FORWARD, ST_DEFAULT, AT_NOAIM},
    };
    ArmedFixture fixture;  // the stage and action-position names
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    const std::vector<NamedInput> seeds = ChangeStateTextSeeds();
    // The count is an ASSERT because the loop indexes expected with the seeds' index and would
    // read past its end if there were more seeds than rows.
    ASSERT_EQ(seeds.size(), std::size(expected));
    for (size_t i = 0; i < seeds.size(); ++i) {
        const NamedInput& seed = seeds[i];
        ASSERT_EQ(seed.name, expected[i].name);
        EXPECT_EQ(SyncSeedFile("controller_change_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        // The seed bytes carry no terminator that could be relied on; the string supplies one for
        // the functions that take a C string.
        const std::string text(seed.bytes.begin(), seed.bytes.end());
        // The array starts from the reset state for each seed, so a slot that the text does not
        // name has a known value to compare with.
        uint8_t state[AAS_COUNT] = {0, 255, 0, 0, 0, 255, 255};
        csControllerActor::ApplyStateNames(text.c_str(), state);
        EXPECT_EQ(state[AAS_MOVEMENT_TYPE], expected[i].movement) << seed.name;
        EXPECT_EQ(state[AAS_MOVE_DIRECTION], expected[i].direction) << seed.name;
        EXPECT_EQ(state[AAS_STAGE], expected[i].stage) << seed.name;
        EXPECT_EQ(state[AAS_AIM_TYPE], expected[i].aim) << seed.name;
        // The controller goes back to the reset state as well, because a request builds on the
        // current one and the previous seed would otherwise show through.
        c.ResetState(false);
        // The same text now goes through the whole request, which also needs a clip for the
        // combination; movement and stage must come out as the parsing alone gave them.
        c.scChangeState(text.c_str(), false);
        EXPECT_EQ(c.GetMovementType(), int32_t(expected[i].movement)) << seed.name;
        EXPECT_EQ(c.GetStage(), int32_t(expected[i].stage)) << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
