// ActorTalkLine.h: the game-log line of a multiplayer talk, built from a library text.
//
// The library text is a template with two places, "%s" each: the first takes the speaker's colour
// and the second the colour the line returns to. It is data, not a format string: only its first
// two "%s" are replaced, every other character ("%" included) is copied as it is, and the line
// is cut to fit its buffer (always terminated).
#pragma once

#include "base/Types.h"

namespace tvk {

inline constexpr uint32_t kTalkLineLength = 256;

// `text` may be null (an empty line); `first` and `second` are plain ASCII.
void FormatTalkLine(const wchar16* text, const char* first, const char* second, wchar16 (&out)[kTalkLineLength]);

}  // namespace tvk
