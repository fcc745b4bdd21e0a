// StringUtils.h: free helpers for C strings, 16-bit strings and file paths.
//
// Paths use the engine's normal form for comparing and hashing file names: lower case (A-Z only)
// and '\' separators (`NormalizePath`). The conversions between 8-bit and 16-bit text return a
// buffer that belongs to the calling thread and is overwritten by that thread's next call of the
// same conversion; callers use the result at once or copy it.
//
// No locks: each call works on its arguments (and the caller thread's conversion buffer) only.
#pragma once

#include "base/Types.h"

class baseString;

// The text, or "" for null. The 16-bit form returns an empty 16-bit string for null.
const char* GetSafeString(const char* text);
const wchar16* GetSafeString(const wchar16* text);

namespace tvk {
// Characters (terminator included) of each conversion buffer.
inline constexpr size_t kConvertBufferSize = 4096;
}  // namespace tvk

// 8-bit to 16-bit, each byte widened as a signed value (0x80-0xFF become 0xFF80-0xFFFF); null gives
// null. A text longer than the buffer is cut at kConvertBufferSize - 1 characters and terminated.
wchar16* ConvertString(const char* text);
// 16-bit to 8-bit: the low byte of each character, up to and including the first character whose
// low byte is 0; null gives null. Cut and terminated like the other direction.
char* ConvertString(const wchar16* text);

// A heap copy (array new) of the text with its terminator, to be released with delete[]; null
// gives null.
char* CopyString(const char* text);
wchar16* CopyString(const wchar16* text);

namespace tvk {
// Copies the text into a fixed field of `capacity` bytes, cut at capacity - 1 characters and always
// terminated (a capacity of 0 writes nothing); null copies as "". Answers the characters copied.
size_t CopyTruncated(char* field, size_t capacity, const char* text);
}  // namespace tvk

// In place: lower-cases A-Z and scans left to right; a '/' becomes '\', and a '\' followed by a
// '\' drops that second one, the scan going on after it. So a run of n backslashes becomes
// ceil(n / 2), and a converted '/' is never merged with a neighbour. Null does nothing.
void NormalizePath(char* path);
// The stricter form: lower-cases A-Z, turns every '/' into '\' and collapses every run of
// separators into a single '\'.
void NormalizePath(baseString& path);

// Writes `extension` (given without its dot) after the last '.' of the path's last component (after
// its last '\\', '/' or ':'), replacing the rest; a path whose last component has no '.' is left as
// it is. The caller's buffer must have room for the result.
void ReplaceExtension(char* path, const char* extension);
void ReplaceExtension(baseString& path, const baseString& extension);

// Splits a path: `directory` receives everything up to and including the last '\', '/' or ':'
// (empty when there is none), `name` the rest without its extension, `extension` the characters
// after the last '.' of that rest (empty without a dot). `extension` may be null. Each output
// needs room for the whole path and must not overlap it.
void SplitPath(const char* path, char* directory, char* name, char* extension);
// The same split into strings, except that the extension is looked for only when the rest after
// the directory has at least two characters; without one the extension is cleared. The outputs
// may be the path itself.
void SplitPath(const baseString& path, baseString& directory, baseString& name, baseString& extension);
