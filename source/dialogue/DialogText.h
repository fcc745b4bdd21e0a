// DialogText.h: how a dialogue line's library text is cut into timed subtitle parts.
//
// A text may open with the line's length in seconds in square brackets and the first part's
// length in curly brackets ("[4.5]{2}First part"); parts are separated by two "{BR}" marks in a row,
// and every later part may open with its own curly-bracket length. Without a length a part that
// is followed by another lasts max(3, 1 + 0.05 × its characters), the last part lasts until the
// line ends, and the line lasts max(3, 1 + 0.05 × the whole text's characters).
//
// A prefix counts only when it closes within the text and names a finite length: a text is
// library data and never makes a line last forever or reads past its end.
#pragma once

#include <cfloat>
#include <cstddef>

#include "base/Types.h"

namespace tvk {

// The largest part shown at once, without its terminator.
inline constexpr size_t kDialogPartMax = 511;
// Part time of the last part: it never runs out before the line does.
inline constexpr float kDialogNoPartEnd = FLT_MAX;

struct DialogTextPart {
    size_t start = 0;   // first character shown (behind any length prefix)
    size_t length = 0;  // characters up to the separator or the end of the text
    size_t next = 0;    // offset of the following part; 0 = this is the last part
    float time = kDialogNoPartEnd;  // seconds until the following part shows
};

struct DialogTextLine {
    float time = 0.0f;  // seconds the line lasts on its text alone
    DialogTextPart first;
};

size_t DialogTextLength(const wchar16* text);
// The part that begins at offset `from` of `text`.
DialogTextPart ReadDialogPart(const wchar16* text, size_t from);
// The line's length and its first part.
DialogTextLine ReadDialogLine(const wchar16* text);
// Copies the part (at most kDialogPartMax characters) with its terminator.
void CopyDialogPart(const wchar16* text, const DialogTextPart& part, wchar16 (&out)[kDialogPartMax + 1]);

}  // namespace tvk
