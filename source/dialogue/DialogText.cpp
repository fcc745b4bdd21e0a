/*
 * Cuts dialogue text into timed parts by offset, without allocating or changing the text.
 * ReadDialogLine reads the line's length and first part; later parts come from passing each part's
 * next to ReadDialogPart until next is 0. CopyDialogPart then needs the same text the offsets were
 * read from.
 */
#include "dialogue/DialogText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tvk {

namespace {

constexpr wchar16 kSeparator[] = {'{', 'B', 'R', '}', '{', 'B', 'R', '}'};
constexpr size_t kSeparatorLength = sizeof(kSeparator) / sizeof(kSeparator[0]);
constexpr size_t kPrefixScan = 8;
constexpr float kMinTime = 3.0f;
constexpr float kBaseTime = 1.0f;
constexpr float kTimePerCharacter = 0.05f;

// The minimum holds up to 40 characters; 60 characters give 4 seconds.
float TimeOfLength(size_t characters) { return std::max(kMinTime, kBaseTime + kTimePerCharacter * float(characters)); }

// A length prefix "<open>seconds<close>" at `at`: its seconds and the offset behind it.
bool ReadPrefix(const wchar16* text, size_t at, char open, char close, float& seconds, size_t& behind)
{
    char ascii[kPrefixScan + 1] = {};
    for (size_t i = 0; i < kPrefixScan && text[at + i]; ++i) {
        const wchar16 c = text[at + i];
        ascii[i] = c < 128 ? char(c) : '?';
    }
    const char format[] = {open, '%', 'f', close, 0};
    float value = 0.0f;
    // sscanf returns 1 once the number is read, even if the closing bracket did not match, so the
    // loop below looks for that bracket itself.
    if (std::sscanf(ascii, format, &value) != 1 || !std::isfinite(value)) return false;
    for (size_t i = at + 1; text[i]; ++i)
        if (text[i] == close) {
            seconds = value;
            behind = i + 1;
            return true;
        }
    return false;
}

bool SeparatorAt(const wchar16* text, size_t at)
{
    // The terminator matches no separator character, so the comparison stops there and never reads
    // past the text.
    for (size_t i = 0; i < kSeparatorLength; ++i)
        if (text[at + i] != kSeparator[i]) return false;
    return true;
}

}  // namespace

size_t DialogTextLength(const wchar16* text)
{
    size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

DialogTextPart ReadDialogPart(const wchar16* text, size_t from)
{
    DialogTextPart part;
    part.start = from;
    if (!text) return part;
    float seconds = 0.0f;
    size_t behind = 0;
    const bool timed = ReadPrefix(text, from, '{', '}', seconds, behind);
    if (timed) part.start = behind;
    size_t end = part.start;
    while (text[end] && !SeparatorAt(text, end)) ++end;
    part.length = end - part.start;
    // Stopping before the terminator means a separator was found. "{2}Hi{BR}{BR}Yo" from 0 gives
    // start 3, length 2, next 13 and time 2.
    if (text[end]) {
        part.next = end + kSeparatorLength;
        part.time = TimeOfLength(part.length);
    }
    if (timed) part.time = seconds;
    return part;
}

DialogTextLine ReadDialogLine(const wchar16* text)
{
    DialogTextLine line;
    // Counts the whole text, prefixes and separators included; null text counts as empty and gives
    // 3 seconds.
    line.time = TimeOfLength(DialogTextLength(text));
    if (!text) return line;
    size_t first = 0;
    float seconds = 0.0f;
    if (ReadPrefix(text, 0, '[', ']', seconds, first)) line.time = seconds;
    line.first = ReadDialogPart(text, first);
    return line;
}

void CopyDialogPart(const wchar16* text, const DialogTextPart& part, wchar16 (&out)[kDialogPartMax + 1])
{
    const size_t n = text ? std::min(part.length, kDialogPartMax) : 0;
    for (size_t i = 0; i < n; ++i) out[i] = text[part.start + i];
    out[n] = 0;
}

}  // namespace tvk
