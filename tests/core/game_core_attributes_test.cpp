// The game core's GUI commands: attribute commands as a table of texts in and answers out, with
// what each reached (the state stack, the GUI, the rules), the queries and the GUI's conditions.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/BootStates.h"
#include "core/Console.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "core/PlayerData.h"
#include "core/Profile.h"
#include "core/SettingsData.h"
#include "core/WorldTasks.h"
#include "core/gsBaseGameState.h"
#include "core/pc/GameCorePC.h"
#include "core/pc/SavedGameFSPC.h"
#include "gameplay/objects/GameObjectivesManager.h"
#include "objects/ControllableObject.h"
#include "render/Renderer.h"
#include "world/World.h"
#include "gui/Gui.h"
#include "gui/GuiButton.h"
#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "support/CoreFakes.h"
#include "support/CoreGui.h"
#include "gui/GuiEdit.h"
#include "gui/GuiPage.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/LuaEval.h"
#include "support/ScriptFixture.h"
#include "script/luaScriptManager.h"

namespace {

using tvk::test::Trace;

// A profile manager that counts the title page's notices.
class CountingProfiles : public ProfileManager {
public:
    // Only counts; the base class version is not called. The title page test reads the count to
    // tell an entry that notifies the manager from one that does not.
    void OnEnteredStartup() override { ++startup_entries; }
    int startup_entries = 0;
};

// A saved-game list that always holds one save.
class OneSave : public SavedGameFSPC {
public:
    // Clears before adding, so the list holds exactly one entry however many times it is
    // refreshed.
    void Refresh() override
    {
        m_entries.clear();
        m_entries.emplace_back();
    }
};

// A PC core whose profile manager and saved-game list the test gives.
class CheckpointCore : public GameCorePC {
public:
    // The profile manager belongs to the fixture, not to the core. The pointer is cleared here
    // because the base class destructor runs after this body and must not find an object it does
    // not own.
    ~CheckpointCore() override { m_profile_manager = nullptr; }
    // Borrows the manager: the caller keeps ownership, and the earlier pointer is overwritten
    // without being deleted.
    void UseProfiles(ProfileManager* profiles) { m_profile_manager = profiles; }
    // Takes the list over, unlike UseProfiles: the list held before is deleted, and a later call
    // would delete this one. The argument must therefore come from new and must not be the list
    // already in use.
    void UseSaves(SavedGameFS* saves)
    {
        delete m_saved_game_fs;
        m_saved_game_fs = saves;
    }
};

class AttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameCore::ResetStatics();
        // Set before the core is constructed, so that the constructor already runs with the
        // recording rules in place.
        GameCore::gdiface = &rules;
        core = new CheckpointCore();
    }
    void TearDown() override
    {
        // A state entered by a test may have started a world destruction, which uses the engine:
        // the frames go on until the states have ended it, as the game keeps its engine until then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Stands in for the frame loop until the world task ends. The deadline turns a stuck task
        // into a failed expectation after 30 seconds instead of a test run that hangs.
        while (tvk::WorldTaskRunning() && std::chrono::steady_clock::now() < deadline) {
            // A step of zero lets the states notice a finished task without any game time passing.
            GameStateManager::GetInstance()->AdvanceTime(0.0f);
            if (g_renderer) g_renderer->ProcessCommandsFromQueue(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An expectation and not an assertion, so that the core is still deleted and the statics
        // reset after a timeout.
        EXPECT_FALSE(tvk::WorldTaskRunning()) << "a world task outlived the test";
        delete core;
        GameCore::ResetStatics();
    }
    // Null when the state is not registered or is of another type, so a test checks the result
    // once before it calls through it.
    gsGamePlay_SPBase* Play() const
    {
        return dynamic_cast<gsGamePlay_SPBase*>(GameStateManager::GetInstance()->GetState("GameSPBase"));
    }

    // Folds the answer and the text into one string: "(false)" means the core refused the query.
    // "untouched" would mean it answered true without writing to the buffer.
    std::string Get(const char* name)
    {
        char out[256] = "untouched";
        return core->GetAttribute(name, out) ? out : "(false)";
    }

    // An empty string stands for a state stack with nothing active, so a comparison with a state's
    // name fails instead of dereferencing null.
    std::string Top() const
    {
        gsBaseGameState* top = GameStateManager::GetInstance()->GetActiveState();
        return top ? top->GetName() : "";
    }

    tvk::test::FileRoots roots;
    // Declared before the rules recorder, which is constructed with it. Members are built in
    // declaration order, so this order has to stay.
    Trace trace;
    // Each of these numbers comes back as "#number" in a message box that a test here expects,
    // such as 100068 in "#100068 yes no".
    tvk::test::CoreGui gui{100067, 100068, 100073, 100082, 100093};
    tvk::test::RulesRecorder rules{trace};
    CountingProfiles profiles;
    // Made in SetUp and deleted in TearDown, while the GUI, the rules and the profiles declared
    // above are still alive.
    CheckpointCore* core = nullptr;
};

TEST_F(AttributesTest, CommandsAnswerAndReachTheirTargets)
{
    // The options page whose events the option commands run.
    GuiPage* options = gui.AddPage(R"(<page name="options">
        <event name="event_back">$GAME.ran = "event_back";</event>
        <event name="event_apply">$GAME.ran = "event_apply";</event>
        <button name="CUSTOM_MATCH"/></page>)");
    // The fields with defaults are mostly checked too: a row that leaves them out demands that no
    // message box opened and that no page event reached the game. Only a null "visible" skips its
    // check.
    struct Case {
        const char* name;
        const char* value;
        bool answer;
        std::vector<std::string> trace;
        const char* message = "";         // the message box it opened
        const char* visible = nullptr;    // a page it showed
        const char* gui_event = nullptr;  // what a page event it ran told the game
    };
    // The rows run in order on one core and build on each other. "push_state" puts the main menu
    // above Boot, the refused "101" and "x" leave it there, "0" stops no music, and "1" takes it
    // off, heard as "music stop".
    const Case cases[] = {
        {"state", "Boot", true, {}},
        {"push_state", "mainmenu", true, {"main menu enter", "music start"}, "", "mainmenu"},
        {"pop_state", "101", false, {}},
        {"pop_state", "x", false, {}},
        {"pop_state", "0", true, {}},
        {"pop_state", "1", true, {"music stop"}},
        {"game_type", "50", true, {}},
        {"game_type", "200", false, {}},
        {"findcustom_map", "100001", false, {}},
        {"findcustom_map", "99", true, {}},
        {"findcustom_maxplayers", "65", false, {}},
        {"findcustom_maxplayers", "64", true, {}},
        {"unlock_maplist", "3", false, {}},
        {"unlock_maplist", "2", true, {"rules UnlockMaplist 2"}},
        {"play_map", "5", true, {"rules OnPlayMap 5"}},
        {"play_map", "21", true, {}},
        {"PLAY_GS_MAP", "0", true, {"rules OnPlaySGMap 0"}},
        {"new_game", "", true, {"rules OnNewGame"}},
        {"init_trophy_list", "", true, {"rules OnInitTrophyList"}},
        {"fc_refresh_avail_maps", "7", true, {"refresh maps 7"}},
        {"load_checkpoint", "0", false, {}, "#100068 yes no"},
        {"load_checkpoint", "1", true, {}, "#100067 back"},
        {"play_map_check", "", true, {}, "#100093 yes no"},
        {"bug_5882_fix", "", true, {}},
        {"OptionsBack", "0", true, {}, "", nullptr, "game ran=event_back"},
        {"OptionsCheckChange", "all", true, {}, "", nullptr, "game ran=event_back"},
        {"restart_balancing", "", true, {}, "", "hud"},
        {"controls_layout", "4", true, {}},
        {"create_profile", "Ann", true, {}},
        {"no_such_key", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        // Brings the GUI back to the same start for each row, so a message box or page opened by
        // one row is not counted for the next. The core's own state is kept on purpose.
        g_gui->HideVisiblePages();
        g_gui->SetCurrentPage(options, false, true);
        trace.clear();
        gui.host.trace.clear();
        EXPECT_EQ(core->SetAttribute(c.name, c.value), c.answer);
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(gui.Message(), c.message);
        if (c.visible) {
            EXPECT_TRUE(gui.Visible(c.visible));
        }
        EXPECT_EQ(gui.host.trace, c.gui_event ? std::vector<std::string>{c.gui_event} : std::vector<std::string>{});
    }
    EXPECT_EQ(options->GetCurrentButton(), options->GetButton("CUSTOM_MATCH", false));
    EXPECT_EQ(Top(), "Boot");
    // Both settings were tried with a refused value first (100001 and 65) and an accepted one
    // after it, so the accepted values are what must be read back.
    EXPECT_EQ(Get("findcustom_map"), "99");
    EXPECT_EQ(Get("findcustom_maxplayers"), "64");
}

// Each scope keeps its own maximum. The 12 set under Internet scope is hidden, not lost, while the
// other scope shows first 0 and then 3, and it is back once the scope returns.
TEST_F(AttributesTest, SearchMaximumFollowsTheScope)
{
    EXPECT_TRUE(core->SetAttribute("findcustom_maxplayers", "12"));  // Internet scope
    EXPECT_TRUE(core->SetAttribute("mp_scope_internet", "false"));
    EXPECT_EQ(Get("is_game_scope_internet"), "0");
    EXPECT_EQ(Get("findcustom_maxplayers"), "0");
    EXPECT_TRUE(core->SetAttribute("findcustom_maxplayers", "3"));
    // The command answers true even for a word it cannot use, so the answer proves nothing; the 3
    // read back on the next line does.
    EXPECT_TRUE(core->SetAttribute("mp_scope_internet", "maybe"));  // rejected, scope unchanged
    EXPECT_EQ(Get("findcustom_maxplayers"), "3");
    EXPECT_TRUE(core->SetAttribute("mp_scope_internet", "1"));
    EXPECT_EQ(Get("findcustom_maxplayers"), "12");
    EXPECT_EQ(Get("view_gamer_card_action"), "goto_gamercard");
}

TEST_F(AttributesTest, ControlsLayoutPicksTheSchema)
{
    // Starts at 1 so that the 0 expected below can only come from the layout command having
    // cleared it.
    GameCore::s_use_gun_calibration[0] = 1;
    EXPECT_TRUE(core->SetAttribute("controls_layout", "2"));
    EXPECT_EQ(GameCore::GetControllerActiveSchema(0), 1);
    EXPECT_EQ(GameCore::GetUseGunCalibration(0), 0);
    EXPECT_TRUE(core->SetAttribute("controls_layout", "3"));
    EXPECT_EQ(GameCore::GetControllerActiveSchema(0), 0);
}

TEST_F(AttributesTest, ExitGameSetsQuit)
{
    EXPECT_FALSE(core->IsQuitting());
    // The command takes no value, and a null one must be accepted as well as an empty string.
    EXPECT_TRUE(core->SetAttribute("exit_game", nullptr));
    EXPECT_TRUE(core->IsQuitting());
}

TEST_F(AttributesTest, BackgroundsNeverRepeatInARow)
{
    // The backgrounds as GUI textures, for the in-game background's area to show. (The menu's
    // background video takes the same name once videos exist.)
    std::string list = "<?xml version=\"1.0\"?><texture_list>";
    // Four names start with "back_" and eight with "menu_", one family for each command. All of
    // them need a texture, or the area would have none to show when that name is picked.
    for (const char* name : {"back_bear", "back_buffalo", "back_deer", "back_sheep", "menu_00", "menu_01", "menu_02",
                             "menu_03", "menu_04", "menu_05", "menu_06", "menu_07"}) {
        roots.data().write(std::string("gui/textures/") + name + ".dds", tvk::test::TinyDds());
        list += std::string("<texture file_name=\"") + name + "\" memory_class=\"manual\"/>";
    }
    roots.data().write("gui/textures.xml", list + "</texture_list>");
    g_gui->LoadTexturesXml();
    gui.AddPage(R"(<page name="$background_ingame"><area name="area"/></page>)");
    GuiArea* area = g_gui->GetPageBackgroundIngame()->GetArea("area", false);
    for (const char* key : {"cycle_background", "cycle_background2"}) {
        // Declared inside the loop over the commands, so the first picture of each is compared
        // with an empty string and passes.
        std::string last;
        // Enough rounds to expose a plain random pick. Among eight equally likely pictures, 49
        // changes without a repeat would have a chance of about (7/8)^49, or 0.0014; among four it
        // is under one in a million.
        for (int i = 0; i < 50; ++i) {
            // The picture changes although the command answers false, so false here does not mean
            // that nothing was done.
            EXPECT_FALSE(core->SetAttribute(key, ""));
            ASSERT_NE(area->GetTexture(), nullptr);
            const std::string shown = area->GetTexture()->name.get();
            // "cycle_background" has 16 characters, so index 16 is its terminating zero and
            // selects "back_"; in "cycle_background2" it is the digit and selects "menu_".
            // Searching backwards from position 0 can match only at the start.
            EXPECT_EQ(shown.rfind(key[16] ? "menu_" : "back_", 0), 0u) << shown;
            EXPECT_NE(shown, last) << key;
            last = shown;
        }
    }
}

TEST_F(AttributesTest, Queries)
{
    struct Case {
        const char* name;
        const char* answer;
    };
    // Gives the two state rows something to answer. The upper-case row shows that names are
    // matched without regard to case.
    core->SetAttribute("state", "MainMenu");
    const Case cases[] = {
        {"state", "MainMenu"},
        {"STATE", "MainMenu"},
        {"checkpoint_not_exist", "true"},
        {"checkpoint_exist", "false"},
        {"has_no_profile", "false"},
        {"quit_disabled", "false"},
        {"view_gamer_card_text", "1"},
        {"next_level", "0"},
        {"profile_change_disabled", "false"},
        {"change_profile_text", "100091"},
        {"update_continue", "(false)"},  // not on the main menu page
        {"nothing", "(false)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(c.name), c.answer) << c.name;
    g_gui->SetCurrentPage("mainmenu", true, true);
    EXPECT_EQ(Get("update_continue"), "true");
    // Nothing else changes between the two queries, so the missions list alone turns the answer
    // from "true" to "false".
    rules.missions_list = true;
    EXPECT_EQ(Get("update_continue"), "false");
}

TEST_F(AttributesTest, Conditions)
{
    // Any value other than -1 would do: it shows that the call wrote the message even though the
    // condition is false.
    int message = 5;
    EXPECT_FALSE(core->GetGUIConditionState("HasProfile", &message));
    EXPECT_EQ(message, -1);
    EXPECT_TRUE(core->GetGUIConditionState("CU_CheckpointExist", &message));
    EXPECT_FALSE(core->GetGUIConditionState("CU_CheckpointNotExist", &message));
    EXPECT_FALSE(core->GetGUIConditionState("NewGameNotStarted", &message));
    // The one change between the two calls; with two unlocked levels the condition goes from false
    // to true.
    rules.unlocked_levels = 2;
    EXPECT_TRUE(core->GetGUIConditionState("NewGameNotStarted", &message));
    // A name is invalid while the current page's field "edit" holds fewer than 3 characters;
    // without such a field it is not.
    EXPECT_FALSE(core->GetGUIConditionState("InvalidName", &message));
    GuiPage* naming = gui.AddPage(R"(<page name="naming"><edit name="edit" text="P1" char_count_sys="2"/></page>)");
    // An assertion, because the condition looks at the current page: on another page the cases
    // below would test nothing.
    ASSERT_TRUE(g_gui->SetCurrentPage(naming, false, true));
    struct Case {
        const char* typed;
        bool invalid;
    };
    // The leading "P1" is covered by char_count_sys="2" and does not count, nor does the bar.
    // "P1Al|" therefore has 2 characters and is invalid, "P1{BR}Alf" has its 3 letters, and
    // "P1Alfa" has 4.
    for (const Case& c : {Case{"P1", true}, Case{"P1Al|", true}, Case{"P1{BR}Alf", false}, Case{"P1Alfa", false}}) {
        naming->GetEdit("edit")->SetTextASCII(c.typed, false);
        EXPECT_EQ(core->GetGUIConditionState("InvalidName", &message), c.invalid) << c.typed;
    }
    EXPECT_FALSE(core->GetGUIConditionState("ProfileLoading", &message));
    EXPECT_FALSE(core->GetGUIConditionState("Unknown", &message));
    rules.missions_list = true;
    EXPECT_FALSE(core->GetGUIConditionState("CU_CheckpointExist", &message));
}

// With player data: the difficulty setting round trip, the options' changed flag and the
// question whether to keep changed options.
class PlayerAttributesTest : public AttributesTest {
protected:
    void SetUp() override
    {
        // The base part comes first because the player data is set up with a core already in
        // existence; TearDown goes the opposite way.
        AttributesTest::SetUp();
        PlayerData::Create();
        PDData sets[1];
        sets[0].settings = new SettingsData;
        ASSERT_TRUE(PlayerData::GetInstance()->Initialize(1, sets));
    }
    void TearDown() override
    {
        PlayerData::Destroy();
        AttributesTest::TearDown();
    }
};

TEST_F(PlayerAttributesTest, DifficultyAndOptions)
{
    GuiPage* newgame = g_gui->GetPage("newgame");
    EXPECT_TRUE(core->SetAttribute("set_difficulty", "1"));
    EXPECT_TRUE(core->SetAttribute("select_difficulty_btn", ""));
    EXPECT_STREQ(newgame->GetCurrentButton()->GetName(), "NORMAL");
    // Accepted like the valid "1", but a value with no button of its own ends up on EASY.
    EXPECT_TRUE(core->SetAttribute("set_difficulty", "7"));
    core->SetAttribute("select_difficulty_btn", "");
    EXPECT_STREQ(newgame->GetCurrentButton()->GetName(), "EASY");

    // Both events write to the same game variable, so the GUI host's trace tells which of them
    // ran.
    GuiPage* options = gui.AddPage(R"(<page name="options">
        <event name="event_back">$GAME.ran = "event_back";</event>
        <event name="event_apply">$GAME.ran = "event_apply";</event></page>)");
    g_gui->SetCurrentPage(options, true, true);
    EXPECT_TRUE(core->SetAttribute("OptionsSetDirtyFlag", ""));
    EXPECT_TRUE(PlayerData::GetInstance()->GetSettingsChanged());
    // With changed options, going back opens the question instead of running a page event. The
    // reply goes to the GUI, not to the core, and the trace checked after it holds event_apply
    // alone, so event_back did not run on the way.
    EXPECT_TRUE(core->SetAttribute("OptionsBack", "0"));
    EXPECT_EQ(gui.Message(), "#100082 yes no");
    EXPECT_TRUE(g_gui->SetAttribute("confirm", "1"));
    EXPECT_EQ(gui.host.trace, std::vector<std::string>{"game ran=event_apply"}) << "yes keeps the changes";
    // Loading the options drops the changed flag, which is why the next "OptionsBack" runs
    // event_back without asking.
    EXPECT_TRUE(core->SetAttribute("OptionsLoad", ""));
    EXPECT_FALSE(PlayerData::GetInstance()->GetSettingsChanged());
    gui.host.trace.clear();
    core->SetAttribute("OptionsBack", "0");
    EXPECT_EQ(gui.host.trace, std::vector<std::string>{"game ran=event_back"});
}

// This fixture makes no player data. The command still answers true, but leaves the page without a
// current button.
TEST_F(AttributesTest, WithoutADifficultySettingNothingIsSelected)
{
    EXPECT_TRUE(core->SetAttribute("select_difficulty_btn", ""));
    EXPECT_EQ(g_gui->GetPage("newgame")->GetCurrentButton(), nullptr);
}

// A player that records the events it hears.
class HearingPlayer : public ControllableObject {
public:
    // Keeps its own copy of the event's name, then lets the base class handle the event and passes
    // its answer on.
    bool OnEvent(const char* event, scClass* sender) override
    {
        heard.emplace_back(event);
        return ControllableObject::OnEvent(event, sender);
    }
    std::vector<std::string> heard;
};

TEST_F(AttributesTest, ObjectiveStartRunsThePrimaryObjectivesStartTextInThePlayersScript)
{
    GameObjectivesManager* objectives = GameObjectivesManager::Existing();
    ASSERT_NE(objectives, nullptr) << "the core made the manager";
    lua_State* L = luaScriptManager::getInstance()->getLuaState();
    EXPECT_EQ(tvk::test::EvalLua(L, "return objectives.Count"), "0");

    g_world = World::NewWorld(false);
    auto* player = new HearingPlayer();
    player->GenerateID();
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    g_world->AddObjectToWorld(player, false);
    g_world->AddPlayer(player);
    objectives->Add(1);
    objectives->SetPrimaryObjective(1);
    // The start text adds a second objective, so whether Get(2) is null tells whether the text was
    // run.
    objectives->Get(1)->SetStartScreenScript("objectives:Add(2)");
    // Without a script the player hears the event instead.
    EXPECT_TRUE(core->SetAttribute("objective_start", ""));
    EXPECT_EQ(player->heard, (std::vector<std::string>{"OnObjectiveStarted"}));
    EXPECT_EQ(objectives->Get(2), nullptr);

    tvk::test::TestScriptFiles files;
    files.Add("scripts/player.lua", "Script = {}\n");
    player->loadScript("scripts/player.lua", false);
    ASSERT_NE(player->GetScript(), nullptr);
    // Forgets the event from the first round; the list must stay empty now that the player has a
    // script to run the text in.
    player->heard.clear();
    EXPECT_TRUE(core->SetAttribute("objective_start", ""));
    EXPECT_NE(objectives->Get(2), nullptr);
    EXPECT_TRUE(player->heard.empty());
    delete g_world;
    g_world = nullptr;
}

}  // namespace

namespace {

// The script global "game": its properties, methods, constants and argument check, and its end
// with the core.
TEST_F(AttributesTest, ScriptGlobal)
{
    tvk::test::LogCapture log;
    lua_State* L = luaScriptManager::getInstance()->getLuaState();
    // Several results come back joined by commas, and a script error comes back as text beginning
    // with "error:".
    const auto eval = [L](const char* code) { return tvk::test::EvalLua(L, code); };
    EXPECT_EQ(eval("return game.GamePlatform, game.GP_PC, game.GP_XBOX360, game.GP_WII"), "0,0,1,4");
    EXPECT_EQ(eval("return game.GameParams"), "nil");
    EXPECT_EQ(eval("return game:GetWorld(), type(game:GetDialogSystem()), game:GetVersionString()"), "nil,userdata,");
    EXPECT_EQ(eval("return game:GetDialogSystem():IsActive()"), "false");
    eval("game:EnableStats(false)");
    EXPECT_EQ(core->GetFlags() & GameCore::STATS_ENABLED, 0);
    eval("game:EnableStats(true)");
    EXPECT_NE(core->GetFlags() & GameCore::STATS_ENABLED, 0);
    // The argument must be a real boolean: the number 1 is not converted.
    EXPECT_EQ(eval("game:EnableStats(1)"), "error: GameCore:EnableStats: Wrong param! Expected boolean!");
    eval("game:GameVersion()");
    EXPECT_TRUE(log.contains("Game Version: "));
    // The property can be read but not assigned. Only the start of the error is compared, so its
    // wording may change.
    EXPECT_EQ(eval("game.GamePlatform = 3").rfind("error:", 0), 0u);
}

TEST_F(AttributesTest, LoadCheckpointReachesTheSinglePlayerState)
{
    // The save lets the command get as far as the single-player state. In the command table, which
    // has no such list, the same value stops at "#100067 back".
    core->UseSaves(new OneSave());
    // Without a profile manager nothing can be loaded: the state says so.
    ASSERT_NE(Play(), nullptr);
    EXPECT_TRUE(core->SetAttribute("load_checkpoint", "1"));
    EXPECT_EQ(gui.Message(), "#100073 back");
    EXPECT_FALSE(Play()->IsLoadingCheckpoint());
    // With one, the state starts loading; -1 asks for the initial checkpoint as well.
    core->UseProfiles(&profiles);
    for (const char* value : {"1", "-1"}) {
        trace.clear();
        EXPECT_TRUE(core->SetAttribute("load_checkpoint", value));
        // An empty trace shows that this road records nothing with the rules, in contrast to the
        // missions list below.
        EXPECT_EQ(trace, Trace{}) << value;
        EXPECT_TRUE(Play()->IsLoadingCheckpoint()) << value;
    }
    // The rules' missions list comes first, and the state is not asked.
    rules.missions_list = true;
    trace.clear();
    EXPECT_TRUE(core->SetAttribute("load_checkpoint", "1"));
    EXPECT_EQ(trace, (Trace{"missions list"}));
}

TEST_F(AttributesTest, DestroyWorldDestroysTheWorldUnlessATaskHasIt)
{
    g_world = World::NewWorld(false);
    {
        // A world destruction under way has the world.
        WorldDestructionTask running;
        // The task is never started; its existence in this block is enough to protect the world.
        // The command answers true either way, so the world pointer has to be checked.
        EXPECT_TRUE(core->SetAttribute("destroy_world", ""));
        EXPECT_NE(g_world, nullptr);
    }
    EXPECT_TRUE(core->SetAttribute("destroy_world", ""));
    EXPECT_EQ(g_world, nullptr);
    // Searched for instead of comparing the whole trace, since other entries may be recorded
    // around it.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "rules OnWorldDestructionBegin"), trace.end());
}

TEST_F(AttributesTest, TheTitlePageSwitchesTheCameraMirrorOffAndTellsTheProfileManager)
{
    // The core's own renderer.
    Renderer* renderer = g_renderer;
    ASSERT_NE(renderer, nullptr);
    // Switched on first so that the title page has something to switch off.
    renderer->SetCameraMirror(true);
    core->UseProfiles(&profiles);
    EXPECT_TRUE(core->SetAttribute("state", "Startup"));
    EXPECT_FALSE(renderer->IsCameraMirror());
    EXPECT_EQ(profiles.startup_entries, 1);
    // Skipping the title page on to a level tells the profile manager nothing.
    GameStateManager::GetInstance()->GetState("Startup")->SetParameter("SKIP_MAIN_MENU", "1");
    // Names a map that the test does not provide: only the skipped title page matters here, and
    // TearDown waits for any world task this starts.
    GameStateManager::GetInstance()->GetState("LoadMap")->SetParameter("MAP_FILE", "maps\\none.qew");
    EXPECT_TRUE(core->SetAttribute("state", "Startup"));
    // Still the one entry from the first visit.
    EXPECT_EQ(profiles.startup_entries, 1);
}

}  // namespace
