// The single-player state: entering starts the world and leaving stops it, the in-game menu waits
// for the first frame and pauses nothing when its page cannot be shown, the level end fades for a second and then tells the rules, and its
// parameters with their letter-case rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/ActorTestWorld.h"
#include "actors/hud/ActorHud.h"
#include "core/GameCore.h"
#include "core/GuiCalls.h"
#include "core/GamePlaySPState.h"
#include "core/GameStateManager.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "support/CoreFakes.h"
#include "support/CoreGui.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

using tvk::test::Trace;

// Neither override calls the base class, so a level end is checked through ends, which keeps the
// results in call order, and a gallery end through its counter, not through the trace.
class LevelRules : public tvk::test::RulesRecorder {
public:
    using RulesRecorder::RulesRecorder;
    void OnLevelEnd(int result) override { ends.push_back(result); }
    void OnShootingGalleryEnd() override { ++gallery_ends; }
    std::vector<int> ends;
    int gallery_ends = 0;
};

// The GUI's pages are the fixture's parameter: the core's full set, or a game's without the menu.
template <class Pages>
class GamePlaySPFixture : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the rules can be handed over by
    // address. The statics are reset before gdiface is set, and the manager must exist before the
    // state is registered with it. The fixture keeps a plain pointer to the state and never
    // deletes it.
    GamePlaySPFixture()
    {
        GameCore::ResetStatics();
        GameCore::gdiface = &rules;
        GameStateManager::Create();
        gsm = GameStateManager::GetInstance();
        gsm->RegisterGameState(state = new gsGamePlay_SPBase());
        world.Initialize(nullptr, 42);  // paused until a state starts it
    }
    // This body runs before the members are destroyed, so the manager goes while the world, the
    // pages, the trace and the rules still exist.
    ~GamePlaySPFixture() override
    {
        GameStateManager::Destroy();
        GameCore::ResetStatics();
    }
    // A quarter second is exact in binary, so four frames add up to exactly one second; the
    // level-end test counts on that.
    void Frame() { gsm->AdvanceTime(0.25f); }
    // Matches a whole trace line and says nothing of its position or of how often it occurs.
    bool Has(const std::string& line) const { return std::find(trace.begin(), trace.end(), line) != trace.end(); }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The trace has to come before the sound recorder and the rules, which are both
    // constructed with it.
    tvk::test::ObjectStatics statics;
    World world{true};
    Trace trace;
    Pages gui;
    tvk::test::SoundRecorder sound{trace};
    LevelRules rules{trace};
    GameStateManager* gsm = nullptr;
    gsGamePlay_SPBase* state = nullptr;
};

using GamePlaySPTest = GamePlaySPFixture<tvk::test::CoreGui>;

class PagesWithoutMenu : public tvk::test::GuiFixture {
public:
    // With "loading" as the only page added here, a request for "sp_ingame" finds nothing to show
    // unless a test adds that page itself.
    PagesWithoutMenu() { AddPage(R"(<page name="loading"><area name="video"/></page>)"); }
};
using GamePlaySPWithoutMenuTest = GamePlaySPFixture<PagesWithoutMenu>;

}  // namespace

TEST_F(GamePlaySPTest, EnteringStartsTheWorldAndLeavingStopsIt)
{
    // A loading page is put up first so that the check after the frames has something to see
    // hidden.
    g_gui->SetCurrentPage("loading2", true, true);
    gsm->ChangeState("GameSPBase", true);
    EXPECT_FALSE(world.IsPaused());
    EXPECT_TRUE(Has("rules OnGameSPBaseEnter"));
    EXPECT_TRUE(Has("sound enable " + std::to_string(gsGamePlay_SPBase::GAME_CATEGORIES)));
    Frame();
    Frame();
    EXPECT_EQ(world.GetFrameCount(), 2u);
    EXPECT_FALSE(gui.Visible("loading2")) << "the first frame hides the loading pages";
    gsm->PopState(1, true);
    EXPECT_TRUE(world.IsPaused());
    EXPECT_TRUE(Has("rules OnExitLevel"));
}

// The player's HUD shows on entering and hides with its page on leaving.
TEST_F(GamePlaySPTest, EnteringShowsThePlayersHudAndLeavingHidesIt)
{
    // The core pages hold an empty "hud" page, which the HUD takes.
    auto* player = new tvk::test::TestActor();
    player->SetID(1);
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    world.AddObjectToWorld(player, true);
    world.AddPlayer(player);
    player->SetActorProperties(new ActorProperties_SPBase(player));
    player->GetActorProperties()->CreateHud();
    ActorHud* hud = player->GetActorProperties()->GetHud();
    ASSERT_NE(hud, nullptr);
    // Hidden by hand first, so that a visible HUD after the state change can only come from
    // entering the state.
    hud->HideHud(true);
    ASSERT_FALSE(hud->IsHudVisible());

    gsm->ChangeState("GameSPBase", true);
    EXPECT_TRUE(hud->IsHudVisible());
    gsm->PopState(1, true);
    EXPECT_FALSE(hud->IsHudVisible());
}

TEST_F(GamePlaySPTest, TheMenuWaitsForTheFirstFrameAndPausesTheWorld)
{
    gsm->ChangeState("GameSPBase", true);
    EXPECT_FALSE(state->OnEvent("GUI_GameMenu", nullptr)) << "refused before the first frame";
    EXPECT_FALSE(state->OnEvent("SomethingElse", nullptr));
    Frame();
    // A different event name from the one refused above: both reach the same menu, and
    // "gui_gamemenu" below closes what this one opened.
    EXPECT_TRUE(state->OnEvent("ShowGameMenuSP", nullptr));
    EXPECT_TRUE(gui.Current("sp_ingame"));
    EXPECT_TRUE(world.IsPaused());
    EXPECT_TRUE(state->OnEvent("gui_gamemenu", nullptr)) << "any letter case";
    EXPECT_FALSE(world.IsPaused()) << "the open menu closes";
    EXPECT_FALSE(gui.Visible("sp_ingame"));
}

TEST_F(GamePlaySPWithoutMenuTest, AMenuWithoutItsPageLeavesTheGameRunning)
{
    gsm->ChangeState("GameSPBase", true);
    Frame();
    // Drops the lines recorded while entering, so the sound check below sees only what the two
    // presses caused.
    trace.clear();
    // The event counts as handled although no page opens. The second press guards against a menu
    // wrongly remembered as open after the first.
    for (int press = 0; press < 2; ++press) {
        EXPECT_TRUE(state->OnEvent("GUI_GameMenu", nullptr));
        EXPECT_FALSE(world.IsPaused()) << "press " << press;
    }
    EXPECT_FALSE(Has("sound disable " + std::to_string(gsGamePlay_SPBase::ALL_CATEGORIES))) << "the game stays audible";
    Frame();
    // One frame ran before the presses and one after them, so a count of 2 shows that the world
    // still advances.
    EXPECT_EQ(world.GetFrameCount(), 2u);
}

TEST_F(GamePlaySPTest, AMenuAskedForUnderAMessageBoxLeavesTheGameRunning)
{
    gsm->ChangeState("GameSPBase", true);
    Frame();
    ASSERT_TRUE(tvk::ui::ShowMessage(4711, 0x20, nullptr, nullptr, 0));
    EXPECT_TRUE(state->OnEvent("GUI_GameMenu", nullptr));
    EXPECT_FALSE(gui.Current("sp_ingame"));
    EXPECT_FALSE(world.IsPaused()) << "no menu opened, so nothing could resume the game";
}

TEST_F(GamePlaySPTest, ALevelEndFadesForASecondOnceThenTellsTheRules)
{
    gsm->ChangeState("GameSPBase", true);
    Frame();
    EXPECT_TRUE(state->SetParameter("LevelEnd", "2"));
    Frame();
    Frame();
    // By now 0.5 s of the fade has run. Only three more unpaused frames follow, 0.75 s in all, so
    // a fade restarted here would not finish and ends would stay empty below. The result is
    // replaced all the same: the rules hear 3, not 2.
    EXPECT_TRUE(state->SetParameter("levelend", "3")) << "a second request keeps the fade running";
    Frame();
    EXPECT_TRUE(rules.ends.empty()) << "0.75 s of the fade";
    world.Pause(true);
    Frame();
    Frame();
    EXPECT_TRUE(rules.ends.empty()) << "a paused world holds the level end";
    world.Pause(false);
    // The fade stood at 0.75 s before the pause, and the two paused frames added nothing. This
    // frame brings it to 1 s and the next one goes past it, yet the rules must be told only once.
    Frame();
    Frame();
    EXPECT_EQ(rules.ends, (std::vector<int>{3}));
    EXPECT_FALSE(state->IsLevelEndPending());

    // With this parameter set first, the level end goes to OnShootingGalleryEnd instead of
    // OnLevelEnd, which is why ends still holds one entry at the end.
    EXPECT_TRUE(state->SetParameter("ShootingGallery", nullptr));
    EXPECT_TRUE(state->SetParameter("LevelEnd", "1"));
    World::LockLevelEnd();
    // Six frames are 1.5 s, longer than the fade, so only the lock can be holding the end back.
    // The request survives the wait and is carried out after the unlock without being made again.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(rules.gallery_ends, 0) << "a locked level end waits";
    World::UnlockLevelEnd();
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(rules.gallery_ends, 1);
    EXPECT_EQ(rules.ends.size(), 1u);
}

TEST_F(GamePlaySPTest, ParametersAndTheirLetterCase)
{
    EXPECT_TRUE(state->SetParameter("savemap", "maps\\b"));
    EXPECT_EQ(state->GetSaveMap(), "maps\\b");
    EXPECT_TRUE(state->SetParameter("SaveInventory", "false"));
    EXPECT_FALSE(state->GetSaveInventory());
    EXPECT_TRUE(state->SetParameter("HIDESAVING", ""));
    EXPECT_TRUE(state->GetHideSaving());
    EXPECT_TRUE(state->SetParameter("InitialCheckpoint", "x"));
    EXPECT_FALSE(state->SetParameter("Unknown", "x"));

    char buffer[8];
    // Unlike the parameters above, this name is matched by exact case for both setting and
    // reading. The value goes in as "1" or "0" and is read back as "true" or "false".
    EXPECT_TRUE(state->SetParameter("multi_shooting_galery", "1"));
    EXPECT_TRUE(state->GetParameter("multi_shooting_galery", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "true");
    EXPECT_FALSE(state->GetParameter("MULTI_SHOOTING_GALERY", buffer, sizeof buffer)) << "exact case only";
    EXPECT_FALSE(state->SetParameter("Multi_Shooting_Galery", "0"));
    EXPECT_TRUE(state->SetParameter("multi_shooting_galery", "0"));
    EXPECT_TRUE(state->GetParameter("multi_shooting_galery", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "false");
    // Filled with a known byte to show that a refused read leaves the buffer alone. "false" takes
    // five characters and a terminator, so a size of 5 is refused and 6 is just enough.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(state->GetParameter("multi_shooting_galery", buffer, 5)) << "no room for the terminator";
    EXPECT_EQ(buffer[0], 'x') << "nothing written";
    EXPECT_TRUE(state->GetParameter("multi_shooting_galery", buffer, 6));
    EXPECT_STREQ(buffer, "false");

    state->WantSaveCheckpoint();
    EXPECT_TRUE(state->IsSaveRequested());
}

// Actors made once the state is prepared or entered get the single-player properties.
TEST_F(GamePlaySPTest, PreparingOrEnteringInstallsTheSinglePlayerActorProperties)
{
    struct Case {
        const char* how;
        void (*run)(GameStateManager&);
    } const cases[] = {
        {"prepare", [](GameStateManager& states) { states.PrepareNextState("GameSPBase"); }},
        {"enter", [](GameStateManager& states) { states.ChangeState("GameSPBase", true); }},
    };
    for (const Case& c : cases) {
        // The creation method is static, so it is cleared for each case; otherwise the second case
        // could pass on what the first one installed.
        Actor::SetActorPropertiesCreationMethod(nullptr);
        c.run(*gsm);
        Actor::PropertiesFactory make = Actor::GetActorPropertiesCreationMethod();
        ASSERT_NE(make, nullptr) << c.how;
        Actor actor;
        // Declared after the actor, so the properties are destroyed before the actor they were
        // made for.
        std::unique_ptr<ActorProperties> properties(make(&actor));
        EXPECT_NE(dynamic_cast<ActorProperties_SPBase*>(properties.get()), nullptr) << c.how;
    }
    // Cleared again so that the static method does not carry over into later tests.
    Actor::SetActorPropertiesCreationMethod(nullptr);
}

// "Resume" and closing the menu start the world again only when the page left showing lets it run.
TEST_F(GamePlaySPTest, LeavingTheMenuUnpausesOnlyOverAnUnpausePage)
{
    gsm->ChangeState("GameSPBase", true);
    Frame();
    GuiPage* under = g_gui->GetPage("maplist");
    ASSERT_NE(under, nullptr);
    // The unpause field is the flag given to the page under the menu, and paused_after is the
    // world's expected state once the menu is left.
    struct Case {
        const char* how;
        bool unpause;
        bool paused_after;
    } const cases[] = {
        {"Resume", true, false},
        {"Resume", false, true},
        {"GUI_GameMenu", true, false},
        {"GUI_GameMenu", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.unpause ? " over an unpause page" : " over a pausing page"));
        // Every case starts with no page showing and a running world, since a case over a pausing
        // page ends with the world paused.
        g_gui->HideVisiblePages();
        world.Pause(false);
        under->SetUnpause(c.unpause);
        ASSERT_TRUE(g_gui->SetCurrentPage(under, true, true));
        ASSERT_TRUE(state->OnEvent("GUI_GameMenu", nullptr));
        ASSERT_TRUE(gui.Current("sp_ingame"));
        ASSERT_TRUE(world.IsPaused());
        // "Resume" reaches the state as a parameter, while the menu event is simply sent a second
        // time, which closes the open menu.
        if (std::strcmp(c.how, "Resume") == 0) {
            EXPECT_TRUE(state->SetParameter("Resume", nullptr));
        } else {
            EXPECT_TRUE(state->OnEvent(c.how, nullptr));
            EXPECT_FALSE(gui.Visible("sp_ingame"));
        }
        EXPECT_EQ(world.IsPaused(), c.paused_after);
    }
}

// An open page that blurs what is under it hides the world: the frame is cleared, not drawn.
TEST_F(GamePlaySPTest, AnOpenBlurringPageCoversTheWorld)
{
    tvk::test::RenderRecorder render;
    gsm->ChangeState("GameSPBase", true);
    Frame();
    GuiPage* cover = g_gui->GetPage("credits");
    ASSERT_NE(cover, nullptr);
    cover->SetBlurTime(0.5f);
    ASSERT_TRUE(g_gui->SetCurrentPage(cover, true, true));
    gui.Frames(4, 1.0f);  // past its show transition
    ASSERT_FALSE(cover->IsInOnShowTransition());
    // Clears are counted from here, so those made by earlier frames do not matter. The blurring
    // page must add exactly one, and the same page without its blur none.
    const int before = render.clears;
    state->Render();
    EXPECT_EQ(render.clears, before + 1);
    g_gui->HideVisiblePages();
    cover->SetBlurTime(GuiPage::kNever);
    ASSERT_TRUE(g_gui->SetCurrentPage(cover, true, true));
    state->Render();
    EXPECT_EQ(render.clears, before + 1) << "a page without a blur leaves the world drawn";
}

// A shooting gallery starts paused under its start page, which is told how many play.
TEST_F(GamePlaySPTest, AShootingGalleryStartsUnderItsStartPage)
{
    // These rules differ from the fixture's only in reporting a shooting gallery, and they write
    // to the same trace.
    struct GalleryRules : LevelRules {
        using LevelRules::LevelRules;
        bool isShootingGallery() override { return true; }
    } gallery{trace};
    GameCore::gdiface = &gallery;
    // The page's event handler sets a game variable, which the GUI host records as "game ran=one".
    // That single line proves the event for one player was sent, and sent once.
    gui.AddPage(R"(<page name="shoot_to_start"><area name="player_number_icon_1"/>
                   <event name="players_count_1">$GAME.ran = "one";</event></page>)");
    gsm->ChangeState("GameSPBase", true);
    Frame();
    EXPECT_TRUE(gui.Current("shoot_to_start"));
    EXPECT_TRUE(world.IsPaused());
    EXPECT_EQ(gui.host.trace, std::vector<std::string>{"game ran=one"});
    // The local rules die with this test body, before the fixture's destructor takes down the
    // manager, so the pointer must go back to rules that are still alive.
    GameCore::gdiface = &rules;
}

// The demo's in-game menu is a page the state can open: it blurs the level and offers its three
// commands.
TEST_F(GamePlaySPWithoutMenuTest, TheDemosInGameMenuOpensOverTheLevel)
{
    // The page is read from the source tree's own data, so renaming one of its buttons or removing
    // its blur fails this test.
    const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(tvk::test::SourceDir() / "data/gui/pages/sp_ingame.xml");
    GuiPage* page = gui.AddPage(std::string(bytes.begin(), bytes.end()));
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetBlurTime(), GuiPage::kNever);
    for (const char* button : {"resume", "load_checkpoint", "quit"}) EXPECT_NE(page->GetButton(button, false), nullptr) << button;
    gsm->ChangeState("GameSPBase", true);
    Frame();
    EXPECT_TRUE(state->OnEvent("GUI_GameMenu", nullptr));
    EXPECT_TRUE(g_gui->IsCurrentPage("sp_ingame"));
    EXPECT_TRUE(world.IsPaused());
}
