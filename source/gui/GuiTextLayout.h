// GuiTextLayout.h: breaking a UTF-16 text into lines that fit a rectangle (`guiWrapMultiLine`).
//
// The text is cut into tokens: visible characters (as wide as their glyph at the line height),
// one space for every run of blanks before a visible character (leading and trailing blanks
// vanish), the markup "{}" (a space that never breaks), "{BR}" (a forced break) and the colour
// codes "<RRGGBB>" and "{AARRGGBB}" (they colour the rest of the text, line after line). Lines
// break at spaces; a word wider than the line ends the text there. Lines are appended as
// `GUI_TEXT` records with their rectangles relative to the rectangle's top-left corner, aligned
// (left, centre, right or justify; top, centre or bottom) and, for justified lines, with the
// width to add at every space. A text longer than what fits vertically is cut after the last line
// that fits.
//
// Limits: at most 2048 token entries (a colour takes two) and 1024 units of one line; the layout
// stops where either is reached. The work buffers belong to the calling thread, so texts may be
// laid out on any thread; the glyph sizes are read from the font without touching its cache.
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "gui/GuiRecords.h"

class CharManager;

inline constexpr size_t kGuiLayoutTokens = 2048;
inline constexpr size_t kGuiLayoutLineUnits = 1024;
// Codes a laid-out line may hold besides characters.
inline constexpr wchar16 kGuiNoBreakSpace = 1;
inline constexpr wchar16 kGuiColorCode = 4;

// Appends the lines of `text` (does not clear the lists); `bounds`, when given, receives the
// rectangle around every line and icon of the lists.
void guiWrapMultiLine(std::vector<GUI_TEXT>& lines, std::vector<GUI_ICON>& icons, const wchar16* text,
                      const CharManager* glyphs, uint32_t align, const VECTOR4& rect, float size, VECTOR4* bounds);
// Releases the lines' texts and empties both lists.
void guiWrapRelease(std::vector<GUI_TEXT>& lines, std::vector<GUI_ICON>& icons);
