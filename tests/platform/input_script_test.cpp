/*
 * Feeds script text to the parser and checks the events, the error messages and, in the last test,
 * what a real window receives. The first two tests stay at the parsing level: a good script gives
 * a list of events, a bad one gives null plus a message. The last test goes the whole way, from
 * parsed text through Play and the message pump to a window procedure that stores characters in a
 * global, which the test then compares.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/Window.h"
#include "support/SdlEvents.h"

namespace {

using Kind = InputScript::Kind;

TEST(InputScript, ReadsEveryKindOfEventInFrameOrder)
{
    std::string error;
    // The lines are out of frame order on purpose: "5 up" comes first but must end up sixth, while
    // events of one frame keep their written order. The text line has two spaces after the word;
    // the first separates, the second belongs to the text, as does the "#".
    const auto script = InputScript::Parse(
        "# header comment\n"
        "\n"
        "5 up space   # trailing comment\n"
        "2 down Space\r\n"
        "2 down mouse4\n"
        "  3 move -7 +12\n"
        "3 wheel -2\n"
        "4 text  hello # world\n"
        "6 focus out\n"
        "6 focus in",
        &error);
    ASSERT_NE(script, nullptr) << error;
    const std::vector<InputScript::Event>& events = script->GetEvents();
    // Must be fatal, because the loop below indexes the eight expected rows by the number of
    // parsed events.
    ASSERT_EQ(events.size(), 8u);
    const struct {
        uint32_t frame;
        Kind kind;
        int32_t a;
        int32_t b;
        const char* text;
    } expected[] = {
        {2, Kind::Key, SDL_SCANCODE_SPACE, 1, ""},
        {2, Kind::Button, 4, 1, ""},
        {3, Kind::Motion, -7, 12, ""},
        {3, Kind::Wheel, -2, 0, ""},
        {4, Kind::Text, 0, 0, " hello # world"},
        {5, Kind::Key, SDL_SCANCODE_SPACE, 0, ""},
        {6, Kind::Focus, 0, 0, ""},
        {6, Kind::Focus, 1, 0, ""},
    };
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, expected[i].frame);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].a, expected[i].a);
        EXPECT_EQ(events[i].b, expected[i].b);
        EXPECT_EQ(events[i].text, expected[i].text);
    }
    EXPECT_NE(InputScript::Parse("", &error), nullptr) << "an empty script is a script";
}

TEST(InputScript, AMalformedLineFailsTheLoadAndNamesTheLine)
{
    // Numeric cases sit just outside their type: 4294967296 is one more than a uint32_t holds. The
    // "# ok" case shows that comment lines count towards the line number.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"x down Space", "line 1: the frame is not a number from 0"},
        {"-1 down Space", "line 1: the frame is not a number from 0"},
        {"4294967296 down Space", "line 1: the frame is not a number from 0"},
        {"1 down", "line 1: not a key or mouse button name"},
        {"1 down Mouse5", "line 1: not a key or mouse button name"},
        {"1 down MouseWheelUp", "line 1: not a key or mouse button name"},
        {"1 down __KeyboardEnd", "line 1: not a key or mouse button name"},
        {"1 up Nothing", "line 1: not a key or mouse button name"},
        {"# ok\n1 move 3", "line 2: move takes two whole numbers"},
        {"1 move 1 99999999999", "line 1: move takes two whole numbers"},
        {"1 wheel 0", "line 1: wheel takes a number of notches"},
        {"1 wheel 100000", "line 1: wheel takes a number of notches"},
        {"1 text", "line 1: text takes some characters"},
        {"1 focus sideways", "line 1: focus takes in or out"},
        {"1 jump", "line 1: unknown event"},
        {"1", "line 1: unknown event"},
        {"1 down Space Space", "line 1: extra words at the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(InputScript::Parse(c.text, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The explicit length of 10 carries the zero byte into the parser; a plain C string would end
    // after "1 text a" and be valid.
    EXPECT_EQ(InputScript::Parse(std::string_view("1 text a\0b", 10), &error), nullptr);
    EXPECT_EQ(error, "line 1: text takes some characters");
    EXPECT_EQ(InputScript::LoadFile("/nonexistent/input.txt"), nullptr);
}

std::vector<uint32_t> g_chars;

LRESULT CharProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) g_chars.push_back(uint32_t(wParam));
    return tvk::platform::DefWindowProc(window, message, wParam, lParam);
}

TEST(InputScript, LongTextReachesTheWindowWholeAndInOrder)
{
    tvk::test::UseOffscreenVideo();
    tvk::platform::WindowDesc desc;
    desc.proc = CharProc;
    HWND window = tvk::platform::CreateGameWindow(desc);
    ASSERT_NE(window, nullptr);
    tvk::platform::PumpMessages();
    // Drops anything recorded while the window was being created, so only the script's characters
    // are compared.
    g_chars.clear();

    // 40 characters of two bytes each: more than one of SDL's text events holds.
    std::string line = "0 text ";
    // Each pass adds U+00E9 as two UTF-8 bytes. An SDL2 text event holds 31 bytes plus its
    // terminator, an odd number, so splitting by bytes alone would cut a character in half.
    for (int i = 0; i < 40; ++i) line += "\xC3\xA9";
    line += "!";
    const auto script = InputScript::Parse(line, nullptr);
    ASSERT_NE(script, nullptr);
    script->Play(0, window);
    // Finished already holds before the pump runs: it means the events were handed over, not that
    // the window has seen them.
    EXPECT_TRUE(script->IsFinished());
    tvk::platform::PumpMessages();
    std::vector<uint32_t> expected(40, 0xE9);
    expected.push_back('!');
    EXPECT_EQ(g_chars, expected);
    tvk::platform::ResetWindowStatics();
}

}  // namespace
