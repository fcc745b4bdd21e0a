#include "foundation/StringUtils.h"

#include <cstring>

#include "foundation/Unicode.h"

namespace {

// Per thread, so that a loader thread converting a name cannot overwrite the main thread's result.
thread_local wchar16 t_wide_buffer[tvk::kConvertBufferSize];
thread_local char t_narrow_buffer[tvk::kConvertBufferSize];

const wchar16 kEmptyWide[1] = {0};

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

const char* GetSafeString(const char* text) { return text ? text : ""; }

const wchar16* GetSafeString(const wchar16* text) { return text ? text : kEmptyWide; }

wchar16* ConvertString(const char* text)
{
    if (!text) return nullptr;
    Unicode::AsciiToUnicodeN(text, t_wide_buffer, int32_t(tvk::kConvertBufferSize - 1));
    return t_wide_buffer;
}

char* ConvertString(const wchar16* text)
{
    if (!text) return nullptr;
    Unicode::UnicodeToAsciiN(text, t_narrow_buffer, int32_t(tvk::kConvertBufferSize - 1));
    return t_narrow_buffer;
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
    std::memcpy(copy, text, size * sizeof(wchar16));
    return copy;
}

void NormalizePath(char* path)
{
    if (!path) return;
    char* out = path;
    const char* in = path;
    while (char c = LowerAscii(*in++)) {
        if (c == '/') {
            *out++ = '\\';
        } else if (c == '\\') {
            *out++ = '\\';
            if (*in == '\\') ++in;
        } else {
            *out++ = c;
        }
    }
    *out = 0;
}

void ReplaceExtension(char* path, const char* extension)
{
    if (!path) return;
    char* dot = std::strrchr(path, '.');
    if (!dot) return;
    const char* text = GetSafeString(extension);
    std::memmove(dot + 1, text, std::strlen(text) + 1);
}

void SplitPath(const char* path, char* directory, char* name, char* extension)
{
    path = GetSafeString(path);
    const size_t length = std::strlen(path);
    size_t name_start = length;
    while (name_start > 0 && !IsPathSeparator(path[name_start - 1])) --name_start;

    size_t name_end = length;
    while (name_end > name_start && path[name_end - 1] != '.') --name_end;
    const bool has_dot = name_end > name_start;
    const size_t name_length = (has_dot ? name_end - 1 : length) - name_start;

    std::memcpy(directory, path, name_start);
    directory[name_start] = 0;
    std::memcpy(name, path + name_start, name_length);
    name[name_length] = 0;
    if (extension) {
        const size_t extension_length = has_dot ? length - name_end : 0;
        std::memcpy(extension, path + name_end, extension_length);
        extension[extension_length] = 0;
    }
}
