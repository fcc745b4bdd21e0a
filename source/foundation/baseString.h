// baseString.h: the engine's string, `baseString<char, baseStringAllocator<char>, baseStringOp<char>>`.
//
// A heap-owned, zero-terminated byte string that never over-allocates: every growth replaces the
// buffer by one of exactly length + 1 bytes, and a buffer never shrinks. (A string made by
// `External` instead keeps its text in a buffer it does not own.) A default-constructed
// string has no buffer at all (null text, length 0); `c_str` still answers "" for it.
//
// Positions and lengths are unsigned 32-bit. As a length, `npos` (-1) means "up to the end"; as a
// result it means "not found". Operations clip lengths to what exists and ignore positions beyond
// the end, and a source text that lies inside the string's own buffer is handled correctly by
// assign, insert and replace.
//
// Only the `char` instance exists in this system, so `baseString` is that instance as a class.
#pragma once

#include <cstring>

#include "base/Types.h"

template <class C>
struct baseStringAllocator;

// The allocation policy: an optional caller-owned buffer and its length limit. Strings made by the
// ordinary constructors leave both 0 and own a heap buffer; `baseString::External` makes a string
// whose text stays in a buffer it does not own.
template <>
struct baseStringAllocator<char> {
    char* m_external_buffer = nullptr;
    uint32_t m_external_limit = 0;
};

template <class C>
struct baseStringOp;

// The character policy: length, copy and the byte order of the engine's strings.
template <>
struct baseStringOp<char> {
    static uint32_t length(const char* text) { return text ? uint32_t(std::strlen(text)) : 0; }
    // Copies n bytes; the ranges may overlap.
    static void copy(char* dst, const char* src, uint32_t n)
    {
        if (n) std::memmove(dst, src, n);
    }
    // Compares n bytes, taken as unsigned, up to the first difference: -1, 0 or 1.
    static int compare(const char* a, const char* b, uint32_t n)
    {
        if (n == 0) return 0;
        int r = std::memcmp(a, b, n);
        return (r > 0) - (r < 0);
    }
};

class baseString {
public:
    static constexpr uint32_t npos = tvk::kNone32;

    baseString() = default;
    // A string whose text is already in a buffer that it does not own (the policy's external
    // buffer): `buffer` holds `length` characters and a terminator within its `limit` bytes and
    // outlives the string. Changes that fit the limit are made in the buffer, longer ones are
    // ignored, and nothing is ever freed. Moving hands the buffer on (it must outlive the new
    // string too); a copy owns its text as usual. Used to name or pass a text that something else
    // keeps, without copying it. A null buffer, or a length that leaves no room for the
    // terminator, gives an empty string.
    static baseString External(char* buffer, uint32_t length, uint32_t limit)
    {
        return baseString(buffer, length, limit);
    }
    baseString(const char* text);  // NOLINT: converting, as the engine's callers rely on it
    baseString(const char* text, uint32_t n);
    baseString(const baseString& other);
    baseString(baseString&& other) noexcept;
    ~baseString();

    baseString& operator=(const baseString& other);
    baseString& operator=(baseString&& other) noexcept;
    baseString& operator=(const char* text) { return assign(text); }

    // Sets the text to the first n characters of `text` (a null text reads as empty).
    baseString& assign(const char* text, uint32_t n)
    {
        if (text && n < m_capacity && !IsInside(text)) {  // the common case: the buffer fits
            baseStringOp<char>::copy(m_text, text, n);
            m_text[n] = '\0';
            m_length = n;
            return *this;
        }
        return AssignSlow(text, n);
    }
    baseString& assign(const char* text) { return assign(text, baseStringOp<char>::length(text)); }
    // Substring assignment: pos beyond the source's length leaves this string unchanged.
    baseString& assign(const baseString& source, uint32_t pos = 0, uint32_t n = npos);

    // Replaces the buffer by one of exactly n + 1 bytes holding the first `keep` characters.
    void Grow(uint32_t n, uint32_t keep);

    baseString& erase(uint32_t pos = 0, uint32_t n = npos);
    baseString& insert(uint32_t pos, const char* text, uint32_t n);
    baseString& insert(uint32_t pos, const char* text) { return insert(pos, text, baseStringOp<char>::length(text)); }
    baseString& append(const char* text, uint32_t n)
    {
        if (text && n && n < m_capacity - m_length && !IsInside(text)) {  // the common case: it fits
            baseStringOp<char>::copy(m_text + m_length, text, n);
            m_length += n;
            m_text[m_length] = '\0';
            return *this;
        }
        return insert(m_length, text, n);
    }
    baseString& append(const char* text) { return append(text, baseStringOp<char>::length(text)); }
    baseString& append(const baseString& text) { return append(text.m_text, text.m_length); }
    baseString& operator+=(const char* text) { return append(text); }
    baseString& operator+=(const baseString& text) { return append(text); }
    // Replaces n1 characters at pos (clipped) by n2 characters of `text`; pos beyond the end does
    // nothing.
    baseString& replace(uint32_t pos, uint32_t n1, const char* text, uint32_t n2);

    baseString substr(uint32_t pos, uint32_t n = npos) const;
    baseString operator+(const char* text) const;
    baseString operator+(const baseString& text) const;

    // First occurrence of n bytes of `text` starting at or after pos, or npos.
    uint32_t Find(const char* text, uint32_t pos, uint32_t n) const
    {
        if (!text) n = 0;
        if (pos > m_length || n > m_length - pos) return npos;
        if (n == 0) return pos;
        if (n > 1 && m_length - pos >= kLongSearch) return FindLong(text, pos, n);
        const char* last = m_text + (m_length - n);  // the last place a match can start
        for (const char* cursor = m_text + pos; cursor <= last; ++cursor) {
            cursor = static_cast<const char*>(std::memchr(cursor, text[0], size_t(last - cursor) + 1));
            if (!cursor) return npos;
            if (std::memcmp(cursor + 1, text + 1, n - 1) == 0) return uint32_t(cursor - m_text);
        }
        return npos;
    }
    uint32_t Find(const char* text, uint32_t pos = 0) const { return Find(text, pos, baseStringOp<char>::length(text)); }
    uint32_t Find(const baseString& text, uint32_t pos = 0) const { return Find(text.m_text, pos, text.m_length); }
    // Last occurrence starting at or before pos, or npos; an empty text gives min(pos, length).
    uint32_t ReverseFind(const char* text, uint32_t pos, uint32_t n) const;
    uint32_t ReverseFind(const char* text, uint32_t pos = npos) const
    {
        return ReverseFind(text, pos, baseStringOp<char>::length(text));
    }

    // Compares the substring (pos, n) with m bytes of `buffer`: the byte order of
    // `baseStringOp<char>::compare` over the common length, then the shorter first. A pos beyond
    // the length compares as equal.
    int compare(uint32_t pos, uint32_t n, const char* buffer, uint32_t m) const;
    int compare(const baseString& other) const { return Compare(m_text, m_length, other.m_text, other.m_length); }
    int compare(const char* text) const { return Compare(m_text, m_length, text, baseStringOp<char>::length(text)); }
    // The engine's order of two byte strings: `baseStringOp<char>::compare` over the common
    // length, then the shorter first.
    static int Compare(const char* a, uint32_t a_length, const char* b, uint32_t b_length)
    {
        const int r = baseStringOp<char>::compare(a, b, a_length < b_length ? a_length : b_length);
        if (r != 0) return r;
        return a_length < b_length ? -1 : (a_length > b_length ? 1 : 0);
    }

    bool operator==(const baseString& other) const
    {
        return m_length == other.m_length && baseStringOp<char>::compare(m_text, other.m_text, m_length) == 0;
    }
    bool operator==(const char* text) const
    {
        return m_length == baseStringOp<char>::length(text) && baseStringOp<char>::compare(m_text, text, m_length) == 0;
    }
    bool operator<(const baseString& other) const { return compare(other) < 0; }

    // The text; "" when the string has no buffer.
    const char* c_str() const { return m_text ? m_text : ""; }
    // The buffer itself, null before the first assignment.
    char* data() { return m_text; }
    const char* data() const { return m_text; }
    uint32_t length() const { return m_length; }
    uint32_t size() const { return m_length; }
    // Bytes of the buffer, terminator included.
    uint32_t capacity() const { return m_capacity; }
    bool empty() const { return m_length == 0; }
    char& operator[](uint32_t i) { return m_text[i]; }
    char operator[](uint32_t i) const { return m_text[i]; }

private:
    baseString(char* buffer, uint32_t length, uint32_t limit);
    bool IsExternal() const { return m_allocator.m_external_buffer != nullptr; }
    bool IsInside(const char* text) const
    {
        const auto address = reinterpret_cast<uintptr_t>(text);
        const auto begin = reinterpret_cast<uintptr_t>(m_text);
        return address - begin < m_capacity;  // unsigned: false below the buffer too
    }
    baseString& AssignSlow(const char* text, uint32_t n);
    // Texts from this length on are searched with the C library's substring search, which skips
    // ahead instead of testing every position; its set-up costs more than a scan over a name.
    static constexpr uint32_t kLongSearch = 128;
    uint32_t FindLong(const char* text, uint32_t pos, uint32_t n) const;
    // Builds the text head + middle + tail into a fresh buffer of exactly the new length + 1.
    void Rebuild(uint32_t head, const char* middle, uint32_t middle_length, uint32_t tail_from);
    void Release();
    static baseString Concatenate(const char* a, uint32_t a_length, const char* b, uint32_t b_length);

    baseStringAllocator<char> m_allocator;
    char* m_text = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
};
