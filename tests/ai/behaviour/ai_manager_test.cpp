// The AI manager: its start conditions, the bots it makes for driven characters, its step, its hit zones and its save block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "ai/behaviour/AIParameterFiles.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/navigation/NavigationProgress.h"
#include "ai/navigation/PathFinder.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// The demo data's AI file: noise-alert ramp 4 s up, 10 s down, 1 s segments.
std::vector<uint8_t> DemoAIFile() { return ReadWholeFile(SourceDir() / "data/scripts/ai.xml"); }

// A full world with (optionally) a local player, and a manager on the lattice.
class AIManagerTest : public ::testing::Test {
protected:
    // The AI keeps state in statics that outlive a manager, so it is reset before and after each
    // test. The members, the rig among them, are already built when this body runs.
    AIManagerTest() { AI::ResetStatics(); }
    ~AIManagerTest() override
    {
        // The manager lets go of its bots while their characters live, as the world's reset makes
        // it do before the world's objects go.
        rig.ai.Reset();
        // The player is a member of the fixture and not the world's to keep, so it is taken out
        // before the world goes.
        if (world) world->RemovePlayer(&player);
        world.reset();
        // Session type and reset flag are global. Tests here change them, and the next test in the
        // same program would inherit them.
        SessionManager::ResetSessionType();
        g_world_internal_reset = false;
        AI::ResetStatics();
    }

    // May be called again within a test to change whether there is a player. The old world, if
    // there is one, lets go of the player first.
    void MakeWorld(bool with_player)
    {
        if (world) world->RemovePlayer(&player);
        // Destroys the old world before the next one is built. Assigning the new one directly
        // would construct it while the old one was still alive.
        world.reset();
        world = std::make_unique<World>(true);
        player.SetInputType(INPUT_LOCAL_PLAYER);
        if (with_player) world->AddPlayer(&player);
    }

    // The manager running as a restored checkpoint leaves it.
    void Restore(bool skip)
    {
        // The block is made for this very manager, so its guard on bot count and graph matches. A
        // failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(LoadAIBlock(rig.ai, RunningBlock(rig.ai, skip)));
        ASSERT_TRUE(rig.ai.IsRunning());
    }

    // Members are destroyed in reverse order, so the rig goes first and the object statics last.
    // The player is declared before the world and therefore outlives it.
    ObjectStatics statics;
    FileRoots roots;
    ControllableObject player;
    std::unique_ptr<World> world;
    AIManagerRig rig;
};

TEST(AIHitZones, BonesMapToTheirZonesAndAnyOtherHitToSeven)
{
    struct Case {
        const char* bone;
        AIHitZone zone;
    };
    // Zones are looked up by the checksum of the exact bone name, so the lower-case spelling of
    // the head is a different bone and falls to the rest. Both forearm twists share one zone,
    // while upper arms, hands and legs are told apart by side.
    const Case cases[] = {
        {"Bip01 Head", AIHZ_HEAD},          {"Bip01 L ForeTwist", AIHZ_FOREARM}, {"Bip01 R ForeTwist", AIHZ_FOREARM},
        {"Bip01 Spine", AIHZ_CHEST},        {"Bip01 Spine1", AIHZ_CHEST},        {"Bip01 L UpperArm", AIHZ_LEFT_ARM},
        {"Bip01 L Hand", AIHZ_LEFT_ARM},    {"Bip01 R UpperArm", AIHZ_RIGHT_ARM}, {"Bip01 R Hand", AIHZ_RIGHT_ARM},
        {"Bip01 L Thigh", AIHZ_LEFT_LEG},   {"Bip01 L Calf", AIHZ_LEFT_LEG},     {"Bip01 L Foot", AIHZ_LEFT_LEG},
        {"Bip01 R Thigh", AIHZ_RIGHT_LEG},  {"Bip01 R Calf", AIHZ_RIGHT_LEG},    {"Bip01 R Foot", AIHZ_RIGHT_LEG},
        {"Bip01 Pelvis", AIHZ_OTHER},       {"bip01 head", AIHZ_OTHER},          {"", AIHZ_OTHER},
    };
    for (const Case& c : cases) EXPECT_EQ(AI::TranslateHitZone(CalcStringCRC32(c.bone)), c.zone) << c.bone;
    EXPECT_EQ(AI::TranslateHitZone(0), AIHZ_OTHER);
}

TEST(AIManager, TheManagerIsTheInstanceAndOwnsTheLevelsFacadeOnItsGraph)
{
    {
        // The inner scope ends the manager's life before the last two checks, which look for
        // instance pointers left behind by a destroyed manager.
        AIManagerRig rig;
        EXPECT_EQ(AI::GetInstance(), &rig.ai);
        EXPECT_EQ(AIPathFunctions::GetInstance(), &rig.ai.GetPathFunctions());
        EXPECT_EQ(rig.ai.GetPathGraph(), &rig.graph);
        ASSERT_NE(rig.ai.GetPathFinder(), nullptr);
        EXPECT_EQ(rig.ai.GetPathFunctions().GetBots(), &rig.ai) << "navigation sees the manager's bots";
        EXPECT_EQ(rig.ai.GetBotCount(), 0);
        EXPECT_FALSE(rig.ai.IsRunning());
        EXPECT_TRUE(rig.ai.IsSkippingOneFrame());
        EXPECT_STREQ(rig.ai.getObjTypeName(), "AI");
    }
    EXPECT_EQ(AI::GetInstance(), nullptr);
    EXPECT_EQ(AIPathFunctions::GetInstance(), nullptr);
}

TEST_F(AIManagerTest, WithoutAPlayerInitializeStopsEarlyButMarksThatItRan)
{
    // The file is in place from the start, so missing times are due to the start conditions and
    // not to a missing file.
    roots.data().write("scripts/ai.xml", DemoAIFile());
    MakeWorld(false);
    rig.ai.Initialize();
    // WasRunning tells that Initialize was called, not that the AI runs: here it is true while
    // IsRunning is false. It stays set until it is reset by hand.
    EXPECT_TRUE(AI::WasRunning());
    EXPECT_FALSE(rig.ai.IsRunning());
    EXPECT_FALSE(rig.ai.GetNoiseAlertTimes().time_up.has_value()) << "the AI file waits for a player";
    AI::ResetWasRunningFlag();
    EXPECT_FALSE(AI::WasRunning());

    // A network client runs no AI even with a player; a server runs without one.
    MakeWorld(true);
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    rig.ai.Initialize();
    EXPECT_FALSE(rig.ai.GetNoiseAlertTimes().time_up.has_value());
    // The player is taken out again, so the server case shows that the session type alone is
    // enough to have the file read. The same manager can be initialised repeatedly; the 4 comes
    // from the third call.
    world->RemovePlayer(&player);
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    rig.ai.Initialize();
    EXPECT_EQ(rig.ai.GetNoiseAlertTimes().time_up, 4.0f);
}

TEST_F(AIManagerTest, WithAPlayerTheAIFileGivesTheNoiseAlertRampButNoBotMeansNoRun)
{
    roots.data().write("scripts/ai.xml", DemoAIFile());
    MakeWorld(true);
    rig.ai.Initialize();
    const AINoiseAlertFileTimes& times = rig.ai.GetNoiseAlertTimes();
    EXPECT_EQ(times.time_up, 4.0f);
    EXPECT_EQ(times.time_down, 10.0f);
    EXPECT_EQ(times.time_segment, 1.0f);
    // The file was read and a player is there, but there are no driven characters, so no bot was
    // made and the AI does not start.
    EXPECT_FALSE(rig.ai.IsRunning());
    rig.ai.AfterInitialize();
    EXPECT_TRUE(rig.ai.IsSkippingOneFrame()) << "only a running AI drops its skip frame";
}

// Characters the AI does not drive, and driven ones without an AI template, have no bot.
TEST_F(AIManagerTest, CharactersWithoutABotGetBotIndexMinusOne)
{
    MakeWorld(true);
    struct Case {
        InputType input;
        uint32_t id;
    };
    const Case cases[] = {{INPUT_LOCAL_PLAYER, 11}, {INPUT_AI, 12}};
    std::vector<Actor*> actors;
    for (const Case& c : cases) {
        auto* actor = new Actor();
        actor->SetID(c.id);
        actor->setInputType(c.input);
        // A stale index, as if left from an earlier start. It shows that Initialize writes -1 and
        // does not merely leave a fresh actor's value alone.
        actor->SetAIBotIndex(5);
        world->AddObjectToWorld(actor, false);
        actors.push_back(actor);
    }
    // Makes sure that the driven actor fails for want of a template, which is the reason this case
    // is meant to cover.
    ASSERT_EQ(actors[1]->GetAIXMLTemplate(), -1);
    rig.ai.Initialize();
    for (const Actor* actor : actors) EXPECT_EQ(actor->GetAIBotIndex(), -1) << actor->GetID();
}

// A driven character with an AI template gets the next bot, with the template's calm, nervous and
// alerted moods, its field of view, and its collision flag cleared; others keep index -1.
TEST_F(AIManagerTest, DrivenCharactersWithATemplateGetBotsWithTheirTemplatesMoods)
{
    MakeWorld(true);
    const auto file = AIParameterDocument(R"(
        <main visual_cone="120"/>
        <behaviour_calm module="AnimalDeerCalm"/>
        <behaviour_nervous module="AnimalDeerNervous"/>
        <behaviour_alerted module="AnimalPack"/>)");
    // Returns the index by which the actors below refer to the template. It goes into a static
    // table, which the fixture resets between tests.
    const int32_t set = AI::GetXMLParameters()->AddTemplate(file.get(), "ai\\test.xml", 4);
    struct Case {
        InputType input;
        int32_t template_index;
        int32_t bot;  // the index it gets
    };
    // Bots are numbered without gaps in the order of the world's objects. The two actors in the
    // middle, one not driven and one without a template, use up no number, so the last actor gets
    // 1 and not 3.
    const Case cases[] = {{INPUT_AI, set, 0}, {INPUT_LOCAL_PLAYER, set, -1}, {INPUT_AI, -1, -1}, {INPUT_AI, set, 1}};
    std::vector<Actor*> actors;
    uint32_t id = 20;
    for (const Case& c : cases) {
        auto* actor = new Actor();
        actor->SetID(++id);
        actor->setInputType(c.input);
        actor->SetAIXMLTemplate(c.template_index);
        world->AddObjectToWorld(actor, false);
        actors.push_back(actor);
    }
    rig.ai.Initialize();
    EXPECT_TRUE(rig.ai.IsRunning());
    ASSERT_EQ(rig.ai.GetBotCount(), 2);
    for (size_t i = 0; i < actors.size(); ++i) {
        Actor* actor = actors[i];
        ASSERT_EQ(actor->GetAIBotIndex(), cases[i].bot) << i;
        // An actor without a bot keeps its collision, which shows that the flag is cleared for the
        // bots' characters and not for all.
        if (cases[i].bot < 0) {
            EXPECT_TRUE(actor->IsCollisionEnabled()) << i;
            continue;
        }
        AIBot* bot = rig.ai.GetBot(cases[i].bot);
        ASSERT_NE(bot, nullptr);
        EXPECT_EQ(bot->GetActor(), actor);
        EXPECT_EQ(bot->GetHLBehaviourAlert0(), AIHL_ANIMAL_DEER_CALM);
        EXPECT_EQ(bot->GetHLBehaviourAlert1(), AIHL_ANIMAL_DEER_NERVOUS);
        EXPECT_EQ(bot->GetHLBehaviourAlert2(), AIHL_ANIMAL_PACK);
        EXPECT_FALSE(actor->IsCollisionEnabled());
        EXPECT_FLOAT_EQ(actor->GetFieldOfView(), 120.0f);
        // The cosine is that of the whole angle from the template, cos 120 = -0.5. Half the angle
        // would give +0.5.
        EXPECT_NEAR(actor->GetCosFieldOfView(), -0.5f, 1e-5f);
    }
}

// The editor lists the action and cover points and the AI-driven characters the graph cannot
// place, and complains of a character that no spawner brings in.
TEST_F(AIManagerTest, TheEditorFindsWhatIsOffTheGraphAndCharactersWithoutASpawner)
{
    MakeWorld(false);
    const VECTOR3 on(2.0f, 0.0f, 2.0f), off(40.0f, 0.0f, 40.0f);
    struct Case {
        uint32_t type;
        VECTOR3 position;
        bool error;
    };
    // Hint points and spawners may lie off the graph without complaint; action points and covers
    // may not.
    const Case cases[] = {
        {OT_AI_ACTION_POINT, on, false}, {OT_AI_ACTION_POINT, off, true}, {OT_AI_COVER_STATIC, off, true},
        {OT_AI_HINT_POINT, off, false},  {OT_AI_SPAWNER, off, false},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        // Plain transform objects with a type id stand in for the real classes, so the check has
        // to go by the id. Counting starts at 101, which makes the first action point 101 and the
        // spawner 105, the numbers used for the links below.
        auto* object = new TransformObject();
        object->SetType(c.type);
        object->SetID(++id);
        object->SetPosition(c.position);
        world->AddObjectToWorld(object, false);
    }
    auto* driven = new Actor();
    driven->SetID(++id);
    driven->setInputType(INPUT_AI);
    driven->SetPosition(off);
    world->AddObjectToWorld(driven, false);
    auto* player_actor = new Actor();
    player_actor->SetID(++id);
    player_actor->setInputType(INPUT_LOCAL_PLAYER);
    player_actor->SetPosition(off);
    world->AddObjectToWorld(player_actor, false);

    // The three are the action point off the graph, the cover and the driven actor. The player's
    // character stands at the same place and is not counted.
    EXPECT_EQ(rig.ai.EditorCheckForErrors(), 3);
    EXPECT_TRUE(rig.ai.EditorIsError());
    for (const VECTOR3& error : *rig.ai.EditorGetEntitiesOutOfPathgraph()) EXPECT_EQ(error.x, off.x);
    rig.ai.EditorClearErrors();
    EXPECT_FALSE(rig.ai.EditorIsError());

    // The check answers with a complaint or with null when all is well. A link alone does not
    // satisfy it: the linked object has to be a spawner, as the next two links show.
    EXPECT_STREQ(AI::EditorCheckBaseActor(driven), "AI Actor/animal without spawner!");
    driven->LinkObject(101, 1);  // the action point
    EXPECT_STREQ(AI::EditorCheckBaseActor(driven), "AI Actor/animal without spawner!");
    driven->LinkObject(105, -1);  // the spawner, whatever the link's direction
    EXPECT_EQ(AI::EditorCheckBaseActor(driven), nullptr);
}

TEST_F(AIManagerTest, TheAIFileIsReadOnlyAsItsRootAndElementSayAndNotOnAnInternalReset)
{
    struct Case {
        const char* text;
        // An empty optional means that the file gave no usable value for this time, which is not
        // the same as a 0.
        std::optional<float> up, down, segment;
    };
    // Root and element names match in either case, but another root or element is ignored. A bad
    // value drops itself alone: with time_up "x" the time_down of 3 is still taken. Text that
    // cannot be parsed gives nothing at all.
    const Case cases[] = {
        {"<AI><NOISE_ALERT time_up=\"2.5\"/></AI>", 2.5f, std::nullopt, std::nullopt},
        {"<ai><noise_alert time_up=\"x\" time_down=\"3\"/><other time_segment=\"9\"/></ai>", std::nullopt, 3.0f,
         std::nullopt},
        {"<settings><noise_alert time_up=\"7\"/></settings>", std::nullopt, std::nullopt, std::nullopt},
        {"<ai><noise_alert time_up=", std::nullopt, std::nullopt, std::nullopt},
        // A time that is not a finite number would hold the ramp for good.
        {"<ai><noise_alert time_up=\"nan\" time_down=\"inf\" time_segment=\"-inf\"/></ai>", std::nullopt,
         std::nullopt, std::nullopt},
        // A negative segment would lower the level at each noise; negative up and down times mean "at once".
        {"<ai><noise_alert time_up=\"-1\" time_down=\"-2\" time_segment=\"-8.2\"/></ai>", -1.0f, -2.0f, std::nullopt},
        {"<ai><noise_alert time_segment=\"0\"/></ai>", std::nullopt, std::nullopt, 0.0f},
    };
    MakeWorld(true);
    for (const Case& c : cases) {
        roots.data().write("scripts/ai.xml", std::string("<?xml version=\"1.0\"?>\n") + c.text);
        // A graph and a manager of its own for each file, so that no time read from the previous
        // file can remain.
        AIPathGraph graph;
        MakeLatticeGraph(graph, 2, 2, 2.0f, 1.0f);
        AI ai(&graph);
        ai.Initialize();
        EXPECT_EQ(ai.GetNoiseAlertTimes().time_up, c.up) << c.text;
        EXPECT_EQ(ai.GetNoiseAlertTimes().time_down, c.down) << c.text;
        EXPECT_EQ(ai.GetNoiseAlertTimes().time_segment, c.segment) << c.text;
    }
    roots.data().write("scripts/ai.xml", DemoAIFile());
    // A good file is in place and the rig's manager has not been initialised in this test, so
    // empty times show that the internal reset kept the file from being read.
    g_world_internal_reset = true;
    rig.ai.Initialize();
    EXPECT_FALSE(rig.ai.GetNoiseAlertTimes().time_up.has_value());
}

TEST_F(AIManagerTest, TheFirstStepAfterARestoreIsSkippedThenEachPositiveStepCounts)
{
    MakeWorld(true);
    Restore(true);
    // The first step after the load clears the skip mark and returns, which is why the frame
    // number is still 0.
    rig.ai.AdvanceTime(0.1f);
    EXPECT_FALSE(rig.ai.IsSkippingOneFrame());
    EXPECT_EQ(rig.ai.GetFrameNumber(), 0u) << "the skipped step does nothing else";
    rig.ai.AdvanceTime(0.6f);
    EXPECT_EQ(rig.ai.GetFrameNumber(), 1u);

    // Steps of no time, or of a clock gone back, end at the guard.
    for (float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN()}) rig.ai.AdvanceTime(dt);
    EXPECT_EQ(rig.ai.GetFrameNumber(), 1u);

    rig.ai.StopAI();
    rig.ai.AdvanceTime(0.1f);
    EXPECT_EQ(rig.ai.GetFrameNumber(), 1u);
    // Stopping and starting keeps the frame count, which goes on from 1 to 2, and does not bring
    // back the skipped step.
    rig.ai.StartAI();
    rig.ai.AdvanceTime(0.1f);
    EXPECT_EQ(rig.ai.GetFrameNumber(), 2u);

    // Without a player nothing runs, not even the skip frame's clearing.
    Restore(true);
    world->RemovePlayer(&player);
    rig.ai.AdvanceTime(0.1f);
    EXPECT_TRUE(rig.ai.IsSkippingOneFrame());
    EXPECT_EQ(rig.ai.GetFrameNumber(), 2u);
}

TEST_F(AIManagerTest, AfterInitializeLetsTheVeryNextStepRun)
{
    MakeWorld(true);
    Restore(true);
    // Clears the mark that the load has just set. This works because the AI is running; on a
    // stopped one the call leaves the mark in place.
    rig.ai.AfterInitialize();
    rig.ai.AdvanceTime(0.1f);
    EXPECT_EQ(rig.ai.GetFrameNumber(), 1u);
}

TEST(AIManager, BotsGrenadesAndVoicesStepAtMostAQuarterSecond)
{
    // A long frame of 0.6 s is cut to 0.25 s. The limit itself and shorter steps pass through
    // unchanged, so they can be compared exactly.
    const float cases[][2] = {{0.6f, 0.25f}, {0.25f, 0.25f}, {0.1f, 0.1f}, {0.01f, 0.01f}};
    for (const auto& c : cases) EXPECT_EQ(AI::BotStep(c[0]), c[1]) << c[0];
}

TEST_F(AIManagerTest, KillAllWaitsForTheEndOfTheNextAdvancedStep)
{
    MakeWorld(true);
    Restore(true);
    // Killing is a request kept in a static flag. Calling it in the middle of a frame therefore
    // removes nothing at once; the flag falls at the end of a step that runs all the way through.
    rig.ai.KillAllBots();
    rig.ai.AdvanceTime(0.1f);
    EXPECT_TRUE(AI::IsKillAllPending()) << "the skipped step";
    rig.ai.StopAI();
    rig.ai.AdvanceTime(0.1f);
    EXPECT_TRUE(AI::IsKillAllPending()) << "a stopped AI";
    rig.ai.StartAI();
    rig.ai.AdvanceTime(0.0f);
    EXPECT_TRUE(AI::IsKillAllPending()) << "a step of no time";
    rig.ai.AdvanceTime(0.1f);
    EXPECT_FALSE(AI::IsKillAllPending());
    // Of the four steps one counted, the same one that carried out the request.
    EXPECT_EQ(rig.ai.GetFrameNumber(), 1u);
}

TEST_F(AIManagerTest, ResetStopsTheAI)
{
    MakeWorld(true);
    Restore(false);
    // After Reset a step with a player present and a positive time must still do nothing, so the
    // frame number stays 0.
    rig.ai.Reset();
    EXPECT_FALSE(rig.ai.IsRunning());
    rig.ai.AdvanceTime(0.1f);
    EXPECT_EQ(rig.ai.GetFrameNumber(), 0u);
}

// A block is loaded into managers built alike, as the guard demands. Both states are tried,
// stopped with the skip mark and running without it, because a field that was never written could
// match by chance in one of them.
TEST(AIManagerSave, TheBlockRoundTripsIntoTheSameLevelAndIsReadWhole)
{
    AIManagerRig saved;
    bool ok = false;
    const SavedPart idle = SaveAIBlock(saved.ai, &ok);
    ASSERT_TRUE(ok);
    // The object record, the guard, the high level's wait frames, cursor and reserved number, the
    // cursor, the player tracking's twelve vectors, three numbers and two counts, the entities' hit
    // count and influence stamp; two flags of the manager and two of the tracking.
    EXPECT_EQ(idle.data.size(), 2u + 8u + 9u + 4u + 12u * 12u + 3u * 4u + 2u * 4u + 4u + 2u);
    EXPECT_EQ(idle.flag_count, 4u);

    AIManagerRig target;
    // Makes the target run first, so that loading the idle block has to switch it off and set the
    // skip mark again.
    ASSERT_TRUE(LoadAIBlock(target.ai, RunningBlock(target.ai, false)));
    ASSERT_TRUE(target.ai.IsRunning());
    ASSERT_TRUE(LoadAIBlock(target.ai, idle));
    EXPECT_FALSE(target.ai.IsRunning());
    EXPECT_TRUE(target.ai.IsSkippingOneFrame());

    ASSERT_TRUE(LoadAIBlock(target.ai, RunningBlock(target.ai, false)));
    // Saved by a manager that was itself restored and loaded into a third one, so the state
    // survives two trips.
    const SavedPart running = SaveAIBlock(target.ai);
    AIManagerRig again;
    ASSERT_TRUE(LoadAIBlock(again.ai, running));
    EXPECT_TRUE(again.ai.IsRunning());
    EXPECT_FALSE(again.ai.IsSkippingOneFrame());
}

// The block belongs to one level: another bot count or graph fails the load before anything is
// taken, and so does every short block, a missing flag and a cursor off the bot list.
TEST(AIManagerSave, AForeignDamagedOrShortBlockFailsAndChangesNothing)
{
    AIManagerRig rig;
    const SavedPart running = RunningBlock(rig.ai, false);
    // Offsets that follow from the layout: the object record takes 2 bytes, the guard's bot count
    // starts at 2 and its point count at 6, and the cursor comes after 9 further bytes, at 2 + 8 +
    // 9 = 19.
    const size_t guard_bots = 2, guard_points = 6, cursor = 19;
    auto patched = [&](size_t offset, int32_t value) {
        SavedPart part = running;
        // Copied bytewise because an offset such as 19 is not aligned for a 32-bit number.
        std::memcpy(part.data.data() + offset, &value, 4);
        return part;
    };
    struct Case {
        std::string name;
        SavedPart part;
    };
    // The rig has no bots, so -1 is the one cursor value that fits. 0 already points past the
    // empty list, and -2 lies below the mark for none.
    std::vector<Case> cases = {
        {"one bot more", patched(guard_bots, 1)},
        {"another graph", patched(guard_points, kAIGraphCols * kAIGraphRows + 1)},
        {"cursor on a bot that is not there", patched(cursor, 0)},
        {"cursor below -1", patched(cursor, -2)},
    };
    SavedPart no_flags = running;
    no_flags.flag_count = 1;
    cases.push_back({"a flag missing", no_flags});
    // The stream's object table has no slot for the manager: the base's record does not restore.
    SavedPart no_slot = running;
    no_slot.objects = 0;
    cases.push_back({"the object record", no_slot});
    // Tries every length short of the whole, so that each field in turn is the one cut off.
    for (size_t size = 0; size < running.data.size(); ++size) {
        SavedPart part = running;
        part.data.resize(size);
        cases.push_back({"cut at " + std::to_string(size), part});
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(LoadAIBlock(rig.ai, c.part)) << c.name;
        // The block describes a running AI and the manager is stopped. If a refused load had taken
        // the state before noticing the damage, the manager would be running here.
        EXPECT_FALSE(rig.ai.IsRunning()) << c.name;
    }

    AIPathGraph other;
    MakeLatticeGraph(other, 2, 2, 2.0f, 1.0f);
    AI elsewhere(&other);
    EXPECT_FALSE(LoadAIBlock(elsewhere, running)) << "a block of the lattice on a smaller graph";
}

TEST(AIManagerSave, ASaveThatDoesNotFitFails)
{
    AIManagerRig rig;
    // The limits stop the save at different places: before the first byte, right after the object
    // record, inside the guard and after it. Each must be reported as a failure, not as a
    // shortened block.
    for (int capacity : {0, 2, 9, 13}) {
        // One byte more than the stream is told of, so that the buffer has an address even for
        // capacity 0.
        std::vector<uint8_t> buffer(size_t(capacity) + 1);
        scStream stream;
        stream.Initialize(buffer.data(), capacity, 0);
        EXPECT_FALSE(rig.ai.SaveState(stream)) << capacity;
    }
}

TEST(AIManagerSave, ObjectReferencesResolveThroughTheWorld)
{
    ObjectStatics statics;
    World world(true);
    auto* object = new TestObject();
    object->SetID(42);
    world.AddObjectToWorld(object, false);
    const SavedPart part = SavePart([&](scStream& stream) {
        return AI::SaveStateObject(stream, object) && AI::SaveStateObject(stream, nullptr);
    });
    BaseObject* first = nullptr;
    // Starts out pointing at the object, so that a saved null must really be written into it.
    BaseObject* second = object;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) {
        return AI::LoadStateObject(stream, &first) && AI::LoadStateObject(stream, &second);
    }));
    EXPECT_EQ(first, object);
    EXPECT_EQ(second, nullptr);

    // Taken out of the world before it is deleted, so the world keeps no pointer to it. The load
    // then succeeds with null: a reference to a vanished object is not treated as a damaged block.
    world.RemoveObjectFromWorld(object, true);
    delete object;
    BaseObject* gone = nullptr;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return AI::LoadStateObject(stream, &gone); }));
    EXPECT_EQ(gone, nullptr) << "an object the world no longer holds";
}

// A path with the varieties that matter: a first node on no graph point (-1), nodes on points 4
// and 5, and one crossing mark that must not survive the save.
AIPathResult SamplePath()
{
    AIPathResult path;
    path.direct = 1;
    path.result = 3;
    path.nodes.Add({-1, VECTOR3(0.5f, 0.0f, 0.25f), false});
    path.nodes.Add({4, VECTOR3(2.0f, 0.0f, 2.0f), true});
    path.nodes.Add({5, VECTOR3(4.0f, 0.0f, 2.0f), false});
    return path;
}

// Takes a pointer because having no path is a state of its own, which is saved and comes back as
// null.
SavedPart SavePath(AIPathResult* path)
{
    return SavePart([&](scStream& stream) { return AI::SaveStatePath(stream, path); });
}

// The loader hands over a path that the caller must delete. It goes into out even after a failure,
// which replaces what was there and lets the tests check that a refused block yields null.
bool LoadPath(const SavedPart& part, std::unique_ptr<AIPathResult>& out)
{
    AIPathResult* loaded = nullptr;
    const bool ok = LoadPart(part, [&](scStream& stream) { return AI::LoadStatePath(stream, &loaded); });
    out.reset(loaded);
    return ok;
}

TEST(AIManagerSave, APathRoundTripsWithoutItsCrossingMarks)
{
    // The load and save functions are static; the rig supplies the manager and the graph against
    // whose point count node indices are checked.
    AIManagerRig rig;
    AIPathResult path = SamplePath();
    std::unique_ptr<AIPathResult> loaded;
    ASSERT_TRUE(LoadPath(SavePath(&path), loaded));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->direct, 1);
    EXPECT_EQ(loaded->result, 3);
    ASSERT_EQ(loaded->nodes.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded->nodes[i].index, path.nodes[i].index);
        EXPECT_EQ(loaded->nodes[i].position.x, path.nodes[i].position.x);
        EXPECT_EQ(loaded->nodes[i].position.z, path.nodes[i].position.z);
        EXPECT_FALSE(loaded->nodes[i].obj_connection);
    }
    // The loaded path from above is still held here, so the null that follows comes from the
    // block.
    ASSERT_TRUE(LoadPath(SavePath(nullptr), loaded));
    EXPECT_EQ(loaded, nullptr);
}

TEST(AIManagerSave, APathOffTheGraphOrLongerThanItsBlockFails)
{
    AIManagerRig rig;
    const SavedPart good = SavePath(nullptr);
    AIPathResult sample = SamplePath();
    const SavedPart three = SavePath(&sample);
    // Offsets in the block: result 0, count 4, then 16 bytes a node (index first).
    auto patched = [&](size_t offset, int32_t value) {
        // The offset 8 + 16 used below is the index of the second node: past result and count,
        // then one node of 16 bytes.
        SavedPart part = three;
        std::memcpy(part.data.data() + offset, &value, 4);
        return part;
    };
    const int32_t points = kAIGraphCols * kAIGraphRows;
    struct Case {
        const char* name;
        SavedPart part;
    };
    // The count is checked against the bytes that are there: 4 is one node too many. The huge
    // count would overflow if it were multiplied by 16 in 32 bits, so it has to be refused before
    // room is made for it.
    std::vector<Case> cases = {
        {"node on the point past the last", patched(8 + 16, points)},
        {"node below -1", patched(8, -2)},
        {"a count past the block", patched(4, 4)},
        {"a huge count", patched(4, 0x7FFFFFFF)},
        {"a negative count", patched(4, -1)},
    };
    for (size_t size = 0; size < three.data.size(); ++size) {
        SavedPart part = three;
        part.data.resize(size);
        cases.push_back({"short", part});
    }
    for (const Case& c : cases) {
        std::unique_ptr<AIPathResult> loaded;
        EXPECT_FALSE(LoadPath(c.part, loaded)) << c.name;
        EXPECT_EQ(loaded, nullptr) << c.name;
    }
    std::unique_ptr<AIPathResult> loaded;
    EXPECT_TRUE(LoadPath(patched(8 + 16, points - 1), loaded)) << "the last point is on the graph";
    EXPECT_TRUE(LoadPath(good, loaded));
}

TEST(AIManager, ProgressGoesToTheCallbacksThatAreSet)
{
    AIManagerRig rig;
    // The callbacks are plain functions without a context argument and cannot capture, but a
    // static local can be used without capturing. It also outlives a run of the test, hence the
    // clear that follows.
    static std::vector<std::string> calls;
    calls.clear();
    // No callback is set yet, so all three calls must pass quietly.
    rig.ai.SetProgressRange(4);
    rig.ai.IncProgress(1);
    rig.ai.SetProgressText("quiet");
    EXPECT_TRUE(calls.empty());
    // The middle callback stays null. A caller may set some of them, and IncProgress then does
    // nothing while the range and the text still arrive.
    rig.ai.SetProgressCallbacks([](int n) { calls.push_back("range " + std::to_string(n)); }, nullptr,
                                [](const char* text) { calls.push_back(text); });
    rig.ai.SetProgressRange(4);
    rig.ai.IncProgress(1);
    rig.ai.SetProgressText("Generate points and indexation");
    EXPECT_EQ(calls, (std::vector<std::string>{"range 4", "Generate points and indexation"}));
    // The path graph's rebuilding reports through the manager while it lives.
    calls.clear();
    EXPECT_EQ(tvk::NavigationProgress::Installed(), &rig.ai);
    // Reported through the free functions, without naming the manager. The two texts reach the
    // callback joined into one.
    tvk::ReportProgressText("editor: ", "Building pathgraph");
    tvk::ReportProgressRange(16);
    EXPECT_EQ(calls, (std::vector<std::string>{"editor: Building pathgraph", "range 16"}));
}

TEST(AIManagerSave, TheFuzzCorpusHoldsTheSavedBlocksAndEachLoads)
{
    for (const NamedInput& seed : AIStateSeeds()) {
        // Compares the stored corpus file with the bytes the present code produces, so a change of
        // the block's layout shows up here and does not leave outdated seeds behind.
        EXPECT_EQ(SyncSeedFile("ai_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(seed.bytes.data(), seed.bytes.size(), part)) << seed.name;
        // A fresh rig for each seed, so that the running state checked below comes from this block
        // and not from the one before.
        AIManagerRig rig;
        EXPECT_TRUE(LoadAIBlock(rig.ai, part)) << seed.name;
        EXPECT_EQ(rig.ai.IsRunning(), seed.name == "running.bin") << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
