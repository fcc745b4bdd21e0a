/*
 * Compares names without regard to ASCII case and edits a name inside a fixed buffer. The methods
 * that can lengthen a name measure the result before writing, so an edit that is refused leaves
 * text and length as they were. The length is cached beside the text, and a method that changes
 * one must update the other, because later calls write at that offset.
 */
#include "files/ResourceNames.h"

#include <cstring>

#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

namespace tvk {

namespace {

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualCharsNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

}  // namespace

bool EqualsNoCase(const char* a, const char* b)
{
    a = GetSafeString(a);
    b = GetSafeString(b);
    const size_t length = std::strlen(a);
    return length == std::strlen(b) && EqualCharsNoCase(a, b, length);
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
    text = GetSafeString(text);
    suffix = GetSafeString(suffix);
    const size_t length = std::strlen(text);
    const size_t tail = std::strlen(suffix);
    return length >= tail && EqualCharsNoCase(text + (length - tail), suffix, tail);
}

bool ResourceName::assign(const char* name)
{
    m_text[0] = 0;
    m_length = 0;
    if (!name) return false;
    // The scan stops at kBufferSize, so an overlong name is refused without being read to its end.
    // 259 characters pass and fill the buffer exactly with their terminator; 260 do not.
    const size_t length = strnlen(name, kBufferSize);
    if (length > kMaxLength) return false;
    std::memcpy(m_text, name, length + 1);
    m_length = length;
    return true;
}

void ResourceName::normalize()
{
    NormalizePath(m_text);
    m_length = std::strlen(m_text);
}

bool ResourceName::append(const char* text)
{
    const size_t extra = std::strlen(GetSafeString(text));
    // Subtracting from the limit keeps the check free of overflow: with 255 characters stored, 4
    // more fit and 5 are refused.
    if (extra > kMaxLength - m_length) return false;
    std::memcpy(m_text + m_length, text, extra + 1);
    m_length += extra;
    return true;
}

bool ResourceName::ensureExtension(const char* extension, bool ignore_case)
{
    const size_t tail = std::strlen(extension);
    const bool has = m_length >= tail && (ignore_case ? EndsWithNoCase(m_text, extension)
                                                      : std::memcmp(m_text + (m_length - tail), extension, tail) == 0);
    return has || append(extension);
}

bool ResourceName::replaceExtension(const char* extension)
{
    const char* dot = std::strrchr(m_text, '.');
    if (!dot) return true;
    // The dot itself is kept: for "rock.tga" and the extension "dds", keep is 5 and the new length
    // 8.
    const size_t keep = size_t(dot - m_text) + 1;
    const size_t extra = std::strlen(GetSafeString(extension));
    if (extra > kMaxLength - keep) return false;
    std::memcpy(m_text + keep, extension, extra + 1);
    m_length = keep + extra;
    return true;
}

void ResourceName::replaceTail(size_t count, const char* text)
{
    if (count > m_length) return;
    std::memcpy(m_text + (m_length - count), text, count);
}

uint32_t ResourceName::crc() const { return CalcStringCRC32(m_text); }

}  // namespace tvk
