// The PC game core's command line. Switches are found by plain substring search, so a switch is
// found anywhere in the line, also inside another word; every text taken from the line is cut at
// the field it goes into.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console.h"
#include "core/pc/GameCorePC.h"
#include "foundation/BuildSwitches.h"
#include "foundation/StringUtils.h"

namespace {

constexpr const char* kDefaultPlayerName = "Player";
constexpr const char* kMapExtension = ".qew";
// The longest number text of "-videomode:" and the stretch after "-client" that is searched.
constexpr size_t kNumberTextMax = 63;
constexpr size_t kClientTextMax = 63;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number of a "-videomode:" field: the digits up to an "x", a blank, a "-" or the end (at most
// 63 characters). Answers where the field ended.
const char* ReadVideoNumber(const char* at, int32_t& value)
{
    std::string text;
    while (*at && *at != 'x' && !IsBlank(*at) && *at != '-' && text.size() < kNumberTextMax) text += *at++;
    value = std::atoi(text.c_str());
    return at;
}

}  // namespace

void GameCorePC::ParseCommandLine(InitData* data)
{
    if (!data) return;
    data->width = data->height = data->refresh_rate = data->tile = 0;
    data->server_requested = data->client_requested = false;
    data->fullscreen = data->mirrors = data->shadows = data->specular = true;
    tvk::CopyTruncated(data->player_name, sizeof data->player_name, kDefaultPlayerName);
    data->map_file[0] = 0;
    const char* line = data->command_line;
    if (!line) return;

    // The map file: the blank-delimited run that ends with ".qew".
    if (const char* extension = std::strstr(line, kMapExtension)) {
        const char* start = extension;
        while (start > line && !IsBlank(start[-1])) --start;
        const size_t length = size_t(extension + std::strlen(kMapExtension) - start);
        const size_t kept = length < sizeof data->map_file - 1 ? length : sizeof data->map_file - 1;
        std::memcpy(data->map_file, start, kept);
        data->map_file[kept] = 0;
    }

    if (std::strstr(line, "-noshadows")) data->shadows = false;
    if (std::strstr(line, "-windowed")) data->fullscreen = false;
    if (std::strstr(line, "-fullscreen")) data->fullscreen = true;
    if (std::strstr(line, "-nomirrors")) data->mirrors = false;
    if (std::strstr(line, "-nospecular")) data->specular = false;
    if (std::strstr(line, "-console")) Console::Allow(true);
    if (std::strstr(line, "-wiicontrols")) g_wii_controls = true;
    if (std::strstr(line, "-server")) data->server_requested = true;
    if (const char* client = std::strstr(line, "-client")) {
        data->client_requested = true;
        // The second blank-separated word from "-client" on is the server's address.
        const std::string stretch(client, strnlen(client, kClientTextMax));
        size_t word = stretch.find_first_of(" \t");
        if (word != std::string::npos) word = stretch.find_first_not_of(" \t", word);
        if (word != std::string::npos) {
            const size_t end = stretch.find_first_of(" \t", word);
            const std::string address = stretch.substr(word, end == std::string::npos ? std::string::npos : end - word);
            tvk::CopyTruncated(data->server_address, sizeof data->server_address, address.c_str());
        }
    }
    if (const char* name = std::strstr(line, "-name")) {
        name += std::strlen("-name");
        while (IsBlank(*name)) ++name;
        std::string text;
        if (*name == '"') {
            for (++name; *name && *name != '"'; ++name) text += *name;
        } else {
            for (; *name && !IsBlank(*name); ++name) text += *name;
        }
        tvk::CopyTruncated(data->player_name, sizeof data->player_name, text.c_str());
    }
    if (const char* mode = std::strstr(line, "-videomode:")) {
        const char* at = mode + std::strlen("-videomode:");
        int32_t* fields[] = {&data->width, &data->height, &data->refresh_rate};
        for (int32_t* field : fields) {
            at = ReadVideoNumber(at, *field);
            if (*at != 'x') break;  // a missing number stays 0
            ++at;
        }
    }
    if (const char* tile = std::strstr(line, "-tile")) {
        // The number starts one character after the switch: "-tile 3".
        const char* number = tile + std::strlen("-tile");
        if (*number) ++number;
        data->tile = std::atoi(number);
        data->fullscreen = false;
    }
}
