// TextLibraryWriter.h: writes text-library files, and reads their readable source.
//
// The writer lays a library out exactly as TextDatabase reads it (see TextDatabase.h): header,
// bucket records, the item arrays bucket by bucket, the texts in the same order, each at an even
// offset with its 16-bit terminator, and the names block. The tool tvk-textlib writes the demo
// data's libraries with it, and the tests and fuzz seeds make their libraries with it.
//
// Readable source (UTF-8), one text a line; blank lines and lines starting with '#' are skipped:
//   KEY NAME TEXT
// KEY is a decimal key below 4294967295, NAME letters, digits and '_' (unique), TEXT the rest of
// the line after the blanks that follow NAME, with the escapes \n, \t and \\ (it may be empty).
// Keys are unique; text that is not valid UTF-8 is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"

namespace tvk {

struct TextLibraryEntry {
    uint32_t key = 0;
    std::string name;
    std::u16string text;
};

// A bucket count for that many texts: about four texts a bucket, at least one bucket.
uint32_t DefaultTextBuckets(size_t entries);

// The library file of the entries (bucket_count 0 picks DefaultTextBuckets); empty when the
// library would not fit the format's 32-bit sizes.
std::vector<uint8_t> WriteTextLibrary(const std::vector<TextLibraryEntry>& entries, uint32_t bucket_count);

// Parses the readable source; false with "line N: what" in `error`.
bool ParseTextLibrarySource(std::string_view source, std::vector<TextLibraryEntry>& entries, std::string& error);

// UTF-8 to UTF-16 (surrogate pairs above U+FFFF); false for invalid UTF-8 (overlong forms,
// surrogates, values above U+10FFFF, cut sequences).
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

}  // namespace tvk
