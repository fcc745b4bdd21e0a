/*
 * Helpers that copy, convert and take apart C strings, 16-bit strings and file paths. Extension
 * replacement and path splitting share FindPathParts, which reports offsets into the path and
 * changes nothing; the callers then copy or overwrite by those offsets. The C-string forms write
 * into memory the caller provides and do not check its size, whereas the baseString forms resize
 * their strings. The only state kept between calls is the pair of conversion buffers, one pair per
 * thread.
 */
#include "foundation/StringUtils.h"

#include <cstring>

#include "foundation/Unicode.h"
#include "foundation/baseString.h"

namespace {

// Per thread, so that a loader thread converting a name cannot overwrite the main thread's result.
thread_local wchar16 t_wide_buffer[tvk::kConvertBufferSize];
thread_local char t_narrow_buffer[tvk::kConvertBufferSize];

const wchar16 kEmptyWide[1] = {0};

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Where a path splits: [0, name_start) is the directory with its separator, [name_start, name_end)
// the name, and (name_end, length) the extension when `has_extension`. The last '.' of the name is
// looked for only when the name has at least `shortest_name` characters.
struct PathParts {
    size_t name_start;
    // Equals the path's length when there is no extension.
    size_t name_end;
    bool has_extension;
};

// The C-string split looks for an extension in any name, the string split only in names of two
// characters or more (so "." stays a name there).
constexpr size_t kShortestNameWithExtension = 1;
constexpr size_t kShortestStringNameWithExtension = 2;

// For "maps\yard.tga" the result is {5, 9, true}: the directory takes 5 characters, the name ends
// at the dot, and the extension starts at 10.
PathParts FindPathParts(const char* path, size_t length, size_t shortest_name)
{
    size_t name_start = length;
    while (name_start > 0 && !IsPathSeparator(path[name_start - 1])) --name_start;
    // The name "." shows the effect of the limit: with 1 it splits into an empty name and an empty
    // extension, with 2 it stays a name.
    if (length - name_start >= shortest_name) {
        // Searching from the end makes the last dot count, so "a.b.c" has the name "a.b".
        for (size_t dot = length; dot > name_start; --dot)
            if (path[dot - 1] == '.') return {name_start, dot - 1, true};
    }
    return {name_start, length, false};
}

}  // namespace

const char* GetSafeString(const char* text) { return text ? text : ""; }

const wchar16* GetSafeString(const wchar16* text) { return text ? text : kEmptyWide; }

wchar16* ConvertString(const char* text)
{
    if (!text) return nullptr;
    // The limit is one below the buffer size to leave room for the terminator.
    Unicode::AsciiToUnicodeN(text, t_wide_buffer, int32_t(tvk::kConvertBufferSize - 1));
    return t_wide_buffer;
}

char* ConvertString(const wchar16* text)
{
    if (!text) return nullptr;
    Unicode::UnicodeToAsciiN(text, t_narrow_buffer, int32_t(tvk::kConvertBufferSize - 1));
    return t_narrow_buffer;
}

size_t tvk::CopyTruncated(char* field, size_t capacity, const char* text)
{
    if (!field || capacity == 0) return 0;
    // Reads no more than capacity - 1 bytes, so a long text is not scanned to its end: a capacity
    // of 4 and "abcdef" store "abc" and give 3.
    const size_t length = text ? strnlen(text, capacity - 1) : 0;
    if (length) std::memcpy(field, text, length);
    field[length] = 0;
    return length;
}

char* CopyString(const char* text)
{
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

wchar16* CopyString(const wchar16* text)
{
    if (!text) return nullptr;
    const size_t size = size_t(Unicode::StrLen(text)) + 1;
    wchar16* copy = new wchar16[size];
    // The size counts characters, terminator included, so it is scaled to bytes here.
    std::memcpy(copy, text, size * sizeof(wchar16));
    return copy;
}

void NormalizePath(char* path)
{
    if (!path) return;
    char* out = path;
    // Both pointers walk the same buffer; out never passes in, so no character is overwritten
    // before it is read.
    const char* in = path;
    while (char c = LowerAscii(*in++)) {
        if (c == '/') {
            *out++ = '\\';
        } else if (c == '\\') {
            *out++ = '\\';
            // Skips a single backslash, so of three the first and third are written. The pair "\/"
            // also leaves two separators here, but one in the string form.
            if (*in == '\\') ++in;
        } else {
            *out++ = c;
        }
    }
    *out = 0;
}

void NormalizePath(baseString& path)
{
    char* text = path.data();
    if (!text) return;
    uint32_t length = 0;
    for (uint32_t i = 0; i < path.length(); ++i) {
        char c = LowerAscii(text[i]);
        if (c == '/') c = '\\';
        // Looks at the last character written, not the last one read, so a mixed run such as "/\/"
        // shrinks to one separator.
        if (c == '\\' && length > 0 && text[length - 1] == '\\') continue;
        text[length++] = c;
    }
    // Cuts off the leftover tail behind the compacted text.
    path.erase(length);
}

void ReplaceExtension(char* path, const char* extension)
{
    if (!path) return;
    // Only the name's dot starts an extension: a dot in a folder's name ("maps.v2\\yard") does not.
    const PathParts parts = FindPathParts(path, std::strlen(path), kShortestNameWithExtension);
    if (!parts.has_extension) return;
    const char* text = GetSafeString(extension);
    // Copies the terminator too, which ends the path at its new length: "yard.tga" with "dds"
    // becomes "yard.dds". memmove allows the extension to lie inside the path itself.
    std::memmove(path + parts.name_end + 1, text, std::strlen(text) + 1);
}

void ReplaceExtension(baseString& path, const baseString& extension)
{
    const PathParts parts = FindPathParts(path.c_str(), path.length(), kShortestNameWithExtension);
    if (!parts.has_extension) return;
    // Starts one past name_end, so the dot stays.
    path.replace(uint32_t(parts.name_end + 1), baseString::npos, extension.c_str(), extension.length());
}

void SplitPath(const char* path, char* directory, char* name, char* extension)
{
    // A null path is split like an empty one, giving empty outputs.
    path = GetSafeString(path);
    const size_t length = std::strlen(path);
    const PathParts parts = FindPathParts(path, length, kShortestNameWithExtension);

    std::memcpy(directory, path, parts.name_start);
    directory[parts.name_start] = 0;
    std::memcpy(name, path + parts.name_start, parts.name_end - parts.name_start);
    name[parts.name_end - parts.name_start] = 0;
    if (extension) {
        const size_t extension_length = parts.has_extension ? length - parts.name_end - 1 : 0;
        // Without an extension the length is 0 and nothing is copied, leaving just the terminator.
        std::memcpy(extension, path + length - extension_length, extension_length);
        extension[extension_length] = 0;
    }
}

void SplitPath(const baseString& path, baseString& directory, baseString& name, baseString& extension)
{
    // Assigning one output would destroy the text the others are still read from. The nested call
    // gets a local copy that cannot be an output, so it goes no deeper.
    if (&path == &directory || &path == &name || &path == &extension) {
        const baseString copy(path);
        SplitPath(copy, directory, name, extension);
        return;
    }
    const char* text = path.c_str();
    const uint32_t length = path.length();
    const PathParts parts = FindPathParts(text, length, kShortestStringNameWithExtension);

    directory.assign(text, uint32_t(parts.name_start));
    name.assign(text + parts.name_start, uint32_t(parts.name_end - parts.name_start));
    if (parts.has_extension) extension.assign(text + parts.name_end + 1, uint32_t(length - parts.name_end - 1));
    else extension.assign("", 0);
}
