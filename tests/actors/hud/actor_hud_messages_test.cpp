// The HUD's text panels: game logs, radio panel, use information, notification, level timer,
// mini-game counter, objectives panel and the effective-shoot-range readout.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "actors/hud/HudPanelDoubles.h"
#include "actors/hud/HudPanelPage.h"
#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "gui/GuiEdit.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// A text library in memory for the run.
class Library {
public:
    // The database is a process-wide global, so a test declares its Library before its PanelRun.
    // Locals are destroyed in reverse order, which keeps the texts loaded for as long as the HUD
    // that reads them exists. The result goes into loaded because a constructor cannot use
    // ASSERT_TRUE; tests check it where their outcome depends on the texts.
    explicit Library(const std::vector<TextLibraryEntry>& entries)
    {
        const std::vector<uint8_t> bytes = WriteTextLibrary(entries, 0);
        g_textdatabase = new TextDatabase;
        loaded = g_textdatabase->LoadFromMemory(bytes.data(), uint32_t(bytes.size()), 0, false);
    }
    // Releasing the global here also covers a test that leaves early through an ASSERT, so the
    // next test does not start with these texts.
    ~Library() { TextDatabase_FreeTextLibrary(); }
    bool loaded = false;
};

// A one-player HUD on the panel page, with doubles for the title, the aimed weapons and the
// controller that tests set and read directly.
struct PanelRun {
    PanelRun() : f(HudPanelPage(1))
    {
        // The constructor body runs after every member is built, so the controller already exists
        // here although it is declared last.
        f.player->SetControllerActor(controller);
        // A step of zero seconds gives the HUD one update without using up any of the times that
        // the tests measure.
        f.hud->AdvanceTime(0.0f);
    }
    std::string Text(const char* name) const { return f.TextOf(name); }
    bool Visible(const char* name) const { return f.Area(name)->IsVisible(); }

    HudFixture f;
    PanelTitle title;
    AimedWeapons weapons;
    HudController* controller = new HudController();  // the player owns it
};

TEST(ActorHudMessages, TheFourthLogLineReplacesTheFirstAtTheNewestPlace)
{
    PanelRun run;
    ActorHud& hud = *run.f.hud;
    const char* lines[] = {"game_log_text1", "game_log_text2", "game_log_text3"};
    hud.GameLog_SetTextASCII("one", true);
    run.f.hud->AdvanceTime(1.0f);
    hud.GameLog_SetTextASCII("two", true);
    hud.GameLog_SetTextASCII("three", true);
    hud.GameLog_SetTextASCII("four", true);
    EXPECT_EQ(run.Text(lines[0]), "four");
    // Each step rotates the places; the newest line always stands where line 3 was laid out.
    EXPECT_EQ(run.f.Area(lines[0])->Placement().position.y, 30.0f);
    EXPECT_EQ(run.f.Area(lines[1])->Placement().position.y, 10.0f);
    EXPECT_EQ(run.f.Area(lines[2])->Placement().position.y, 20.0f);
    run.f.hud->AdvanceTime(6.5f);
    for (const char* line : lines) EXPECT_TRUE(run.Visible(line)) << line;
    run.f.hud->AdvanceTime(0.5f);
    for (const char* line : lines) EXPECT_FALSE(run.Visible(line)) << line << ": 7 s after it was added";
    EXPECT_GT(run.title.flag_clears, 0) << "the first log's step clears the objective flags";
}

// The two logs keep separate ids: 501 in the second is not found in the first. Replacing works in
// place, so 502 appears in the same line and 501 is no longer found. An id is held in the element
// as "#" and its number, which is what Text() returns.
TEST(ActorHudMessages, LogTextIdsAreFoundAndReplaced)
{
    PanelRun run;
    ActorHud& hud = *run.f.hud;
    hud.GameLog2_SetTextID(501);
    EXPECT_TRUE(hud.GameLog2_IsTextID(501));
    EXPECT_FALSE(hud.GameLog_IsTextID(501));
    hud.GameLog2_ReplaceTextID(501, 502);
    EXPECT_EQ(run.Text("game_log2_text1"), "#502");
    EXPECT_FALSE(hud.GameLog2_IsTextID(501));
}

// Two texts of 200 characters would join to 400. The cut keeps the first text whole and leaves 255
// - 200 = 55 characters of the second, with no separator between them. The log and the use prompt
// share this limit.
TEST(ActorHudMessages, JoinedTextsAreCutAt255Characters)
{
    Library library({{7001, "A", std::u16string(200, u'a')}, {7002, "B", std::u16string(200, u'b')}});
    ASSERT_TRUE(library.loaded);
    PanelRun run;
    run.f.hud->GameLog_SetTextID2(7001, 7002);
    run.f.hud->UseInfo_SetTextID2(7001, 7002);
    for (const char* name : {"game_log_text1", "use_info_text"}) {
        const std::string text = run.Text(name);
        EXPECT_EQ(text.size(), 255u) << name;
        EXPECT_EQ(text, std::string(200, 'a') + std::string(55, 'b')) << name;
    }
}

// The prefix is removed together with the space after it, and it also decides the icon's colour. A
// text without a known prefix is shown whole, with the icon hidden, so no colour is checked for
// it.
TEST(ActorHudMessages, RadioPrefixesChooseTheIcon)
{
    struct Case {
        const char* text;
        const char* shown;
        bool icon;
        uint32_t color;
    };
    const Case cases[] = {{"RADIO: Move out", "Move out", true, 0xff00ff00u},
                          {"MOBILE: Call me", "Call me", true, 0xff0000ffu},
                          {"Plain words", "Plain words", false, 0u}};
    for (const Case& c : cases) {
        PanelRun run;
        run.f.hud->PDA_SetTextASCII(c.text, true);
        EXPECT_TRUE(run.Visible("pda_area")) << c.text;
        EXPECT_EQ(run.Text("pda_text"), c.shown);
        EXPECT_EQ(run.Visible("pda_icon"), c.icon) << c.text;
        if (c.icon) {
            EXPECT_EQ(run.f.Area("pda_icon")->GetColor(), c.color) << c.text;
        }
    }
}

// With game 2 the prompt survives a frame of 1/30 s and is gone once 0.53 s have passed. With game
// 1 the first step already removes it, so a prompt there has to be set again for each frame in
// which it should show.
TEST(ActorHudMessages, AUsePromptLastsHalfASecondOrOneFrame)
{
    for (int32_t game : {2, 1}) {
        PanelRun run;
        run.title.game_name = game;
        run.f.hud->UseInfo_SetTextASCII("Open", true);
        EXPECT_TRUE(run.f.hud->UseInfo_IsVisible());
        EXPECT_FLOAT_EQ(run.f.PageTime(), 0.7f) << "interact_show ran";
        run.f.hud->AdvanceTime(1.0f / 30.0f);
        EXPECT_EQ(run.f.hud->UseInfo_IsVisible(), game != 1) << game;
        run.f.hud->AdvanceTime(0.5f);
        EXPECT_FALSE(run.f.hud->UseInfo_IsVisible()) << game;
    }
}

// The two steps end at 2.9 s and 3.1 s, on either side of the limit, so float rounding at exactly
// 3 s cannot decide the result.
TEST(ActorHudMessages, NotificationStaysThreeSeconds)
{
    PanelRun run;
    run.f.hud->Notification_SetTextASCII("Saved", false);
    EXPECT_TRUE(run.Visible("TEXT_NOTIFICATIONS"));
    EXPECT_EQ(run.Text("text_message"), "Saved");
    run.f.hud->AdvanceTime(2.9f);
    EXPECT_TRUE(run.Visible("TEXT_NOTIFICATIONS"));
    run.f.hud->AdvanceTime(0.2f);
    EXPECT_FALSE(run.Visible("TEXT_NOTIFICATIONS"));
}

// Seconds are cut, not rounded: 75.9 gives 01:15. Negative time shows zero. The huge value is held
// at the largest 32-bit int, 2147483647 = 35791394 × 60 + 7, hence 35791394:07.
TEST(ActorHudMessages, TheLevelTimerShowsWholeMinutesAndSeconds)
{
    struct Case {
        float remaining;
        const char* shown;
        bool pulsing;
    };
    // A timer far beyond the int range or not a number still reads as digits in range.
    const Case cases[] = {{75.9f, "01:15", false},
                          {5.5f, "00:05", true},
                          {-3.0f, "00:00", true},
                          {3.0e10f, "35791394:07", false},
                          {std::numeric_limits<float>::quiet_NaN(), "00:00", false}};
    for (const Case& c : cases) {
        PanelRun run;
        World& world = run.f.actors.world;
        // The text pulses when less than this remains: 5.5 and -3 do, 75.9 does not. Not a number
        // does not pulse either, since an ordered comparison with it is false.
        world.SetTimerPulsingTime(10.0f);
        world.TimerStart(c.remaining);
        run.f.hud->Timer_Show(true);
        // The zero step writes the text while leaving the remaining time as it was started.
        run.f.hud->AdvanceTime(0.0f);
        EXPECT_EQ(run.Text("timer_text"), c.shown) << c.remaining;
        EXPECT_EQ(run.f.Area("timer_text")->IsPulsing(), c.pulsing) << c.remaining;
    }
}

// A negative total means "not given" and keeps the last one, so 3 with -1 reads 3/10. Zero is a
// real value that removes the total, leaving just "4".
TEST(ActorHudMessages, TheMinigameCounterKeepsWhatIsNotGiven)
{
    PanelRun run;
    ActorHud& hud = *run.f.hud;
    hud.MinigameCounterShow(true, 1, 10);
    hud.MinigameCounterShow(true, 3, -1);
    EXPECT_EQ(run.Text("minigame_counter"), "3/10");
    EXPECT_TRUE(run.Visible("minigame_counter_area"));
    hud.MinigameCounterShow(true, 4, 0);
    EXPECT_EQ(run.Text("minigame_counter"), "4");
    hud.MinigameCounterShow(false, -1, -1);
    EXPECT_FALSE(run.Visible("minigame_counter_area"));
}

TEST(ActorHudMessages, TheChatLineSendsWhatWasTypedAfterThePrompt)
{
    PanelRun run;
    ActorHud& hud = *run.f.hud;
    auto* edit = dynamic_cast<GuiEdit*>(run.f.Area("game_log_edit"));
    hud.GameLog_SayBegin(true);
    EXPECT_TRUE(edit->IsVisible());
    // Nothing has been typed yet, so these ten characters are the prompt itself. Ending the line
    // has to tell them from typed text, or an empty message would be sent.
    EXPECT_EQ(edit->GetCharCountSys(), 10);
    hud.GameLog_SayEnd(true);
    EXPECT_TRUE(run.title.chat.empty()) << "nothing typed, nothing sent";
    hud.GameLog_SayBegin(false);
    // The characters go in behind the prompt, and the message that arrives holds only them. The
    // comparison below is with the whole chat list, so it also proves that the first, empty line
    // added nothing.
    for (char c : std::string("hi there")) edit->InsertChar(c);
    hud.GameLog_SayEnd(true);
    EXPECT_FALSE(edit->IsVisible());
    EXPECT_EQ(run.title.chat, (std::vector<std::string>{"all:hi there"}));
}

// Text 121000 is the suffix that carries the number of sub-targets. It is joined after a space,
// and its first "%d" becomes 3, while the second "%d" and the "%%" stay. The texts therefore must
// not be passed to a printf-style call as the format, where "%s" would read an argument that is
// not there. The 300-character text is cut at 255, which leaves no room for the suffix.
TEST(ActorHudObjectives, SubTargetTextsFillOnlyTheirCount)
{
    Library library({{600, "HUNT", u"Hunt %s at 50%"}, {121000, "LEFT", u"(%d left, %d%%)"},
                     {601, "LONG", std::u16string(300, u'x')}});
    ASSERT_TRUE(library.loaded);
    PanelRun run;
    struct Case {
        int32_t text_id, count;
        std::string shown;
    };
    // Library texts are data: one "%d" takes the count, every other '%' stays as written.
    const Case cases[] = {{600, 3, "Hunt %s at 50% (3 left, %d%%)"}, {601, 2, std::string(255, 'x')}};
    for (const Case& c : cases) {
        ActorHud::HudObjective objective;
        objective.text_id = c.text_id;
        objective.active_sub_targets = c.count;
        run.f.hud->Objectives_ShowObjective(objective, 0);
        EXPECT_EQ(run.Text("objectives_text1"), c.shown) << c.text_id;
        EXPECT_TRUE(run.f.Area("objectives_text1")->IsHighlited());
    }
}

TEST(ActorHudObjectives, AChangePopsThePanelUpWithTheList)
{
    // Ids 610 and 611 differ but hold the same words, so the repeated objective further down can
    // be recognised only by comparing the texts, not the ids.
    Library library({{610, "SAME", u"Same"}, {611, "SAME2", u"Same"}, {612, "OTHER", u"Other"}});
    PanelRun run;
    ActorHud& hud = *run.f.hud;
    ActorHud::HudObjective first, completed;
    first.text_id = 612;
    completed.text_id = 610;
    completed.completed = true;
    run.title.objectives = {first, completed};
    hud.Objectives_OnObjectiveChanged(first, 2);
    EXPECT_FALSE(run.Visible("objectives_area")) << "code 2 changes nothing shown";
    hud.Objectives_OnObjectiveChanged(first, 1);
    EXPECT_TRUE(run.Visible("objectives_area"));
    EXPECT_FLOAT_EQ(hud.GetObjectivesTimer(), 10.0f);
    EXPECT_EQ(run.Text("objectives_text1"), "#612");
    EXPECT_EQ(run.Text("objectives_text2"), "#610");
    EXPECT_FALSE(run.f.Area("objectives_text2")->IsHighlited()) << "completed";
    EXPECT_FALSE(run.Visible("objectives_text3"));
    // An objective whose alternative text repeats its text does not pop the panel up.
    hud.Objectives_Hide();
    ActorHud::HudObjective repeated;
    repeated.text_id = 610;
    repeated.alt_text_id = 611;
    hud.Objectives_OnObjectiveChanged(repeated, 1);
    EXPECT_FALSE(run.Visible("objectives_area"));
    // Steps count the panel's time down.
    hud.Objectives_OnObjectiveChanged(first, 1);
    // The second pop-up starts again from 10 s: at 9 s the panel is still there, at 10.5 s it is
    // gone and the info element is shown.
    run.f.hud->AdvanceTime(9.0f);
    EXPECT_TRUE(run.Visible("objectives_area"));
    run.f.hud->AdvanceTime(1.5f);
    EXPECT_FALSE(run.Visible("objectives_area"));
    EXPECT_TRUE(run.Visible("objectives_info"));
}

// The distance shown is not truncated: 27.5 reads as 28. Its 80 points lie halfway between the 150
// at 10 yards and the 10 at 50.
TEST(ActorHudReadout, DistanceGivesPoints)
{
    struct Case {
        float distance;
        const char* shown;
    };
    const Case cases[] = {{10.0f, "10 yd. (150 pts)"}, {27.5f, "28 yd. (80 pts)"}, {50.0f, "50 yd. (10 pts)"}};
    for (const Case& c : cases) {
        PanelRun run;
        TestActor* target = run.f.actors.AddActor(40);
        target->SetPosition(VECTOR3(c.distance, 0.0f, 0.0f));
        run.controller->locked = target;
        run.controller->weapon = target;  // any object stands for the aimed weapon
        // The readout needs this flag besides a locked target and a weapon. The next test leaves
        // it unset and gets the aim hint instead.
        run.controller->info_visible = true;
        run.f.hud->AdvanceTime(0.0f);
        EXPECT_EQ(run.Text("esr_text_2"), c.shown) << c.distance;
        EXPECT_EQ(run.Text("esr_text_1"), "");
        EXPECT_TRUE(run.Visible("aim_info"));
        EXPECT_EQ(run.Text("esr_name_2"), "Distance:");
    }
}

// The last locked actor is static state that outlives a step, so it must be forgotten when the
// actor goes, or later readers would follow a dangling pointer.
TEST(ActorHudReadout, ADeletedTargetCountsAsNone)
{
    PanelRun run;
    TestActor* target = run.f.actors.AddActor(41);
    run.controller->locked = target;
    run.controller->weapon = target;
    run.f.hud->AdvanceTime(0.0f);
    EXPECT_EQ(ActorHud::GetLastLockedActor(), target);
    EXPECT_EQ(run.Text("notif_aim_info"), "#130095") << "no readout: the aim hint";
    run.controller->locked = nullptr;
    run.f.actors.world.RemoveObjectFromWorld(target, true);
    delete target;
    // Asked before the next HUD step, so the forgetting cannot depend on AdvanceTime.
    EXPECT_EQ(ActorHud::GetLastLockedActor(), nullptr);
    run.f.hud->AdvanceTime(0.0f);
    EXPECT_FALSE(run.Visible("aim_info"));
}

TEST(ActorHudMessages, ScriptCallsReachThePanels)
{
    PanelRun run;
    ScriptTestState state;
    ScriptBinding<ActorHud>::Push(state.L(), run.f.hud.get(), false);
    lua_setglobal(state.L(), "hud");
    // The cases run in order on one HUD, and the checks below read the state they leave together.
    // Arguments left out in a script behave as "not given": the counter keeps its total of 3 and
    // the progress bar its 0.4.
    const ScriptCase cases[] = {
        {"hud:MinigameCounterShow(true, 1, 3) hud:MinigameCounterShow(true, 2)", true, ""},
        {"hud:UseInfo_SetProgress(true, 0.4) hud:UseInfo_SetProgress(true)", true, ""},
        {"hud:UseInfo_SetTextASCII('Open') return hud:UseInfo_IsVisible()", true, "true"},
        {"hud:Notification_SetText('Saved')", true, ""},
        {"hud:GameLog2_SetText('first') hud:GameLog2_SetTextID(5)", true, ""},
    };
    ExpectScriptCases(state, cases);
    EXPECT_EQ(run.Text("minigame_counter"), "2/3") << "the total is kept";
    EXPECT_FLOAT_EQ(run.f.Bar("use_info_progress")->GetValue(), 0.4f) << "no number leaves the value";
    EXPECT_TRUE(run.Visible("use_info_progress"));
    EXPECT_EQ(run.Text("text_message"), "Saved");
    EXPECT_FALSE(run.f.Text("text_message")->GetText().safe);
    EXPECT_EQ(run.Text("game_log2_text1"), "first");
    EXPECT_EQ(run.Text("game_log2_text2"), "#5");
    // The same script function takes a number as a text id, where a string is shown as it stands.
    ASSERT_TRUE(state.Run("hud:Notification_SetText(42)").ok);
    EXPECT_EQ(run.Text("text_message"), "#42");
}

}  // namespace
}  // namespace tvk::test
