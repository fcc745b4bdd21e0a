// HudText.h: the text work of the HUD's messages: 16-bit texts from 8-bit ones and from the text
// library, joined texts, and numbers filled into library formats. Every result has room for
// kMaxChars characters; longer ones are cut.
#pragma once

#include <string>

#include "base/Types.h"

namespace tvk::hud {

using Text16 = std::basic_string<wchar16>;
inline constexpr size_t kMaxChars = 255;

Text16 Widen(const char* text);
// Characters beyond 8 bits become '?'.
std::string Narrow(const Text16& text);
// The library's text of the id (whatever the library answers for an unknown one).
Text16 LibraryText(uint32_t id);
// The texts of two ids one after the other, cut at kMaxChars.
Text16 JoinedText(uint32_t first, uint32_t second);
// `format` with its first "%d" replaced by the number; every other '%' stays as it is (library
// texts are not trusted as printf formats). Cut at kMaxChars.
std::string FillCount(const std::string& format, int32_t count);
// A number as a whole number for a "%d" text, within the int32 range (NaN gives 0).
int32_t ClampToInt(double value);

}  // namespace tvk::hud
