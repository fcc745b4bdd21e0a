// GuiParsers.h: the parsers of the GUI's scalar and keyword attribute values, the colour codes of
// wide texts and the safe-text rule.
//
// Each parser answers success and writes its output only then, except the keyword parsers marked
// "cleared", which set the output to 0 before comparing (an unknown keyword leaves 0). Keywords
// compare exactly, with case. Numbers are read like the C library's "%d", "%u", "%g" and "%x"
// conversions: leading blanks are skipped and reading stops at the first character that does not
// belong to the number ("12abc" reads 12).
#pragma once

#include "base/Types.h"

// Memory classes of GUI resources.
inline constexpr uint32_t GUI_MEM_BOOT = 0x01;
inline constexpr uint32_t GUI_MEM_MAIN_MENU = 0x02;
inline constexpr uint32_t GUI_MEM_INGAME_ST = 0x04;
inline constexpr uint32_t GUI_MEM_INGAME_SG = 0x08;
inline constexpr uint32_t GUI_MEM_MANUAL = 0x10;
inline constexpr uint32_t GUI_MEM_LOADING_SCREEN = 0x20;

// Blend modes; -1 is not drawn.
inline constexpr int32_t GUI_BLEND_NONE = -1;
inline constexpr int32_t GUI_BLEND_SOLID = 0;
inline constexpr int32_t GUI_BLEND_ALPHA = 1;
inline constexpr int32_t GUI_BLEND_ADD = 2;
inline constexpr int32_t GUI_BLEND_MUL = 3;

// Message buttons of the confirmation boxes.
inline constexpr uint32_t GUI_MSG_YES_NO = 0x001;
inline constexpr uint32_t GUI_MSG_OK_CANCEL = 0x002;
inline constexpr uint32_t GUI_MSG_ACCEPT = 0x010;
inline constexpr uint32_t GUI_MSG_OK = 0x020;
inline constexpr uint32_t GUI_MSG_BACK = 0x100;
inline constexpr uint32_t GUI_MSG_CANCEL = 0x200;

// "0"/"false" and "1"/"true".
bool guiParseBool(const char* text, bool& out);
bool guiParseIntRange(const char* text, int32_t min, int32_t max, int32_t& out);
bool guiParseUIntRange(const char* text, uint32_t min, uint32_t max, uint32_t& out);
bool guiParseFloatRange(const char* text, float min, float max, float& out);
bool guiParseHex(const char* text, uint32_t& out);
// Cleared: "boot" 1, "main_menu" 2, "ingame_st" 4, "ingame_sg" 8, "ingame" 12, "permanent" 14,
// "manual" 16, "loading_screen" 32.
bool guiParseMemoryClass(const char* text, uint32_t& out);
// Always succeeds: true when the text contains "pc" (or, while data is converted for another
// platform, that platform's word or "console").
bool guiParsePlatform(const char* text);
// Cleared: "2d_background" 0, "standard" 1, "2d_foreground" 2.
bool guiParseLayer(const char* text, uint32_t& out);
// Cleared: "none"/"transparent" -1, "solid" 0, "alpha"/"normal" 1, "add"/"screen" 2,
// "mul"/"multiply" 3.
bool guiParseBlend(const char* text, int32_t& out);
// Cleared: "ltr"/"left_to_right" 0, "rtl"/"right_to_left" 1, "ttb"/"top_to_bottom" 2,
// "btt"/"bottom_to_top" 3.
bool guiParseDirection(const char* text, uint32_t& out);
// Cleared: "lt"/"left_top" .. "jb"/"justify_bottom": horizontal (0 left, 1 centre, 2 right, 3
// justify) in the low half, vertical (0 top, 1 centre, 2 bottom) in the high half.
bool guiParseAlign(const char* text, uint32_t& out);
// Cleared: "empty" 0, "yes_no" 1, "ok_cancel" 2, "accept" 16, "ok" 32, "back" 256, "cancel" 512.
bool guiParseMessageButtons(const char* text, uint32_t& out);

// "<RRGGBB>" at the text: 0xFF000000 | RRGGBB | 0x010101 (eight characters).
bool guiParseColorTag(const wchar16* text, uint32_t& out);
// "{AARRGGBB}" at the text: AARRGGBB | 0x010101 (ten characters).
bool guiParseColorTagARGB(const wchar16* text, uint32_t& out);

// A literal needs no translation when it holds only digits, " ", "%", "+", "-", "." and ":".
bool guiIsSafeText(const char* text);
