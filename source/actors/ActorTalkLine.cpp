/*
 * Builds the line in one pass over the template, sending its own characters and the arguments'
 * bytes through the same bounded writer, so the length limit holds for both.
 */
#include "actors/ActorTalkLine.h"

namespace tvk {

void FormatTalkLine(const wchar16* text, const char* first, const char* second, wchar16 (&out)[kTalkLineLength])
{
    const char* arguments[2] = {first ? first : "", second ? second : ""};
    uint32_t used = 0;
    uint32_t next_argument = 0;
    // One place is kept for the terminator.
    auto put = [&](wchar16 c) {
        // With 256 places `used` stops at 255, leaving the last for the zero; further characters
        // are dropped.
        if (used + 1 < kTalkLineLength) out[used++] = c;
    };
    for (const wchar16* at = text; at && *at; ++at) {
        if (next_argument < 2 && at[0] == u'%' && at[1] == u's') {
            for (const char* a = arguments[next_argument]; *a; ++a) put(wchar16(uint8_t(*a)));
            ++next_argument;
            ++at;
            continue;
        }
        put(*at);
    }
    out[used] = 0;
}

}  // namespace tvk
