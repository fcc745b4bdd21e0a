// The developer console: line editing, splitting into arguments, history and messages, bindings,
// the start-up script (over-long lines refused), and what its drawing shows through a recording
// drawing seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Console.h"
#include "core/CoreSeams.h"
#include "platform/Clock.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"

namespace {

// Glyphs of 8 x 10 pixels on an 800 x 600 screen; records every text drawn.
class RecordingDraw : public tvk::ImmediateDrawSeam {
public:
    void GetViewport(uint32_t& w, uint32_t& h) override { w = 800, h = 600; }
    // The handle only has to be non-null: GlyphSize and DrawText ignore which font they are given.
    void* DefaultFont() override { return this; }
    void* LoadFont(const char*, int32_t, bool& texture_failed) override
    {
        texture_failed = false;
        return nullptr;
    }
    bool GlyphSize(void*, unsigned char, float& w, float& h) override
    {
        w = 8.0f, h = 10.0f;
        return true;
    }
    void DrawQuad(const float*, const COLOR&) override { ++quads; }
    // Texts are kept in drawing order and without their positions, so tests can check what was
    // shown but not where.
    void DrawText(void*, float, float, const char* text, const COLOR& color) override
    {
        texts.push_back(text);
        colors.push_back(color);
    }

    int quads = 0;
    std::vector<std::string> texts;
    std::vector<COLOR> colors;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The drawing seam goes in before the console exists, and the console has to be allowed
        // before GetInstance will return it.
        tvk::ImmediateDrawSeam::Install(&draw);
        Console::Allow(true);
        Console::Create();
        console = Console::GetInstance();
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override
    {
        Console::Destroy();
        Console::Allow(false);
        tvk::ImmediateDrawSeam::Install(nullptr);
        // Some tests switch to a manual tick; without this the next test would start with a
        // stopped clock.
        tvk::platform::ResetClock();
    }

    // Sends each character through CharInput, so the backquote toggles the panel and a closed
    // panel runs bindings instead of inserting. The cast keeps characters above 127 from turning
    // negative.
    void Type(const std::string& text)
    {
        for (char c : text) console->CharInput((unsigned char)c);
    }

    // As a member it is built before SetUp runs, so the test folders exist when Console::Create
    // empties the log file.
    tvk::test::FileRoots roots;
    RecordingDraw draw;
    // Borrowed, not owned: Console::Destroy ends its life, so a test that creates the console
    // again must fetch the pointer again.
    Console* console = nullptr;
};

TEST_F(ConsoleTest, OnlyAnAllowedConsoleIsReachable)
{
    // Withdrawing permission hides the console but does not destroy it.
    Console::Allow(false);
    EXPECT_EQ(Console::GetInstance(), nullptr);
    EXPECT_NE(Console::g_console, nullptr);
}

TEST_F(ConsoleTest, TypingIntoTheOpenPanel)
{
    Type("x");  // closed: not inserted
    EXPECT_STREQ(console->GetCommandLine(), "");
    Type("`");
    EXPECT_TRUE(console->GetEnabled());
    Type(" set  a\tb");  // a leading space and a second space are refused, control characters ignored
    EXPECT_STREQ(console->GetCommandLine(), "set ab");
    // Traced from "set ab": Home and Delete leave "et ab", End and Back leave "et a" with the
    // caret at 4, Left moves it to 3, and Q goes in before the last letter, leaving the caret at
    // 4.
    console->Home();
    console->Delete();
    console->End();
    console->Back();
    console->Left();
    Type("Q");
    EXPECT_STREQ(console->GetCommandLine(), "et Qa");
    EXPECT_EQ(console->GetCaret(), 4);
    // Closing and opening again clears the line.
    Type("``");
    EXPECT_STREQ(console->GetCommandLine(), "");
}

TEST_F(ConsoleTest, TheLineHoldsAtMost1023Characters)
{
    Type("`");
    // The letters contain no blanks, which could be refused for another reason, so the 77
    // characters lost are due to the limit alone.
    for (int i = 0; i < 1100; ++i) console->InsertChar('a' + i % 26);
    EXPECT_EQ(std::string(console->GetCommandLine()).size(), 1023u);
    EXPECT_EQ(console->GetCaret(), 1023);
}

TEST_F(ConsoleTest, EnteredLinesAreSplitAndKept)
{
    tvk::test::LogCapture log;
    struct Case {
        std::string line;
        std::vector<std::string> args;
        bool too_many;
    };
    std::string fifteen, sixteen, seventeen;
    std::vector<std::string> first_sixteen;
    // Builds lines of 15, 16 and 17 words around the argument limit. Only w0 to w15 are collected,
    // since the seventeenth word is expected to be dropped.
    for (int i = 0; i < 17; ++i) {
        const std::string word = "w" + std::to_string(i);
        if (i < 15) fifteen += word + " ";
        if (i < 16) sixteen += word + " ", first_sixteen.push_back(word);
        seventeen += word + " ";
    }
    std::vector<std::string> first_fifteen(first_sixteen.begin(), first_sixteen.end() - 1);
    // Quotes and braces group words and are stripped, and an unclosed brace runs to the end of the
    // line. The error already appears at exactly sixteen arguments, although all of them are kept;
    // the seventeenth is lost.
    const Case cases[] = {
        {"bind k \"say hi\" {a b}", {"bind", "k", "say hi", "a b"}, false},
        {"open {unclosed", {"open", "unclosed"}, false},
        {fifteen, first_fifteen, false},
        {sixteen, first_sixteen, true},
        {seventeen, first_sixteen, true},
    };
    size_t kept = 0;
    for (const Case& c : cases) {
        // Counted before the call so that an error printed for an earlier row is not mistaken for
        // this one's.
        const size_t messages = log.messages().size();
        console->EnterLine(c.line.c_str());
        EXPECT_EQ(console->GetArgs(), c.args) << c.line;
        // Each row adds one history entry, even when it has too many parameters.
        ASSERT_EQ(console->GetHistory().size(), ++kept);
        EXPECT_EQ(console->GetHistory().back().args, c.args);
        const bool printed = log.messages().size() > messages && log.messages().back().text == "#900error: too many parameters";
        EXPECT_EQ(printed, c.too_many) << c.line;
    }
    // An empty line is not kept.
    console->EnterLine("   ");
    EXPECT_EQ(console->GetHistory().size(), kept);
}

TEST_F(ConsoleTest, HistoryWalksNewestFirst)
{
    console->EnterLine("one");
    console->EnterLine("two");
    console->Up();
    EXPECT_STREQ(console->GetCommandLine(), "two");
    console->Up();
    // The second step up from "two" has nowhere to go past "one", so the cursor stays on the
    // oldest line. Stepping down past the newest clears the line and sets the cursor to -1.
    console->Up();
    EXPECT_STREQ(console->GetCommandLine(), "one");
    console->Down();
    EXPECT_STREQ(console->GetCommandLine(), "two");
    console->Down();
    EXPECT_STREQ(console->GetCommandLine(), "");
    EXPECT_EQ(console->GetHistoryCursor(), -1);
}

TEST_F(ConsoleTest, MessagesAndTheViewCursor)
{
    Console::PrintFmt("%s", "");  // ignored
    for (int i = 0; i < 10; ++i) Console::PrintFmt("m%d", i);
    ASSERT_EQ(console->GetMessages().size(), 10u);
    // The cursor is the index of a message and follows the newest while the view is at the end:
    // ten messages give 9. One page up then moves it back by four, to 5.
    EXPECT_EQ(console->GetViewCursor(), 9);
    console->PageUp();
    EXPECT_EQ(console->GetViewCursor(), 5);
    // A scrolled-back view stays where it is when messages arrive.
    Console::PrintFmt("m10");
    EXPECT_EQ(console->GetViewCursor(), 5);
    // Paging down stops at the newest message, index 10 of eleven. Once there, the view follows
    // new arrivals again, as m11 shows.
    console->PageDown();
    console->PageDown();
    EXPECT_EQ(console->GetViewCursor(), 10);
    Console::PrintFmt("m11");
    EXPECT_EQ(console->GetViewCursor(), 11);
}

TEST_F(ConsoleTest, ColourCodes)
{
    COLOR color;
    const char* rest = nullptr;
    // A code is '#' and three digits for red, green and blue, where 9 is full strength, so 090 is
    // pure green. Alpha is set to 1 and the rest starts after those four characters.
    ASSERT_TRUE(Console::ParseColorCode("#090ready", color, rest));
    EXPECT_STREQ(rest, "ready");
    EXPECT_FLOAT_EQ(color.r, 0.0f);
    EXPECT_FLOAT_EQ(color.g, 1.0f);
    EXPECT_FLOAT_EQ(color.b, 0.0f);
    EXPECT_FLOAT_EQ(color.a, 1.0f);
    EXPECT_FALSE(Console::ParseColorCode("#09x", color, rest));
    EXPECT_FALSE(Console::ParseColorCode("ready", color, rest));
}

TEST_F(ConsoleTest, BindingsRunTheNewestCommandOfTheKeyWhileClosed)
{
    tvk::test::LogCapture log;
    console->Bind("k", "first");
    // Rebinding a key warns but still takes effect. The semicolon splits the command into two
    // lines that are entered separately, so the history holds exactly two entries and none from
    // "first".
    console->Bind("k", "say a;say b");
    EXPECT_TRUE(log.contains("#040warning: binded function 'k' redefinition"));
    console->Bind("F12", "x");
    EXPECT_TRUE(log.contains("#900error: binded key 'F12' not found"));
    Type("k");
    ASSERT_EQ(console->GetHistory().size(), 2u);
    EXPECT_EQ(console->GetHistory()[0].text, "say a");
    EXPECT_EQ(console->GetHistory()[1].text, "say b");
    console->Reset();
    EXPECT_TRUE(console->GetBindings().empty());
}

TEST_F(ConsoleTest, StartUpScript)
{
    tvk::test::LogCapture log;
    // Five kinds of line in one script: a carriage return ending, an empty line, an indented
    // comment, an indented command and a last line without a line break. Three of them reach the
    // history.
    roots.data().write("autoexec.vrx3", std::string("first line\r\n\n   ! a comment\n  second {a b}\nthird"));
    // This binding must be gone afterwards: running the script clears the bindings first.
    console->Bind("k", "x");
    console->Autoexec("autoexec.vrx3");
    EXPECT_TRUE(console->GetBindings().empty());
    ASSERT_EQ(console->GetHistory().size(), 3u);
    EXPECT_EQ(console->GetHistory()[1].args, (std::vector<std::string>{"second", "a b"}));
    EXPECT_EQ(console->GetHistory()[2].text, "third");

    console->Autoexec("missing.vrx3");
    EXPECT_TRUE(log.contains("#900error: can not execute file 'missing.vrx3', not found"));
}

TEST_F(ConsoleTest, CreatingTheConsoleEmptiesItsLog)
{
    // SetUp has already created a console, so it is destroyed first to let the file be filled
    // before the next creation empties it.
    Console::Destroy();
    const auto log = roots.user().write("scripts/console/log.txt", std::string("an earlier run's lines\n"));
    Console::Create();
    EXPECT_EQ(Console::s_log_file_name, Console::LOG_FILE_NAME);
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_TRUE(tvk::test::ReadWholeFile(log).empty());
    // Nothing is written to it while the console runs.
    Console::PrintFmt("a message");
    EXPECT_TRUE(tvk::test::ReadWholeFile(log).empty());
    // The pointer from SetUp went stale with the Destroy above.
    console = Console::GetInstance();
}

TEST_F(ConsoleTest, StartUpScriptLinesLongerThanTheCommandLineAreRefused)
{
    tvk::test::LogCapture log;
    const std::string fits(1023, 'a');
    const std::string too_long(1024, 'b');
    // The short last line shows that the script ends at the over-long line instead of skipping it.
    roots.data().write("long.vrx3", fits + "\n" + too_long + "\nafter\n");
    console->Autoexec("long.vrx3");
    // The line that fits is entered whole; the longer one ends the script.
    ASSERT_EQ(console->GetHistory().size(), 1u);
    EXPECT_EQ(console->GetHistory()[0].text, fits);
    EXPECT_TRUE(log.contains("#900error: too many characters on line in file 'long.vrx3'"));
}

TEST_F(ConsoleTest, ClosedPanelShowsOnlyRecentMessages)
{
    // With a manual tick the ages are exact. At the first draw "old" is 6000 ticks old and left
    // out while "fresh" is 0; after 5001 more ticks "fresh" has expired too.
    tvk::platform::SetManualTick(100000);
    console->SetShowMessages(true);
    Console::PrintFmt("#090old");
    tvk::platform::AdvanceManualTick(6000);
    Console::PrintFmt("fresh");
    console->Draw();
    EXPECT_EQ(draw.texts, (std::vector<std::string>{"fresh"}));
    draw.texts.clear();
    tvk::platform::AdvanceManualTick(5001);
    console->Draw();
    EXPECT_TRUE(draw.texts.empty());
}

TEST_F(ConsoleTest, StateVariablesAreDrawnOnceAndCapped)
{
    console->SetShowStats(true);
    // Additions beyond the cap are dropped. Drawing then empties the list, so a variable has to be
    // added again for each frame that should show it.
    for (int i = 0; i < 40; ++i) Console::AddStateVar("v", 2.0, 3);
    EXPECT_EQ(console->GetStateVars().size(), size_t(Console::MAX_STATE_VARS));
    console->Draw();
    EXPECT_TRUE(console->GetStateVars().empty());
    // The text holds the two values passed in, 2 and 3, and their product, 6.
    EXPECT_NE(std::find(draw.texts.begin(), draw.texts.end(), "2, 3, 6"), draw.texts.end());
}

TEST_F(ConsoleTest, ACloseRequestClosesAtTheNextDraw)
{
    Type("`");
    Console::ReloadCommands();
    // Draw carries out the request and clears the flag, so a panel opened later is not closed by
    // an old request.
    console->Draw();
    EXPECT_FALSE(console->GetEnabled());
    EXPECT_EQ(console->GetFlags() & Console::FLAG_CLOSE_REQUEST, 0u);
}

}  // namespace
