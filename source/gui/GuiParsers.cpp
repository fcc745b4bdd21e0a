/*
 * Turns attribute text into numbers, flags and keyword values, and reads colour codes from wide
 * strings. The range and hex parsers convert into a local and copy it out after their checks, so a
 * caller may pass its live field and keep the old value on failure. The keyword parsers are thin
 * calls of ParseKeyword, each with its own constant table. Only guiParsePlatform depends on global
 * state, the conversion switches.
 */
#include "gui/GuiParsers.h"

#include <cstdio>
#include <cstring>

#include "files/FileObject.h"
#include "foundation/BuildSwitches.h"

namespace {

struct Keyword {
    const char* word;
    // Signed because kBlends holds -1; ParseKeyword casts it to the type of the output.
    int32_t value;
};

// Cleared keyword parsers: the output is 0 before the comparison.
template <class T, size_t N>
bool ParseKeyword(const char* text, const Keyword (&table)[N], T& out)
{
    // A table may also use 0 for a real word ("empty", "solid", "ltr"), so only the return value
    // tells such a word from an unknown one.
    out = 0;
    if (!text) return false;
    for (const Keyword& k : table) {
        if (std::strcmp(text, k.word) != 0) continue;
        out = T(k.value);
        return true;
    }
    return false;
}

// These are bit masks: "ingame" is 4 | 8 = 12 and "permanent" is 2 | 4 | 8 = 14.
constexpr Keyword kMemoryClasses[] = {{"boot", 1},     {"main_menu", 2},  {"ingame_st", 4}, {"ingame_sg", 8},
                                      {"ingame", 12},  {"permanent", 14}, {"manual", 16},   {"loading_screen", 32}};
constexpr Keyword kLayers[] = {{"2d_background", 0}, {"standard", 1}, {"2d_foreground", 2}};
constexpr Keyword kBlends[] = {{"none", -1}, {"transparent", -1}, {"solid", 0}, {"alpha", 1}, {"normal", 1},
                               {"add", 2},   {"screen", 2},       {"mul", 3},   {"multiply", 3}};
constexpr Keyword kDirections[] = {{"ltr", 0}, {"left_to_right", 0}, {"rtl", 1}, {"right_to_left", 1},
                                   {"ttb", 2}, {"top_to_bottom", 2}, {"btt", 3}, {"bottom_to_top", 3}};
// In the short words the first letter gives the horizontal part and the second the vertical one:
// "rb" is 2 | 2 << 16 = 0x20002.
constexpr Keyword kAligns[] = {
    {"lt", 0x00000}, {"left_top", 0x00000},      {"lc", 0x10000}, {"left_center", 0x10000},
    {"lb", 0x20000}, {"left_bottom", 0x20000},   {"ct", 0x00001}, {"center_top", 0x00001},
    {"cc", 0x10001}, {"center_center", 0x10001}, {"cb", 0x20001}, {"center_bottom", 0x20001},
    {"rt", 0x00002}, {"right_top", 0x00002},     {"rc", 0x10002}, {"right_center", 0x10002},
    {"rb", 0x20002}, {"right_bottom", 0x20002},  {"jt", 0x00003}, {"justify_top", 0x00003},
    {"jc", 0x10003}, {"justify_center", 0x10003}, {"jb", 0x20003}, {"justify_bottom", 0x20003}};
constexpr Keyword kMessageButtonWords[] = {{"empty", 0}, {"yes_no", 1}, {"ok_cancel", 2}, {"accept", 16},
                                       {"ok", 32},   {"back", 256}, {"cancel", 512}};

// The words of the target platforms while data is converted for them (index: platform number).
constexpr const char* kPlatformWords[] = {"pc", "xbox", "ps2", "ps3", "wii"};

// The terminating 0 gives -1 like any other character that is no digit, and this is what stops
// ReadHex at the end of a text.
int HexDigit(wchar16 c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `count` hexadecimal digits at the text; false at the first other character (or the end).
bool ReadHex(const wchar16* text, int count, uint32_t& out)
{
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 1 << 4 | 15 = 31.
    // Eight digits just fill the 32 bits, so `count` must not be larger.
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return false;
        value = value << 4 | uint32_t(digit);
    }
    out = value;
    return true;
}

}  // namespace

// Only these four words count: "TRUE" or "1 " is refused and `out` keeps its value.
bool guiParseBool(const char* text, bool& out)
{
    if (!text) return false;
    if (std::strcmp(text, "0") == 0 || std::strcmp(text, "false") == 0) out = false;
    else if (std::strcmp(text, "1") == 0 || std::strcmp(text, "true") == 0) out = true;
    else return false;
    return true;
}

// Both bounds are included. sscanf gives 0 for "abc" and EOF for an empty text; neither is 1, so
// both fail.
bool guiParseIntRange(const char* text, int32_t min, int32_t max, int32_t& out)
{
    int value = 0;
    if (!text || std::sscanf(text, "%d", &value) != 1 || value < min || value > max) return false;
    out = value;
    return true;
}

// "%u" accepts a minus sign and wraps, so "-1" reads as 4294967295 and passes only if `max` allows
// that.
bool guiParseUIntRange(const char* text, uint32_t min, uint32_t max, uint32_t& out)
{
    unsigned value = 0;
    if (!text || std::sscanf(text, "%u", &value) != 1 || value < min || value > max) return false;
    out = value;
    return true;
}

bool guiParseFloatRange(const char* text, float min, float max, float& out)
{
    float value = 0.0f;
    // A NaN compares false with both bounds and is refused.
    if (!text || std::sscanf(text, "%g", &value) != 1 || !(value >= min && value <= max)) return false;
    out = value;
    return true;
}

// There is no range test, and "%x" also takes a leading "0x": "ff202020" and "0xff202020" give the
// same value.
bool guiParseHex(const char* text, uint32_t& out)
{
    unsigned value = 0;
    if (!text || std::sscanf(text, "%x", &value) != 1) return false;
    out = value;
    return true;
}

bool guiParseMemoryClass(const char* text, uint32_t& out) { return ParseKeyword(text, kMemoryClasses, out); }
bool guiParseLayer(const char* text, uint32_t& out) { return ParseKeyword(text, kLayers, out); }
bool guiParseBlend(const char* text, int32_t& out) { return ParseKeyword(text, kBlends, out); }
bool guiParseDirection(const char* text, uint32_t& out) { return ParseKeyword(text, kDirections, out); }
bool guiParseAlign(const char* text, uint32_t& out) { return ParseKeyword(text, kAligns, out); }
bool guiParseMessageButtons(const char* text, uint32_t& out) { return ParseKeyword(text, kMessageButtonWords, out); }

bool guiParsePlatform(const char* text)
{
    if (!text) return false;
    // This is a search within the text, not a comparison of whole words, so a list of several
    // platforms matches if "pc" stands anywhere in it.
    if (std::strstr(text, "pc")) return true;
    // The range is tested before g_saving_platform is used as an index into the words.
    if (g_is_creating_stream && g_saving_platform >= PLATFORM_XBOX360 && g_saving_platform <= PLATFORM_WII)
        return std::strstr(text, kPlatformWords[g_saving_platform]) || std::strstr(text, "console");
    return false;
}

bool guiParseColorTag(const wchar16* text, uint32_t& out)
{
    uint32_t rgb = 0;
    // The order of the tests keeps the reads inside the text: text[7] is looked at only after six
    // digits were found, so the end was not reached before it.
    if (!text || text[0] != '<' || !ReadHex(text + 1, 6, rgb) || text[7] != '>') return false;
    // Each colour channel gets its lowest bit set, so none is 0: "<C80000>" gives 0xFFC90101.
    out = 0xFF000000u | rgb | 0x00010101u;
    return true;
}

bool guiParseColorTagARGB(const wchar16* text, uint32_t& out)
{
    uint32_t argb = 0;
    if (!text || text[0] != '{' || !ReadHex(text + 1, 8, argb) || text[9] != '}') return false;
    // Alpha is kept as written, and only the three colour channels get the extra bit: "{00000000}"
    // gives 0x00010101.
    out = argb | 0x00010101u;
    return true;
}

// Null and empty texts give true. "12:30" passes, while "5 min" fails at the "m". The loop ends
// before the terminator, which strchr would otherwise find in the list.
bool guiIsSafeText(const char* text)
{
    if (!text) return true;
    for (const char* c = text; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || std::strchr(" %+-.:", *c))) return false;
    return true;
}
