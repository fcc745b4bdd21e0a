// The GUI manager: page roles, page switching and history, message boxes and their answers, the
// command words, menu sounds, page order, list files; pages: transitions, the time event and the
// background blur; buttons: confirmations; navigation between buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiButton.h"
#include "gui/GuiLists.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "support/GuiFixture.h"

namespace {

using tvk::test::GuiFixture;

// A page with the given name and extra attributes, and optional content.
std::string Page(const std::string& name, const std::string& attributes = "", const std::string& content = "")
{
    // Attributes and content go into the markup as they stand, without escaping, so a caller
    // supplies well-formed XML: attribute values with their own quotes, as in Page("a",
    // "cursor=\"1\"").
    return "<page name=\"" + name + "\" " + attributes + ">" + content + "</page>";
}

// The six message pages, each with its text area and four buttons.
void AddMessagePages(GuiFixture& f)
{
    // One string serves all six pages. The message tests look up "$confirm" and "$confirm_yes" by
    // name, so renaming an area here breaks them.
    const std::string content = R"(<text name="$confirm"/>
        <button name="$confirm_yes" position="0,0" size="100,20"/>
        <button name="$confirm_no" position="200,0" size="100,20"/>
        <button name="$confirm_accept" position="0,40" size="100,20"/>
        <button name="$confirm_back" position="200,40" size="100,20"/>)";
    // The digit is the message level counted from one, and each level has a normal and a wide
    // page. Level 0 in GetMessageLevel() thus belongs to "$confirm_1" or "$confirm_1_wide".
    for (const char* name : {"$confirm_1", "$confirm_1_wide", "$confirm_2", "$confirm_2_wide", "$confirm_3", "$confirm_3_wide"})
        f.AddPage(Page(name, "", content));
}

// Widens byte by byte without decoding UTF-8, so it suits ASCII text only: a character of two
// bytes would become two wrong units.
std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* c = text; *c; ++c) out += char16_t(*c);
    return out;
}
// The result points into the buffer of s and copies nothing. Callers keep the string in a named
// variable for as long as the pointer is used; a temporary from U() would be gone at the end of
// the full expression. The cast relies on wchar16 being as wide as char16_t.
const wchar16* W(const std::u16string& s) { return reinterpret_cast<const wchar16*>(s.c_str()); }

// Two pages may share a name: both stay in the list and count, yet the role goes to the later one
// while a look-up by name gives the earlier one. A rejected page gives a null pointer and changes
// neither the count nor the role.
TEST(GuiPages, RolesGoToTheLastPageOfTheirNameAndRejectedPagesTakeNone)
{
    GuiFixture f;
    GuiPage* first = f.AddPage(Page("hud"));
    GuiPage* second = f.AddPage(Page("hud"));
    EXPECT_EQ(f.gui->GetPageHUD(), second);
    EXPECT_EQ(f.gui->GetPageCount(), 2);
    EXPECT_EQ(f.gui->GetPage("HUD"), first) << "look-ups find the first in list order, without case";

    EXPECT_EQ(f.AddPage(Page("keyboard", "platform=\"console\"")), nullptr);
    EXPECT_EQ(f.gui->GetPageKeyboard(), nullptr);
    EXPECT_EQ(f.gui->GetPageCount(), 2);
    EXPECT_EQ(f.AddPage(Page("legal_screen", "version=\"2\"")), nullptr);
    EXPECT_EQ(f.host.gui_initialized, 1) << "a rejected legal screen still lets the loading page draw";
    EXPECT_EQ(f.gui->GetCurrentPage(), nullptr);
    // This page is accepted, and adding it is enough to make it current and visible: no
    // SetCurrentPage call comes between.
    GuiPage* legal = f.AddPage(Page("legal_screen"));
    EXPECT_EQ(f.gui->GetCurrentPage(), legal);
    EXPECT_TRUE(legal->IsVisible());
}

// Page "a" asks for the cursor and the background and "b" asks for neither, so each switch shows
// whether these shared areas follow the page that is now current.
TEST(GuiPages, SwitchingKeepsAHistoryAndGoingBackRunsTheBackEvent)
{
    GuiFixture f;
    // The cursor area comes from "$globals". Without this page GetCursorArea() would have nothing
    // to return for the checks below.
    f.AddPage(R"(<page name="$globals"><area name="$cursor"/></page>)");
    f.AddPage(Page("$background"));
    GuiPage* a = f.AddPage(Page("a", "cursor=\"1\" background=\"1\" on_back=\"back\"",
                                R"(<event name="back">$GAME.back = "a";</event>)"));
    GuiPage* b = f.AddPage(Page("b"));
    ASSERT_TRUE(f.gui->SetCurrentPage(a, true, true));
    EXPECT_FALSE(f.gui->SetCurrentPage(a, true, true)) << "the current page again";
    EXPECT_TRUE(f.gui->GetCursorArea()->IsVisible());
    EXPECT_TRUE(f.gui->GetPageBackground()->IsVisible());
    ASSERT_TRUE(f.gui->SetCurrentPage("b", true, true));
    EXPECT_EQ(b->GetHistoryPage(), a);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(f.gui->IsHistoryPage("a"));
    EXPECT_FALSE(f.gui->GetCursorArea()->IsVisible());
    // The back event that runs is that of "a", the page returned to. It is also the first entry in
    // the trace, so the earlier switches ran no back event.
    ASSERT_TRUE(f.gui->BackPage());
    EXPECT_EQ(f.gui->GetCurrentPage(), a);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game back=a"});
    // The cast picks the overload taking a page, since a bare nullptr would fit the one taking a
    // name as well. A null page is a valid request: it leaves no page current and takes the cursor
    // and background away.
    ASSERT_TRUE(f.gui->SetCurrentPage(static_cast<GuiPage*>(nullptr), true, true));
    EXPECT_FALSE(f.gui->GetCursorArea()->IsVisible());
    EXPECT_FALSE(f.gui->GetPageBackground()->IsVisible());
    EXPECT_FALSE(f.gui->SetCurrentPage("nope", true, true));
}

// The chain is c, b, a with the newest first. Taking b out of the middle must join c to a, or
// going back from c would lead to a hidden page.
TEST(GuiPages, HidingAPageInTheChainUnlinksIt)
{
    GuiFixture f;
    GuiPage* a = f.AddPage(Page("a"));
    GuiPage* b = f.AddPage(Page("b"));
    GuiPage* c = f.AddPage(Page("c"));
    f.gui->SetCurrentPage(a, false, true);
    f.gui->SetCurrentPage(b, false, true);
    f.gui->SetCurrentPage(c, false, true);
    ASSERT_TRUE(f.gui->HidePage(b));
    EXPECT_EQ(c->GetHistoryPage(), a);
    EXPECT_FALSE(b->IsVisible());
    // The current page is hidden together with those behind it, hence the null current page
    // afterwards.
    f.gui->HideHistoryPages();
    EXPECT_EQ(f.gui->GetCurrentPage(), nullptr);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(c->IsVisible());
}

// The pages from the current one along the history links; a ring is cut after one lap more than
// the page count, so a faulty chain fails the test instead of hanging it.
std::vector<GuiPage*> HistoryChain(const GuiFixture& f)
{
    std::vector<GuiPage*> chain;
    // With four pages the loop stops at five entries. A ring therefore gives a vector longer than
    // the three entries expected, and the comparison fails.
    for (GuiPage* p = f.gui->GetCurrentPage(); p && chain.size() <= size_t(f.gui->GetPageCount());
         p = p->GetHistoryPage())
        chain.push_back(p);
    return chain;
}

// Making a current while it is still the oldest entry would close a ring if its old link stayed:
// a, c, b, a and so on. The old place has to be given up first, which turns c, b, a into a, c, b.
TEST(GuiPages, AnEarlierPageMadeCurrentAgainLeavesItsOldPlaceInTheHistory)
{
    GuiFixture f;
    GuiPage* a = f.AddPage(Page("a"));
    GuiPage* b = f.AddPage(Page("b", "on_back=\"back\"", R"(<event name="back">$GAME.back = "b";</event>)"));
    GuiPage* c = f.AddPage(Page("c", "on_back=\"back\"", R"(<event name="back">$GAME.back = "c";</event>)"));
    // Outside the chain, with a blur: drawing asks whether it is a history page.
    GuiPage* d = f.AddPage(Page("d", "blur_time=\"0.5\""));
    for (GuiPage* page : {a, b, c, a}) ASSERT_TRUE(f.gui->SetCurrentPage(page, true, true));
    ASSERT_EQ(HistoryChain(f), (std::vector<GuiPage*>{a, c, b})) << "each page once, the newest first";
    EXPECT_FALSE(f.gui->IsHistoryPage(d));
    f.Frames(1);
    // Hiding a page that is not in the chain still reports success, both by this call and by the
    // "hide" command, and has to leave the links of the others alone.
    EXPECT_TRUE(f.gui->HidePage(d));
    EXPECT_TRUE(f.gui->SetAttribute("hide", "d"));
    EXPECT_EQ(HistoryChain(f), (std::vector<GuiPage*>{a, c, b}));
    // Back goes the way the pages were last reached.
    ASSERT_TRUE(f.gui->BackPage());
    EXPECT_EQ(f.gui->GetCurrentPage(), c);
    ASSERT_TRUE(f.gui->BackPage());
    EXPECT_EQ(f.gui->GetCurrentPage(), b);
    EXPECT_EQ(f.host.trace, (std::vector<std::string>{"game back=c", "game back=b"}));
    // b is the last entry, so this step still succeeds but ends with no current page. It adds
    // nothing to the trace, as no page is left to return to.
    ASSERT_TRUE(f.gui->BackPage());
    EXPECT_EQ(f.gui->GetCurrentPage(), nullptr);
}

// GetMessageLevel() is -1 with no box open and 0 to 2 for one to three boxes. The refused calls, a
// repeated text and a fourth box, leave the level as it was.
TEST(GuiMessages, LevelsStackUpToThreeAndTheSameTextIsNotOpenedTwice)
{
    GuiFixture f;
    AddMessagePages(f);
    GuiPage* menu = f.AddPage(Page("menu"));
    GuiPage* other = f.AddPage(Page("other"));
    f.gui->SetCurrentPage(menu, true, true);
    const std::u16string one = U("one"), two = U("two"), three = U("three"), four = U("four");
    // The cast chooses the overload that takes a button. With a null button there is no one to
    // receive an answer, which suits a test that closes its boxes unanswered.
    ASSERT_TRUE(f.gui->ShowErrorMessage(W(one), 1, static_cast<GuiButton*>(nullptr), true, 10));
    EXPECT_TRUE(menu->IsVisible()) << "the page underneath stays visible";
    EXPECT_FALSE(f.gui->ShowErrorMessage(W(one), 1, static_cast<GuiButton*>(nullptr), true, 10));
    EXPECT_FALSE(f.gui->SetCurrentPage(other, true, true)) << "a message box keeps the input";
    ASSERT_TRUE(f.gui->ShowErrorMessage(W(two), 0x20001, static_cast<GuiButton*>(nullptr), true, 10));
    EXPECT_EQ(f.gui->GetCurrentPage(), f.gui->GetPage("$confirm_2"));
    EXPECT_EQ(f.gui->GetCurrentPage()->GetCurrentButton()->GetName(), std::string("$confirm_yes"));
    // The second argument decides which page and buttons are used: 0x10100 opens the wide page of
    // the third level with "$confirm_yes" hidden, whereas 0x20001 above opened the normal page
    // with "$confirm_yes" focused.
    ASSERT_TRUE(f.gui->ShowErrorMessage(W(three), 0x10100, static_cast<GuiButton*>(nullptr), true, 10));
    EXPECT_EQ(f.gui->GetCurrentPage(), f.gui->GetPage("$confirm_3_wide"));
    EXPECT_FALSE(f.gui->GetPage("$confirm_3_wide")->GetButton("$confirm_yes", false)->IsVisible());
    EXPECT_FALSE(f.gui->ShowErrorMessage(W(four), 1, static_cast<GuiButton*>(nullptr), true, 10));
    EXPECT_EQ(f.gui->GetMessageLevel(), 2);
    // Going back drops messages unanswered.
    ASSERT_TRUE(f.gui->BackPage());
    // Each step back closes one box, so the level goes from 2 to 1 to 0 to -1 and the menu
    // underneath is current again.
    ASSERT_TRUE(f.gui->BackPage());
    ASSERT_TRUE(f.gui->BackPage());
    EXPECT_EQ(f.gui->GetCurrentPage(), menu);
    EXPECT_EQ(f.gui->GetMessageLevel(), -1);
    EXPECT_TRUE(f.host.trace.empty());
}

// The answer is kept in globals because the callback is a plain function without a context
// argument. The counter tells a call with false from no call at all, and would reveal a second
// call.
bool g_answer = false;
int g_answers = 0;
void Answer(bool accepted) { g_answer = accepted, ++g_answers; }

TEST(GuiMessages, ConfirmAnswersTheTopLevel)
{
    GuiFixture f;
    AddMessagePages(f);
    GuiPage* menu = f.AddPage(Page("menu", "cursor=\"1\"", R"(
        <event name="yes">$GAME.answer = "yes";</event>
        <event name="no">$GAME.answer = "no";</event>
        <event name="quit">$CORE.exit_game = "1";</event>
        <event name="stay">$GAME.stay = "1";</event>
        <button name="q" confirm="1" confirm_text="Quit?" on_accept="quit" on_back="stay"/>)"));
    f.gui->SetCurrentPage(menu, true, true);
    const std::u16string text = U("sure?");
    // This overload takes the names of two events on the page underneath: the first runs for a
    // positive answer, the second for a negative one.
    ASSERT_TRUE(f.gui->ShowErrorMessage(W(text), 1, "yes", "no", true, 10));
    EXPECT_FALSE(f.gui->SetAttribute("confirm", "maybe"));
    EXPECT_EQ(f.gui->GetMessageLevel(), 0) << "a value that is no boolean changes nothing";
    ASSERT_TRUE(f.gui->SetAttribute("confirm", "true"));
    EXPECT_EQ(f.gui->GetCurrentPage(), menu);
    ASSERT_TRUE(f.gui->ShowErrorMessage(W(text), 1, "yes", "no", true, 10));
    ASSERT_TRUE(f.gui->SetAttribute("confirm", "0"));
    EXPECT_EQ(f.host.trace, (std::vector<std::string>{"game answer=yes", "game answer=no"}));

    // The counter is shared by the whole process, so it is reset here to keep the count right when
    // the test is repeated in one run.
    g_answers = 0;
    ASSERT_TRUE(f.gui->ShowErrorMessage(W(text), 1, &Answer, true, 10));
    f.gui->SetAttribute("confirm", "1");
    EXPECT_EQ(g_answers, 1);
    EXPECT_TRUE(g_answer);

    // A button's confirmation: the accept event waits for the answer.
    f.host.trace.clear();
    GuiButton* quit = menu->GetButton("q", false);
    // True means that the press was handled, not that the accept event has run: the trace is still
    // empty and a box is open.
    ASSERT_TRUE(quit->OnEventAcceptEx());
    EXPECT_TRUE(f.host.trace.empty());
    EXPECT_EQ(f.gui->GetMessageLevel(), 0);
    f.gui->SetAttribute("confirm", "false");
    f.gui->SetAttribute("button", "q");
    // The second round gives the other answer. The refusal before it ran the button's on_back
    // event "stay", and this acceptance runs "quit", which gives the trace its order.
    quit->OnEventAcceptEx();
    f.gui->SetAttribute("confirm", "true");
    EXPECT_EQ(f.host.trace, (std::vector<std::string>{"game stay=1", "core exit_game=1"}));
}

// A confirmation opens in two cases: confirm with a condition that holds, or confirm_alt with one
// that fails. "free" has confirm but a failing condition, so its accept event runs at once, as it
// does for "plain".
TEST(GuiButtons, ConfirmationsFollowTheGamesCondition)
{
    GuiFixture f;
    AddMessagePages(f);
    GuiPage* menu = f.AddPage(Page("menu", "", R"(
        <event name="go">$GAME.go = "1";</event>
        <button name="held" confirm="1" confirm_condition="Holds" confirm_text="a" on_accept="go"/>
        <button name="free" confirm="1" confirm_condition="Fails" confirm_text="b" on_accept="go"/>
        <button name="alt" confirm_alt="1" confirm_condition="Fails" confirm_text_alt="c" on_accept="go"/>
        <button name="plain" on_accept="go"/>)"));
    f.gui->SetCurrentPage(menu, true, true);
    // The host gives these results when a condition is asked by name. The second value is the text
    // id, used further down with 77.
    f.host.conditions["Holds"] = {true, -1};
    f.host.conditions["Fails"] = {false, -1};
    struct Case {
        const char* button;
        bool opens_box;
    };
    for (const Case& c : {Case{"held", true}, Case{"free", false}, Case{"alt", true}, Case{"plain", false}}) {
        f.host.trace.clear();
        ASSERT_TRUE(menu->GetButton(c.button, false)->OnEventAcceptEx()) << c.button;
        // Box and event exclude each other: either the level is 0 and the trace empty, or no box
        // is open and "go" has run. Both halves are checked against the same flag.
        EXPECT_EQ(f.gui->GetMessageLevel() == 0, c.opens_box) << c.button;
        EXPECT_EQ(f.host.trace.empty(), c.opens_box) << c.button;
        // Closes the box unanswered. A box left open would keep the level at 0 and spoil the check
        // for the next button.
        f.gui->HideMessagePages();
    }
    // A text id from the game replaces the button's own text.
    f.host.conditions["Holds"] = {true, 77};
    menu->GetButton("held", false)->OnEventAcceptEx();
    GuiText* body = dynamic_cast<GuiText*>(f.gui->GetCurrentPage()->GetArea("$confirm", false));
    ASSERT_NE(body, nullptr);
    // The text library has no entry for id 77 and gives this placeholder. Seeing it proves that
    // the id was looked up; the button's own text would be "a".
    const std::u16string missing = U("<MissingText>");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(body->GetText().text.get())), missing)
        << "the library's text of the id, not the button's own";
    // Back on a button without a back event is left to the page.
    f.gui->HideMessagePages();
    // False means not handled, which lets the page act on the key. Code 5 is back, and the right
    // mouse button is treated in the same way.
    EXPECT_FALSE(menu->GetButton("plain", false)->OnKeyDown(0, 0, 5));
    EXPECT_FALSE(menu->GetButton("plain", false)->OnRButtonDown(0, 0));
}

// SetAttribute returns whether the command was carried out: unknown words, names that are not
// found and values that are no boolean, such as "on", give false.
TEST(GuiCommands, WordsOfTheManager)
{
    GuiFixture f;
    GuiPage* a = f.AddPage(Page("a", "cursor=\"1\"", R"(<button name="one" position="0,0" size="10,10"/>
        <button name="two" position="0,20" size="10,10"/>)"));
    GuiPage* b = f.AddPage(Page("b"));
    EXPECT_TRUE(f.gui->SetAttribute("page", "a"));
    EXPECT_TRUE(f.gui->SetAttribute("show", "b"));
    EXPECT_TRUE(b->IsVisible());
    EXPECT_EQ(f.gui->GetCurrentPage(), a) << "showing does not make current";
    EXPECT_FALSE(f.gui->SetAttribute("show", "nope"));
    // The name is looked up on the current page, which is still a although b was shown after it.
    EXPECT_TRUE(f.gui->SetAttribute("button", "two"));
    EXPECT_EQ(a->GetCurrentButton(), a->GetButton("two", false));
    EXPECT_FALSE(f.gui->SetAttribute("button", "three"));
    EXPECT_TRUE(f.gui->SetAttribute("menu_mouse_enabled", "false"));
    EXPECT_FALSE(f.gui->IsMenuMouseEnabled());
    EXPECT_FALSE(f.gui->SetAttribute("menu_sound_enabled", "on"));
    EXPECT_TRUE(f.gui->SetAttribute("play_camera_animation", "cam, page"));
    EXPECT_FALSE(f.gui->SetAttribute("edit", "name")) << "edit fields come with the widgets";
    EXPECT_FALSE(f.gui->SetAttribute("unknown", ""));
    EXPECT_TRUE(f.gui->SetAttribute("hide_visible_pages", ""));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
}

// Bits gather until AdvanceTime, which turns them into at most one sound. Bit 1 alone plays the
// press sound, bits 1 and 2 together play the selection sound, and adding bit 4 leaves silence.
TEST(GuiSounds, PendingBitsPlayOneSoundAndAreAlwaysCleared)
{
    GuiFixture f;
    f.gui->PlayMenuSound(Gui::kSoundPress);
    EXPECT_EQ(f.gui->GetPendingMenuSounds(), 0u) << "nothing is queued while menu sound is off";
    f.gui->SetMenuSoundEnabled(true);
    struct Case {
        uint32_t bits;
        const char* played;
    };
    for (const Case& c : {Case{1, "sounds\\menu\\press.xbw"}, Case{3, "sounds\\menu\\selection.xbw"}, Case{7, nullptr}}) {
        f.gui->PlayMenuSound(c.bits);
        f.gui->AdvanceTime(0.0f);
        // A null name is turned into an empty string on both sides, since building a std::string
        // from a null pointer is undefined.
        EXPECT_EQ(f.gui->GetLastMenuSound() ? std::string(f.gui->GetLastMenuSound()) : "", c.played ? c.played : "")
            << c.bits;
        EXPECT_EQ(f.gui->GetPendingMenuSounds(), 0u);
    }
    // Queued while sound is on, then switched off before the next advance: the bit must be
    // dropped, not kept for later. The last case above left the last sound null, so a sound played
    // here would show.
    f.gui->PlayMenuSound(2);
    f.gui->SetMenuSoundEnabled(false);
    f.gui->AdvanceTime(0.0f);
    EXPECT_EQ(f.gui->GetPendingMenuSounds(), 0u);
    EXPECT_EQ(f.gui->GetLastMenuSound(), nullptr);
}

// The order goes from a, b, c to b, c, a, then c, b, a and finally c, a, b. Lower numbers come
// first, and 10 equals the priority the other pages already have.
TEST(GuiPages, PrioritiesOrderTheListStably)
{
    GuiFixture f;
    GuiPage* a = f.AddPage(Page("a"));
    GuiPage* b = f.AddPage(Page("b"));
    GuiPage* c = f.AddPage(Page("c"));
    f.gui->PrioritizePage(a, 10);
    EXPECT_EQ(f.gui->GetPage(2), a) << "equal priorities: after the others";
    f.gui->PrioritizePage(c, 5);
    EXPECT_EQ(f.gui->GetPage(0), c);
    f.gui->PrioritizePage(b, 20);
    EXPECT_EQ(f.gui->GetPage(2), b);
}

TEST(GuiLists, PathsAndComments)
{
    struct Case {
        const char* text;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"a.xml b.xml\r\n\tc.xml", {"a.xml", "b.xml", "c.xml"}},
        {"// pages\r\na.xml // more\r\nb.xml", {"a.xml", "b.xml"}},
        {"// pages\na.xml\nb.xml", {}},  // a lone line feed does not end a comment
        {"/* a.xml */ b.xml /* open", {"b.xml"}},
        {"", {}},
    };
    // In the third case the line comment runs on to the end of the text, which leaves no paths. An
    // unclosed block comment likewise swallows the rest, but paths before it are kept.
    for (const Case& c : cases) EXPECT_EQ(tvk::ParseGuiList(c.text), c.paths) << c.text;
}

// Three clocks run on one page: the transition of 0.5 s, the blur of 1 s and the countdown of 1 s
// to the time event. The frame counts below are chosen to fall between their ends.
TEST(GuiPages, TransitionsTheTimeEventAndTheBlur)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(Page("p", "time=\"1\" visible_time=\"0.5\" blur_time=\"1\" on_show=\"s\" on_time=\"t\"",
                                   R"(<event name="s">$GAME.shown = "1";</event>
                                      <event name="t">$GAME.time = "1";</event>)"));
    page->SetVisible(true, true, false);
    page->SetVisible(true, true, false);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game shown=1"}) << "showing a visible page runs no event";
    EXPECT_TRUE(page->IsInOnShowTransition());
    EXPECT_EQ(page->GetBlurIntensityEx(), 0.0f);
    f.gui->SetCurrentPage(page, false, false);
    f.Frames(16);  // a little over 0.5 s
    EXPECT_FALSE(page->IsInOnShowTransition());
    // A little over half of the blur time has passed, so the page's own intensity is about half.
    // The value handed on for drawing, checked next, is already 1 because the transition is over.
    EXPECT_NEAR(page->GetBlurIntensityEx(), 0.55f, 0.03f);
    EXPECT_NEAR(f.gui->GetLastBlurIntensity(), 1.0f, 1e-6f) << "a settled current page blurs fully";
    // Together with the 16 frames before, this takes the page past its countdown of 1 s.
    f.Frames(20);
    EXPECT_EQ(f.host.trace.back(), "game time=1");
    f.Frames(60);
    EXPECT_EQ(f.host.trace.size(), 2u) << "the time event runs once per showing";

    f.gui->SetTimeEnabled(false);
    // Hiding and showing again starts a new showing, with its own show event and a fresh
    // countdown. That show event is the third trace entry, so a size of 3 means the time event has
    // not run again.
    page->SetVisible(false, false, false);
    page->SetVisible(true, false, false);
    f.Frames(60);
    EXPECT_EQ(f.host.trace.size(), 3u) << "no countdown while GUI time stands";
    f.gui->ForceEnableFor15Frames();
    // Fifteen frames of 0.1 s make 1.5 s, longer than the countdown of 1 s, so the event falls
    // inside the forced stretch.
    f.Frames(15, 0.1f);
    EXPECT_EQ(f.host.trace.back(), "game time=1");
    EXPECT_FALSE(f.gui->IsTimeEnabled()) << "back to the request after 15 frames";

    page->SetVisible(false, false, false);
    EXPECT_EQ(page->GetBlurIntensityEx(), 0.0f);
    page->SetVisible(false, false, false);
    EXPECT_EQ(page->GetTimeCountdown(), GuiPage::kNever);
    // An on_time event alone starts no countdown; that takes a time attribute.
    GuiPage* never = f.AddPage(Page("n", "on_time=\"x\""));
    EXPECT_EQ(never->GetTimeCountdown(), GuiPage::kNever);
}

// "visible" accepts two spellings with different effects: a digit switches at once, a word starts
// a transition. Values that a page refuses, such as a time of 121 or an unknown style or event,
// make SetAttribute return false.
TEST(GuiPages, AttributesOfThePageAndTheVisibleSpelling)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(Page("p", "layer=\"2d_foreground\" visible=\"1\""));
    EXPECT_EQ(page->GetLayer(), 2u);
    EXPECT_TRUE(page->IsVisible());
    EXPECT_FALSE(page->IsInOnShowTransition()) << "\"1\" switches at once";
    page->SetAttribute("visible", "false");
    EXPECT_TRUE(page->IsInOnHideTransition()) << "\"false\" fades while GUI time runs";
    EXPECT_FALSE(page->SetAttribute("time", "121"));
    EXPECT_FALSE(page->SetAttribute("style", "none"));
    EXPECT_FALSE(page->SetAttribute("event", "none"));
}

// ---- Navigation --------------------------------------------------------------------------------

class Navigation : public ::testing::Test {
protected:
    // "left" and "below" share the columns 100 to 200, "left" and "right" share the rows 100 to
    // 140. The button inside the hidden area and the disabled one are there to be passed over: no
    // expected move ends on them.
    void SetUp() override
    {
        page = f.AddPage(Page("nav", "cursor=\"1\"", R"(
            <button name="left" position="100,100" size="100,40"/>
            <button name="right" position="300,100" size="100,40"/>
            <button name="below" position="100,300" size="100,40"/>
            <area name="hidden" visible="0"><button name="inside" position="500,500" size="10,10"/></area>
            <button name="off" position="100,500" size="100,40" disabled="1"/>)"));
        // A fatal failure in SetUp skips the test body, which would otherwise use a null page.
        ASSERT_NE(page, nullptr);
    }
    GuiButton* B(const char* name) { return page->GetButton(name, false); }
    GuiFixture f;
    GuiPage* page = nullptr;
};

// Directions are 0 up, 1 down, 2 left and 3 right. From "below" upwards the choice is "left",
// whose columns overlap, not "right", which lies just as high but to the side.
TEST_F(Navigation, MovesPreferOverlapAndWrapAround)
{
    struct Case {
        const char* from;
        int32_t direction;
        const char* to;
    };
    const Case cases[] = {
        {"left", 1, "below"},   {"left", 3, "right"}, {"right", 2, "left"},
        {"below", 0, "left"},   {"left", 0, "below"},  // wraps to the lowest
        // Without a focus: the top-most (the one nearer the screen's centre), the left-most (the
        // one nearer the middle height), the lowest and the right-most.
        {nullptr, 1, "right"},  {nullptr, 3, "below"}, {nullptr, 0, "below"}, {nullptr, 2, "right"},
    };
    for (const Case& c : cases) {
        GuiButton* from = c.from ? B(c.from) : nullptr;
        GuiButton* to = page->GetNextButton(from, c.direction);
        ASSERT_NE(to, nullptr);
        // The null start is replaced by a word because streaming a null C string is undefined.
        EXPECT_STREQ(to->GetName(), c.to) << (c.from ? c.from : "(none)") << " " << c.direction;
    }
}

// With "below" hidden, nothing lies under "left" in its columns. "right" is no answer to a move
// down, so the starting button itself comes back and the caller gets no null pointer.
TEST_F(Navigation, FocusStaysWhenOnlyFarSideCandidatesRemain)
{
    B("below")->SetVisible(false, false);
    EXPECT_EQ(page->GetNextButton(B("left"), 1), B("left")) << "only a button far to the side: the focus stays";
    EXPECT_EQ(page->GetNextButton(B("left"), 3), B("right"));
}

// A key first tries to move the focus. If no other button can take it, the page's action for that
// key runs, and the return value is false when neither applies.
TEST_F(Navigation, KeysMoveTheFocusOrRunThePagesAction)
{
    f.gui->SetCurrentPage(page, true, true);
    EXPECT_EQ(page->GetCurrentButton(), B("left")) << "a cursor page focuses its first button";
    EXPECT_FALSE(page->OnKeyDown(0, 0, 1)) << "no input while the page fades in";
    // Ten frames let the fade-in finish, since the same key was refused just before. The second
    // page below needs the same wait.
    f.Frames(10);
    EXPECT_TRUE(page->OnKeyDown(0, 0, 1));
    EXPECT_EQ(page->GetCurrentButton(), B("below"));
    EXPECT_TRUE(B("below")->IsHighlited());
    EXPECT_FALSE(B("left")->IsHighlited());
    EXPECT_FALSE(page->OnKeyDown(0, 0, 4)) << "accept on a button without an accept event and no action";
    GuiPage* single = f.AddPage(Page("single", "cursor=\"1\"", R"(
        <event name="u">$GAME.up = "1";</event>
        <action name="up" on_action="u"/>
        <button name="only" position="0,0" size="10,10"/>)"));
    f.gui->SetCurrentPage(single, true, true);
    f.Frames(10);
    EXPECT_TRUE(single->OnKeyDown(0, 0, 0)) << "no other button: the \"up\" action runs";
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game up=1"});
    // No action is bound to code 15 on this page, so the key is left unhandled.
    EXPECT_FALSE(single->OnKeyDown(0, 0, 15));
}

}  // namespace
