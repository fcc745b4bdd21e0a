// GUI events: the command language (targets, literals, negation, comments) and running commands
// against the GUI, the game core, the game states, the options and page elements.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiArea.h"
#include "gui/GuiButton.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"
#include "support/LogCapture.h"

namespace {

using tvk::test::GuiFixture;

// Shows an absent part of a command as "(none)", which keeps it apart from an empty one and keeps
// null out of the string.
std::string Text(const std::unique_ptr<char[]>& text) { return text ? text.get() : "(none)"; }

TEST(GuiEventParser, EveryKindOfTarget)
{
    struct Case {
        const char* text;
        int32_t dest_kind;
        const char* dest_object;
        const char* dest_page;
        const char* dest_attribute;
        bool negate;
        int32_t source_kind;
        const char* source_attribute;
    };
    // A name in brackets after $STATE becomes the destination object, and without brackets there
    // is none. "menu::title.visible" names page, element and attribute; "menu::time" has no
    // element and so addresses the page itself. A bare word is an attribute of an unnamed element,
    // on either side of the '='. A command without '=' is still a command, with no source.
    const Case cases[] = {
        {"$GUI.show = \"menu\";", GuiEvent::KIND_GUI, "(none)", "(none)", "show", false, GuiEvent::KIND_LITERAL, "menu"},
        {"$CORE.state = \"Startup\";", GuiEvent::KIND_CORE, "(none)", "(none)", "state", false, GuiEvent::KIND_LITERAL,
         "Startup"},
        {"$GAME.x = $CORE.y;", GuiEvent::KIND_GAME, "(none)", "(none)", "x", false, GuiEvent::KIND_CORE, "y"},
        {"$STATE[LoadMap].MAP_FILE = $BUTTON.data;", GuiEvent::KIND_STATE, "LoadMap", "(none)", "MAP_FILE", false,
         GuiEvent::KIND_BUTTON, "data"},
        {"$STATE.p = !$OPTIONS[1].v;", GuiEvent::KIND_STATE, "(none)", "(none)", "p", true, GuiEvent::KIND_OPTIONS, "v"},
        {"menu::title.visible = \"0\";", GuiEvent::KIND_ELEMENT, "title", "menu", "visible", false,
         GuiEvent::KIND_LITERAL, "0"},
        {"menu::time = $PAGE.time;", GuiEvent::KIND_PAGE, "(none)", "menu", "time", false, GuiEvent::KIND_PAGE, "time"},
        {"title.text = data;", GuiEvent::KIND_ELEMENT, "title", "(none)", "text", false, GuiEvent::KIND_ELEMENT, "data"},
        {"visible ;", GuiEvent::KIND_ELEMENT, "(none)", "(none)", "visible", false, GuiEvent::KIND_NONE, "(none)"},
        {"  text = \"a b  c\" ;", GuiEvent::KIND_ELEMENT, "(none)", "(none)", "text", false, GuiEvent::KIND_LITERAL,
         "a b  c"},
    };
    for (const Case& c : cases) {
        GuiEvent event;
        event.SetContent(c.text);
        // Has to stop the test on failure, because the next line takes the first command without
        // looking.
        ASSERT_EQ(event.GetCommands().size(), 1u) << c.text;
        const GUI_COMMAND& command = event.GetCommands()[0];
        EXPECT_EQ(command.destination_kind, c.dest_kind) << c.text;
        EXPECT_EQ(Text(command.destination_object), c.dest_object) << c.text;
        EXPECT_EQ(Text(command.destination_page), c.dest_page) << c.text;
        EXPECT_EQ(Text(command.destination_attribute), c.dest_attribute) << c.text;
        EXPECT_EQ(command.negate, c.negate) << c.text;
        EXPECT_EQ(command.source_kind, c.source_kind) << c.text;
        EXPECT_EQ(Text(command.source_attribute), c.source_attribute) << c.text;
    }
}

TEST(GuiEventParser, CommentsLiteralsAndMalformedCommands)
{
    struct Case {
        const char* text;
        size_t commands;
    };
    // Commands completed before an error are kept, and parsing does not resume after it. In the
    // fifth text "a" and "b" survive, "b" without a source, and "d" is never reached. In the
    // fourth the broken literal comes first, so the good command behind it is lost as well.
    const Case cases[] = {
        {"// one\r\na = \"1\";\r\nb = \"2\";", 2},
        {"// one\na = \"1\";\nb = \"2\";", 0},  // a lone LF does not end the comment
        {"/* a = \"1\"; */ b = \"2\";", 1},
        {"a = \"x\ty\"; b = \"2\";", 0},        // a tab cuts the literal; the command is dropped
        {"a = \"1\"; b = ; \"c\" = \"2\"; d = \"3\";", 2},  // a quoted destination ends parsing
        {"a = \"1\" b = \"2\";", 0},             // no ';'
        {"$STATE[LoadMap.x = \"1\";", 0},        // no "]."
        {"", 0},
    };
    for (const Case& c : cases) {
        GuiEvent event;
        event.SetContent(c.text);
        EXPECT_EQ(event.GetCommands().size(), c.commands) << c.text;
    }
}

// The name of 300 characters ends parsing after "a", so "c" is lost too. In the second event the
// literal of 255 characters is kept and the one of 256 is not, which again leaves one command.
TEST(GuiEventParser, TokensOverTheBufferEndParsing)
{
    GuiEvent event;
    event.SetContent(("a = \"1\"; " + std::string(300, 'x') + " = \"2\"; c = \"3\";").c_str());
    EXPECT_EQ(event.GetCommands().size(), 1u);
    GuiEvent literal;
    literal.SetContent(("a = \"" + std::string(255, 'y') + "\"; b = \"" + std::string(256, 'y') + "\";").c_str());
    EXPECT_EQ(literal.GetCommands().size(), 1u) << "a literal of 255 characters is the longest";
}

// Gives every test its own GUI and host, so each trace starts empty. The tests named GuiEventRuns
// build their fixture themselves, since GoogleTest does not allow TEST and TEST_F in one suite,
// and one of them needs a new fixture for each case.
class GuiEventRun : public ::testing::Test {
protected:
    GuiFixture f;
};

TEST_F(GuiEventRun, CommandsReachTheirTargets)
{
    // An options command without an index reaches the host as -1, so the values are stored under
    // that number. The two values differ to show both sides of the negation: "1" turns into "0",
    // while "2" comes out unchanged.
    f.host.values["options -1.x"] = "1";
    f.host.values["options -1.y"] = "2";
    GuiPage* page = f.AddPage(R"(<page name="menu" cursor="1">
        <event name="go">$STATE[LoadMap].MAP_FILE = "maps\demo\yard.qew"; $CORE.next_state = "GameSPBase";
            $CORE.state = "LoadMap"; $OPTIONS.a = !$OPTIONS.x; $OPTIONS.b = !$OPTIONS.y; $GAME.g = $GUI.show;
            $GAME.h ; title.visible = "0"; text = $BUTTON.data;</event>
        <text name="title" text="x"/>
        <button name="play" data="d1" on_accept="go"/>
    </page>)");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(f.gui->SetCurrentPage(page, true, true));
    GuiButton* button = page->GetButton("play", false);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->OnEventAcceptEx());
    // The list is in command order. The command for "g" leaves no entry as its source gives
    // nothing, and it does not disturb the last value either: "h" still gets the 2 that was
    // written to "b".
    const std::vector<std::string> expected = {
        "state LoadMap.MAP_FILE=maps\\demo\\yard.qew", "core next_state=GameSPBase", "core state=LoadMap",
        "options -1.a=0", "options -1.b=2",
        // "$GUI." never yields a value; the command without a source repeats the last value.
        "game h=2",
    };
    EXPECT_EQ(f.host.trace, expected);
    EXPECT_FALSE(page->GetArea("title", false)->IsVisible());
    char text[kGuiValueSize] = {};
    // A destination without an object is the element that ran the event, here the button, so its
    // text takes its own data.
    ASSERT_TRUE(button->GetAttribute("text", text));
    EXPECT_STREQ(text, "d1");
}

TEST_F(GuiEventRun, ElementTargetsPreferTheAreaAndActionsRunOnThePage)
{
    GuiPage* page = f.AddPage(R"(<page name="p">
        <event name="e">both.visible = "0";</event>
        <event name="on_page">time = "7";</event>
        <action name="accept" on_action="on_page"/>
        <area name="both"/>
        <button name="both"/>
    </page>)");
    ASSERT_NE(page, nullptr);
    // The area and the button share the name "both", and the command hides the area alone.
    page->GetEvent("e", false)->Run(page);
    EXPECT_FALSE(page->GetArea("both", false)->IsVisible());
    EXPECT_TRUE(page->GetButton("both", false)->IsVisible());
    ASSERT_TRUE(page->GetAction("accept", false)->OnEventAction());
    EXPECT_EQ(page->GetTime(), 7.0f) << "a command without an object addresses the page";
}

// Each run writes one tick before it starts itself again, so the length of the trace is the number
// of runs that were let in. The depth must be back at 0 afterwards, or later events would start
// with part of the nesting already used up.
TEST_F(GuiEventRun, EventsRunningEventsStopAtSixteenDeep)
{
    tvk::test::LogCapture log;
    GuiPage* page = f.AddPage(R"(<page name="p">
        <event name="loop">$GAME.tick = "1"; event = "loop";</event>
    </page>)");
    ASSERT_NE(page, nullptr);
    page->GetEvent("loop", false)->Run(page);
    EXPECT_EQ(f.host.trace.size(), size_t(GuiEvent::kMaxNesting));
    EXPECT_EQ(GuiEvent::GetRunDepth(), 0);
    EXPECT_TRUE(log.contains("nested more than"));
}

TEST(GuiEventRuns, OneTriggerCausesAtMost4096Runs)
{
    // Events e0 .. e<levels-1>, each running the next one twice: 2^levels - 1 runs from the show
    // event, all within the depth bound.
    struct Case {
        int levels;
        size_t runs;
        bool skipped;
    };
    // With 12 levels there are 4095 runs, one below the bound, and nothing is skipped. With 13
    // there would be 8191, so the bound cuts them off and the log says so. Both stay below the
    // sixteen levels of nesting, so only the number of runs can stop them.
    for (const Case& c : {Case{12, 4095, false}, Case{13, size_t(GuiEvent::kMaxTriggerRuns), true}}) {
        SCOPED_TRACE(c.levels);
        GuiFixture g;
        tvk::test::LogCapture log;
        std::string events;
        for (int i = 0; i < c.levels; ++i) {
            // The last event has no follower and only writes its trace entry, which ends the
            // chain.
            const std::string next = i + 1 < c.levels ? "event = \"e" + std::to_string(i + 1) + "\";" : "";
            events += "<event name=\"e" + std::to_string(i) + "\">$GAME.run = \"1\";" + next + next + "</event>";
        }
        GuiPage* page = g.AddPage("<page name=\"p\" on_show=\"e0\">" + events + "</page>");
        ASSERT_NE(page, nullptr);
        page->SetVisible(true, false, false);
        EXPECT_EQ(g.host.trace.size(), c.runs);
        EXPECT_EQ(log.contains("skipped"), c.skipped);
        EXPECT_EQ(GuiEvent::GetRunDepth(), 0);
        // The next trigger counts afresh.
        page->SetVisible(false, false, false);
        // Hiding the page runs no event here, and showing it again is a new trigger. The trace is
        // not cleared in between, so a second full set of runs doubles it.
        page->SetVisible(true, false, false);
        EXPECT_EQ(g.host.trace.size(), 2 * c.runs);
    }
}

TEST(GuiEventRuns, OneTriggerRunsAtMost65536Commands)
{
    // Five runs of an event of 16,384 commands: the bound ends the fourth, and the fifth is skipped.
    GuiFixture f;
    tvk::test::LogCapture log;
    std::string commands;
    // A quarter of the bound for one event: four complete runs would use up all of it and leave no
    // room for the commands that start them.
    for (int i = 0; i < GuiEvent::kMaxTriggerCommands / 4; ++i) commands += "$GAME.run = \"1\";";
    std::string runs;
    for (int i = 0; i < 5; ++i) runs += "event = \"long\";";
    GuiPage* page = f.AddPage("<page name=\"p\"><event name=\"long\">" + commands + "</event><event name=\"go\">" + runs +
                              "</event></page>");
    ASSERT_NE(page, nullptr);
    page->GetEvent("go", false)->Run(page);
    // Every command but the four that ran "long" is a game command.
    EXPECT_EQ(f.host.trace.size(), size_t(GuiEvent::kMaxTriggerCommands - 4));
    EXPECT_TRUE(log.contains("commands skipped"));
}

}  // namespace

namespace {

// The 400 characters are cut on the way from one area to the other, and the command still runs
// with the shortened value instead of failing.
TEST_F(GuiEventRun, ValuesAreCutAt255Characters)
{
    const std::string long_data(400, 'd');
    GuiPage* page = f.AddPage("<page name=\"p\"><event name=\"e\">copy.data = source.data;</event>"
                              "<area name=\"source\" data=\"" + long_data + "\"/><area name=\"copy\"/></page>");
    ASSERT_NE(page, nullptr);
    page->GetEvent("e", false)->Run(page);
    EXPECT_EQ(std::string(page->GetArea("copy", false)->GetData()), std::string(255, 'd'));
}

}  // namespace
