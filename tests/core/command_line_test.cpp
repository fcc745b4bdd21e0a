// The PC game core's command line: the switches as a table of lines in and start-up blocks out,
// with over-long texts cut at their fields; and the program's arguments joined into that line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/pc/GameCorePC.h"
#include "foundation/BuildSwitches.h"
#include "platform/CommandLine.h"

namespace {

// The defaults are what an empty command line must produce, so a row in the table names only the
// fields its own switches change.
struct Expected {
    bool fullscreen = true;
    int32_t width = 0, height = 0, refresh_rate = 0, tile = 0;
    std::string map = "";
    std::string name = "Player";
    bool shadows = true, mirrors = true, specular = true;
    bool server = false, client = false;
    std::string address = "";
    // These two are not fields of the start-up block: they are compared with the globals
    // Console::s_allow and g_wii_controls.
    bool console = false, wii = false;
};

TEST(CommandLine, SwitchesFillTheStartUpBlock)
{
    const std::string long_name(40, 'n');
    // 304 characters in all. The expected map keeps the first 259, so the cut also loses the
    // extension.
    const std::string long_map = std::string(300, 'd') + ".qew";
    struct Case {
        std::string line;
        Expected expected;
    };
    // -fullscreen beats -windowed in either order, and only a tile overrides it. Parts left out of
    // a video mode stay 0. An unquoted name ends at the next blank, and the word after it is not
    // taken as the map. The unknown switch -x is skipped without swallowing the map that follows.
    // The client address keeps 15 characters: ten digits, the dot and four more.
    std::vector<Case> cases = {
        {"", {}},
        {"-windowed", {.fullscreen = false}},
        {"-windowed -fullscreen", {.fullscreen = true}},
        {"-fullscreen -windowed", {.fullscreen = true}},
        // A tile is never fullscreen, whatever the video mode says.
        {"-fullscreen -tile 3 -videomode:1024x768x75",
         {.fullscreen = false, .width = 1024, .height = 768, .refresh_rate = 75, .tile = 3}},
        {"-videomode:1024x768", {.width = 1024, .height = 768}},
        {"-videomode:800", {.width = 800}},
        {"-name \"Two Words\" -windowed", {.fullscreen = false, .name = "Two Words"}},
        {"-name   Solo more", {.name = "Solo"}},
        {"-name " + long_name, {.name = long_name.substr(0, 31)}},
        {"-name \"" + long_name + "\"", {.name = long_name.substr(0, 31)}},
        {"maps\\range01.qew -windowed", {.fullscreen = false, .map = "maps\\range01.qew"}},
        {"-x levels\\b.qew", {.map = "levels\\b.qew"}},
        {long_map, {.map = long_map.substr(0, 259)}},
        {"-noshadows -nomirrors -nospecular", {.shadows = false, .mirrors = false, .specular = false}},
        {"-server -client 10.0.0.1 -windowed",
         {.fullscreen = false, .server = true, .client = true, .address = "10.0.0.1"}},
        {"-client 1234567890.1234567890", {.client = true, .address = "1234567890.1234"}},
        {"-console -wiicontrols", {.console = true, .wii = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The console permission and the build switches are process-wide, so without this reset
        // the row with -console -wiicontrols could leak into later ones.
        Console::Allow(false);
        tvk::ResetBuildSwitches();
        GameCorePC::InitData data;
        // Whatever the block held before is reset first.
        data.tile = 9;
        // Each stale value differs from its default, so even the empty line fails if the parser
        // does not reset the block.
        data.fullscreen = false;
        std::strcpy(data.map_file, "old.qew");
        data.command_line = c.line.c_str();
        GameCorePC::ParseCommandLine(&data);
        const Expected& e = c.expected;
        EXPECT_EQ(data.fullscreen, e.fullscreen);
        EXPECT_EQ(data.width, e.width);
        EXPECT_EQ(data.height, e.height);
        EXPECT_EQ(data.refresh_rate, e.refresh_rate);
        EXPECT_EQ(data.tile, e.tile);
        EXPECT_EQ(std::string(data.map_file), e.map);
        EXPECT_EQ(std::string(data.player_name), e.name);
        EXPECT_EQ(data.shadows, e.shadows);
        EXPECT_EQ(data.mirrors, e.mirrors);
        EXPECT_EQ(data.specular, e.specular);
        EXPECT_EQ(data.server_requested, e.server);
        EXPECT_EQ(data.client_requested, e.client);
        // Without -client the address is left unchecked, so a row makes no claim about it.
        if (e.client) {
            EXPECT_EQ(std::string(data.server_address), e.address);
        }
        EXPECT_EQ(Console::s_allow, e.console);
        EXPECT_EQ(g_wii_controls, e.wii);
    }
    Console::Allow(false);
    tvk::ResetBuildSwitches();
}

TEST(CommandLine, ArgumentsAreJoinedQuotingBlanks)
{
    // The program name at index 0 is left out of the joined line. The empty argument has to come
    // out as a pair of quotes, or it would vanish from the line.
    const char* argv[] = {"game_exe", "-name", "Two Words", "maps\\a.qew", "", "-windowed"};
    EXPECT_EQ(tvk::platform::JoinCommandLine(6, argv), "-name \"Two Words\" maps\\a.qew \"\" -windowed");
    EXPECT_EQ(tvk::platform::JoinCommandLine(1, argv), "");
    // The joined line parses back to the quoted name.
    const std::string line = tvk::platform::JoinCommandLine(6, argv);
    // The map and -windowed stand on either side of the empty quoted argument, so this also shows
    // that it neither replaces the map nor stops the parse.
    GameCorePC::InitData data;
    data.command_line = line.c_str();
    GameCorePC::ParseCommandLine(&data);
    EXPECT_STREQ(data.player_name, "Two Words");
    EXPECT_STREQ(data.map_file, "maps\\a.qew");
    EXPECT_FALSE(data.fullscreen);
}

}  // namespace
