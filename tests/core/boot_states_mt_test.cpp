// The boot, video-playback, start-up and main-menu states: their pages (on the real GUI), sounds
// and rules hooks, and the world destruction they wait for (a task that finishes when the test
// lets it).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/BootStates.h"
#include "core/GameCore.h"
#include "core/GameStateManager.h"
#include "support/CoreFakes.h"
#include "support/CoreGui.h"

namespace {

using tvk::test::Trace;

class LoadMapStub : public gsBaseGameState {
public:
    LoadMapStub() { SetName("LoadMap"); }
};

class BootStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameCore::ResetStatics();
        GameCore::gdiface = &rules;
        GameStateManager::Create();
        gsm = GameStateManager::GetInstance();
        gsm->RegisterGameState(video = new gsVideoPlayback());
        gsm->RegisterGameState(startup = new gsStartup());
        gsm->RegisterGameState(menu = new gsMainMenu());
        gsm->RegisterGameState(boot = new gsBoot());
    }
    void TearDown() override
    {
        destruction.Finish();
        GameStateManager::Destroy();
        GameCore::ResetStatics();
    }

    // Enters the state with a clean trace.
    void Enter(const char* name)
    {
        trace.clear();
        gsm->ChangeState(name, true);
    }
    void Frame() { gsm->AdvanceTime(0.1f); }
    // Lets the destruction end and runs frames until the state has seen it.
    void FinishDestruction()
    {
        destruction.Finish();
    }

    bool Has(const std::string& line) const { return std::find(trace.begin(), trace.end(), line) != trace.end(); }

    Trace trace;
    tvk::test::CoreGui gui{4711, 175710, 200023};
    tvk::test::SoundRecorder sound{trace};
    tvk::test::DestructionRecorder destruction{trace};
    tvk::test::RulesRecorder rules{trace};
    GameStateManager* gsm = nullptr;
    gsVideoPlayback* video = nullptr;
    gsStartup* startup = nullptr;
    gsMainMenu* menu = nullptr;
    gsBoot* boot = nullptr;
};

TEST_F(BootStatesTest, BootAdvancesTheSound)
{
    Enter("Boot");
    Frame();
    EXPECT_EQ(sound.advances, 1);
}

TEST_F(BootStatesTest, InGameIntroShowsAtOnceWithoutDestroyingTheWorld)
{
    video->SetParameter("VIDEO_FILE", "intro.bik");
    video->SetParameter("use_intro_ingame", nullptr);
    Enter("VideoPlayback");
    // (The file name goes to the page's video area, which plays it once videos exist.)
    EXPECT_TRUE(gui.Visible("video_intro_ingame"));
    EXPECT_EQ(destruction.started, 0);
    EXPECT_EQ(video->GetVideoKind(), gsVideoPlayback::INTRO);
}

TEST_F(BootStatesTest, VideoWaitsForTheDestructionAndTheScorePage)
{
    g_gui->ShowPage("score");
    video->SetParameter("VIDEO_FILE", "outro.bik");
    video->SetParameter("USE_OUTRO", nullptr);
    Enter("VideoPlayback");
    EXPECT_EQ(trace, (Trace{"destruction started"}));
    EXPECT_TRUE(gui.Visible("loading2"));
    EXPECT_TRUE(gui.Visible("score"));
    Frame();
    FinishDestruction();
    Frame();  // the score page still holds it back
    EXPECT_FALSE(gui.Visible("video_outro"));
    g_gui->HidePage("score");
    Frame();
    EXPECT_TRUE(gui.Visible("video_outro"));
    EXPECT_EQ(video->GetVideoKind(), gsVideoPlayback::INTRO);
}

TEST_F(BootStatesTest, WithoutAWorldToDestroyTheVideoShowsOnTheNextFrame)
{
    tvk::WorldDestructionSeam::Install(nullptr);  // no world subsystem: nothing to destroy
    video->SetParameter("USE_ATTRACT", nullptr);
    Enter("VideoPlayback");
    EXPECT_FALSE(gui.Visible("video_attract_demo"));
    Frame();
    EXPECT_TRUE(gui.Visible("video_attract_demo"));
}

TEST_F(BootStatesTest, StartupSkippingTheMenuGoesOnToLoadMapFromItsEnter)
{
    gsm->RegisterGameState(new LoadMapStub());
    startup->SetParameter("SKIP_MAIN_MENU", "1");
    Enter("Startup");
    EXPECT_STREQ(gsm->GetActiveState()->GetName(), "LoadMap");
    // The rest of Enter still ran: the title page was made current, the boot resources left.
    EXPECT_TRUE(gui.Current("startup"));
    EXPECT_EQ(g_gui->GetLastMemoryEvent(), 2u);
    // The flag is consumed: the next entry (back from the level) stays on the title page, without
    // releasing the resources again.
    EXPECT_FALSE(startup->GetSkipMainMenu());
    g_gui->UpdateResources(3);
    Enter("Startup");
    EXPECT_STREQ(gsm->GetActiveState()->GetName(), "Startup");
    EXPECT_EQ(g_gui->GetLastMemoryEvent(), 3u);
}

TEST_F(BootStatesTest, StartupMusicWaitsForTheEndOfPostInit)
{
    GameCore::s_running_post_init = true;
    Enter("Startup");
    Frame();
    EXPECT_FALSE(Has("music start"));
    GameCore::s_running_post_init = false;
    startup->SetParameter("ERR_MSG", "4711");
    trace.clear();
    Frame();
    EXPECT_EQ(trace, (Trace{"main menu enter", "sound enable 1088", "music start"}));
    EXPECT_EQ(gui.Message(), "#4711 accept");
    trace.clear();
    g_gui->HideMessagePages();
    Frame();  // both happen once
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(gui.Message(), "");
    // Leaving turns the GUI handling on (the title page turned the menu mouse off).
    EXPECT_FALSE(g_gui->IsMenuMouseEnabled());
    gsm->ChangeState("Boot", true);
    EXPECT_TRUE(g_gui->IsMenuMouseEnabled());
    EXPECT_TRUE(g_gui->IsMenuSoundEnabled());
    EXPECT_EQ(g_gui->GetPendingMenuSounds(), 2u);
}

TEST_F(BootStatesTest, StartupDestroysAWorldBeforeItsPage)
{
    startup->SetParameter("destroyworld", nullptr);
    Enter("Startup");
    EXPECT_TRUE(gui.Current("loading2"));
    trace.clear();
    Frame();
    EXPECT_EQ(trace, (Trace{"destruction started"}));
    FinishDestruction();
    Frame();
    EXPECT_TRUE(gui.Current("startup"));
    EXPECT_FALSE(gui.Visible("loading2"));
}

TEST_F(BootStatesTest, MenuDestructionWaitsWhileTheScorePageIsCurrent)
{
    menu->SetParameter("DestroyWorld", nullptr);
    menu->SetParameter("GotoScorePage", nullptr);
    Enter("MainMenu");
    EXPECT_TRUE(gui.Visible("score"));
    EXPECT_EQ(gui.Back("score"), "loading2");
    EXPECT_EQ(gui.Back("loading2"), "mainmenu");
    EXPECT_FALSE(Has("main menu enter"));  // a world is still to go
    g_gui->SetCurrentPage("score", false, false);
    Frame();
    EXPECT_EQ(destruction.started, 0);
    g_gui->SetCurrentPage(static_cast<GuiPage*>(nullptr), false, false);
    Frame();
    EXPECT_EQ(destruction.started, 1);
    FinishDestruction();
    // The callback ran on the destruction task's thread.
    EXPECT_TRUE(Has("sound enable 1088"));
    EXPECT_TRUE(Has("main menu enter"));
    trace.clear();
    menu->SetParameter("SkillPointsAdded", nullptr);
    Frame();
    EXPECT_EQ(trace, (Trace{"music start"}));
    EXPECT_FALSE(gui.Visible("loading2"));
    EXPECT_EQ(gui.Message(), "#175710 accept");
}

TEST_F(BootStatesTest, GalleryScoreWithoutScorePageTakesTheDestructionPath)
{
    menu->SetParameter("GotoSGScorePage", nullptr);
    menu->SetParameter("GoToMissionSelectAfterDestroyWorld", nullptr);
    menu->SetParameter("DestroyWorld", nullptr);
    Enter("MainMenu");
    EXPECT_TRUE(gui.Visible("loading2"));
    EXPECT_EQ(gui.Back("loading2"), "shooting_gallery");
    EXPECT_EQ(gui.Back("shooting_gallery"), "mainmenu");
    EXPECT_FALSE(gui.Visible("score_gallery"));
}

TEST_F(BootStatesTest, MenuPlainPathAndExit)
{
    menu->SetParameter("ShowCredits", nullptr);
    Enter("MainMenu");
    EXPECT_EQ(trace, (Trace{"sound disable 4294967295", "sound enable 1088", "main menu enter", "music start"}));
    EXPECT_TRUE(gui.Visible("credits"));
    EXPECT_EQ(gui.Back("credits"), "mainmenu");
    // Into the weapon selection the music plays on; anywhere else it stops.
    class WeaponSelection : public gsBaseGameState {
    public:
        WeaponSelection() { SetName("WeaponSelection"); }
    };
    gsm->RegisterGameState(new WeaponSelection());
    trace.clear();
    gsm->ChangeState("WeaponSelection", true);
    EXPECT_TRUE(trace.empty());
    Enter("MainMenu");
    trace.clear();
    gsm->ChangeState("Boot", true);
    EXPECT_EQ(trace, (Trace{"music stop", "sound disable 64"}));
}

TEST_F(BootStatesTest, NetworkCheckKeepsThirtyOneCharactersAndReportsTheOfflineNetwork)
{
    Enter("MainMenu");
    const std::string page(40, 'p');
    gsm->SendEvent("checknetwork", const_cast<char*>(page.c_str()));
    EXPECT_TRUE(menu->IsNetworkCheckPending());
    EXPECT_EQ(std::string(menu->GetNetworkCheckPage()), page.substr(0, 31));
    trace.clear();
    Frame();
    EXPECT_FALSE(menu->IsNetworkCheckPending());
    EXPECT_EQ(gui.Message(), "#200023 back");
    EXPECT_FALSE(menu->OnEvent("Other", nullptr));
}

TEST_F(BootStatesTest, UnknownParametersAreRefused)
{
    EXPECT_FALSE(video->SetParameter("nothing", "x"));
    EXPECT_FALSE(startup->SetParameter("nothing", "x"));
    EXPECT_FALSE(menu->SetParameter("nothing", "x"));
    EXPECT_TRUE(startup->SetParameter("AttractVideoEnd", nullptr));
    EXPECT_TRUE(menu->SetParameter("StartMusic", nullptr));
    EXPECT_TRUE(Has("music start"));
}

}  // namespace
