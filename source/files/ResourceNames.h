// ResourceNames.h: the name rules the resource managers share (`tvk::ResourceName`).
//
// Managers turn a requested name into the key of their registry: they copy it, normalize it
// (lower case, '/' turned into '\', see `NormalizePath`), sometimes add or replace an extension,
// and hash the result with CRC-32. Several managers do this in a buffer of 260 characters, so
// their names hold at most 259 characters. `ResourceName` is that buffer with its bound enforced:
// a name that does not fit, and an extension that would not fit after it, are refused (the
// operation answers false and the manager answers "no resource"), never cut or written past the
// buffer.
//
// Pure helpers; no state beyond the object.
#pragma once

#include <cstddef>

#include "base/Types.h"

namespace tvk {

// Case-insensitive comparisons that fold only the letters A to Z, as the engine's names do.
bool EqualsNoCase(const char* a, const char* b);
bool EndsWithNoCase(const char* text, const char* suffix);

class ResourceName {
public:
    // The size of the managers' name buffers, terminator included.
    static constexpr size_t kBufferSize = 260;
    static constexpr size_t kMaxLength = kBufferSize - 1;

    ResourceName() = default;
    // Copies `name`; false, leaving the buffer empty, for null or a name longer than kMaxLength.
    bool assign(const char* name);
    // NormalizePath in place (the buffer form: a run of backslashes is halved, see StringUtils.h).
    void normalize();
    // Appends `text`; false, leaving the name unchanged, when the result would not fit.
    bool append(const char* text);
    // Appends `extension` (given with its dot) unless the name already ends in it, compared
    // case-insensitively or exactly; false when the longer name would not fit.
    bool ensureExtension(const char* extension, bool ignore_case);
    // Replaces what follows the last '.' by `extension` (given without its dot); a name without
    // '.' stays as it is. False, leaving the name unchanged, when the result would not fit.
    bool replaceExtension(const char* extension);
    // Replaces the last `count` characters by `text` of the same length (the name is not
    // shorter than `count`).
    void replaceTail(size_t count, const char* text);

    const char* c_str() const { return m_text; }
    size_t length() const { return m_length; }
    bool empty() const { return m_length == 0; }
    // CalcStringCRC32 of the name.
    uint32_t crc() const;

private:
    char m_text[kBufferSize] = {};
    size_t m_length = 0;
};

}  // namespace tvk
