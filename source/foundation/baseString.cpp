/*
 * Implements the larger operations of a byte string that either owns a heap buffer or edits within
 * a fixed one supplied by the caller. While a buffer exists, the length stays below the capacity
 * so that the terminator fits; without one, both are 0. Assignment reuses the buffer or calls
 * Grow, while insertion goes through replace, which edits in place or has Rebuild make a new
 * buffer. Edits that cannot fit return the string unchanged and report no error.
 */
#include "foundation/baseString.h"

#include <algorithm>
#include <memory>

namespace {

using Op = baseStringOp<char>;

// Longest text a string may hold: its capacity (length + 1) and every length sum of two such
// texts must stay representable. Operations that would exceed it leave the string unchanged.
constexpr uint64_t kMaxLength = 0x7FFFFFFEu;

}  // namespace

baseString::baseString(const char* text)
{
    assign(text);
}

baseString::baseString(const char* text, uint32_t n)
{
    assign(text, n);
}

baseString::baseString(char* buffer, uint32_t length, uint32_t limit)
{
    // A rejected buffer leaves the string in its default state, so later assignments allocate on
    // the heap.
    if (!buffer || length >= limit) return;
    m_allocator.m_external_buffer = buffer;
    m_allocator.m_external_limit = limit;
    m_text = buffer;
    m_length = length;
    m_capacity = limit;
}

baseString::baseString(const baseString& other)
{
    // The test keeps a copy of a bufferless string bufferless; assigning a null text would
    // allocate one byte for the terminator.
    if (other.m_text) assign(other.m_text, other.m_length);
}

baseString::baseString(baseString&& other) noexcept
    : m_allocator(other.m_allocator), m_text(other.m_text), m_length(other.m_length), m_capacity(other.m_capacity)
{
    // The allocator fields move along with the text because they decide whether it is freed.
    // Clearing the source stops its destructor from deleting the same buffer.
    other.m_allocator = {};
    other.m_text = nullptr;
    other.m_length = 0;
    other.m_capacity = 0;
}

baseString::~baseString()
{
    Release();
}

baseString& baseString::operator=(const baseString& other)
{
    if (this != &other) assign(other.m_text, other.m_length);
    return *this;
}

baseString& baseString::operator=(baseString&& other) noexcept
{
    // A string in an external buffer keeps it: the text is copied in (or ignored when too long).
    if (IsExternal()) return assign(other.m_text, other.m_length);
    if (this != &other) {
        Release();
        m_allocator = other.m_allocator;
        m_text = other.m_text;
        m_length = other.m_length;
        m_capacity = other.m_capacity;
        other.m_allocator = {};
        other.m_text = nullptr;
        other.m_length = 0;
        other.m_capacity = 0;
    }
    return *this;
}

void baseString::Release()
{
    if (!IsExternal()) delete[] m_text;
    m_text = nullptr;
    m_length = 0;
    m_capacity = 0;
}

void baseString::Grow(uint32_t n, uint32_t keep)
{
    // An external buffer is all the room there is: growing beyond it leaves the string unchanged.
    if (n > kMaxLength || IsExternal()) return;
    // Clipping keep to both the old length and n means the copy neither reads past the old text
    // nor overruns the new buffer.
    keep = std::min({keep, m_length, n});
    char* buffer = new char[n + 1];
    Op::copy(buffer, m_text, keep);
    buffer[keep] = '\0';
    delete[] m_text;
    m_text = buffer;
    m_length = keep;
    m_capacity = n + 1;
}

void baseString::Rebuild(uint32_t head, const char* middle, uint32_t middle_length, uint32_t tail_from)
{
    const uint32_t tail = m_length - tail_from;
    const uint32_t length = head + middle_length + tail;
    char* buffer = new char[length + 1];
    Op::copy(buffer, m_text, head);
    Op::copy(buffer + head, middle, middle_length);  // may still point into the old buffer
    Op::copy(buffer + head + middle_length, m_text + tail_from, tail);
    buffer[length] = '\0';
    // The old buffer is freed only after all three copies, since head, tail and possibly middle
    // are read from it.
    delete[] m_text;
    m_text = buffer;
    m_length = length;
    m_capacity = length + 1;
}

baseString& baseString::AssignSlow(const char* text, uint32_t n)
{
    if (!text) n = 0;
    // A source within our own buffer becomes a substring assignment to itself, which only erases
    // and so needs no second buffer.
    if (IsInside(text)) return assign(*this, uint32_t(text - m_text), n);
    if (n > kMaxLength) return *this;
    if (n >= m_capacity) Grow(n, 0);
    if (n >= m_capacity) return *this;  // did not fit an external buffer
    Op::copy(m_text, text, n);
    m_text[n] = '\0';
    m_length = n;
    return *this;
}

baseString& baseString::assign(const baseString& source, uint32_t pos, uint32_t n)
{
    if (pos > source.m_length) return *this;
    n = std::min(n, source.m_length - pos);
    // The end is cut first so that pos still counts from the original start: "abcdef" with pos 2
    // and n 3 becomes "abcde", then "cde".
    if (&source == this) {
        erase(pos + n);
        erase(0, pos);
        return *this;
    }
    return assign(source.m_text + pos, n);
}

baseString& baseString::erase(uint32_t pos, uint32_t n)
{
    if (pos >= m_length) return *this;
    n = std::min(n, m_length - pos);
    // The extra byte moves the terminator down with the tail.
    Op::copy(m_text + pos, m_text + pos + n, m_length - pos - n + 1);
    m_length -= n;
    return *this;
}

baseString& baseString::insert(uint32_t pos, const char* text, uint32_t n)
{
    return pos > m_length || n == 0 || !text ? *this : replace(pos, 0, text, n);
}

baseString& baseString::replace(uint32_t pos, uint32_t n1, const char* text, uint32_t n2)
{
    if (pos > m_length) return *this;
    if (!text) n2 = 0;
    n1 = std::min(n1, m_length - pos);
    // The sum is taken in 64 bits so that a large n2 cannot wrap around and pass the limit test.
    const uint64_t length = uint64_t(m_length) - n1 + n2;
    if (length > kMaxLength) return *this;
    if (length >= m_capacity) {
        if (!IsExternal()) Rebuild(pos, text, n2, pos + n1);  // an external buffer cannot grow
        return *this;
    }
    // In place: a source inside our own buffer would move with the tail, so it is copied first.
    std::unique_ptr<char[]> copy;
    if (IsInside(text) && n2) {
        copy.reset(new char[n2]);
        Op::copy(copy.get(), text, n2);
        text = copy.get();
    }
    // The tail moves before the new text is written, or a longer text would overwrite it.
    // Replacing 3 characters at 1 in "hello" by "a" moves "o" and the terminator from 4 to 2,
    // giving "hao".
    Op::copy(m_text + pos + n2, m_text + pos + n1, m_length - pos - n1 + 1);
    Op::copy(m_text + pos, text, n2);
    m_length = uint32_t(length);
    return *this;
}

baseString baseString::substr(uint32_t pos, uint32_t n) const
{
    baseString result;
    if (pos <= m_length) result.assign(m_text + pos, std::min(n, m_length - pos));
    return result;
}

baseString baseString::Concatenate(const char* a, uint32_t a_length, const char* b, uint32_t b_length)
{
    baseString result;
    const uint64_t length = uint64_t(a_length) + b_length;
    // A sum beyond the limit yields an empty string, not a shortened one.
    if (length > kMaxLength) return result;
    // Grow sets the capacity to length + 1 but leaves the length at 0, so it is set after the
    // copies.
    result.Grow(uint32_t(length), 0);
    Op::copy(result.m_text, a, a_length);
    Op::copy(result.m_text + a_length, b, b_length);
    result.m_text[length] = '\0';
    result.m_length = uint32_t(length);
    return result;
}

baseString baseString::operator+(const char* text) const
{
    return Concatenate(m_text, m_length, text, Op::length(text));
}

baseString baseString::operator+(const baseString& text) const
{
    return Concatenate(m_text, m_length, text.m_text, text.m_length);
}

// Find calls this only after checking that n is above 1 and fits between pos and the end.
uint32_t baseString::FindLong(const char* text, uint32_t pos, uint32_t n) const
{
    const void* hit = memmem(m_text + pos, m_length - pos, text, n);
    return hit ? uint32_t(static_cast<const char*>(hit) - m_text) : npos;
}

uint32_t baseString::ReverseFind(const char* text, uint32_t pos, uint32_t n) const
{
    if (!text) n = 0;
    if (n == 0) return std::min(pos, m_length);
    if (n > m_length) return npos;
    const char first = text[0];
    // Starts are limited so that n bytes remain after each: for "ab" in "abcabc" the last start is
    // 4, span is 5, and the backward search hits 'a' at 3.
    size_t span = size_t(std::min(pos, m_length - n)) + 1;  // candidate starts 0 .. span - 1
    while (span > 0) {
        const char* hit = static_cast<const char*>(memrchr(m_text, first, span));
        if (!hit) return npos;
        if (std::memcmp(hit + 1, text + 1, n - 1) == 0) return uint32_t(hit - m_text);
        // The failed hit is left out of the next span, so the search always moves towards the
        // front and ends.
        span = size_t(hit - m_text);
    }
    return npos;
}

int baseString::compare(uint32_t pos, uint32_t n, const char* buffer, uint32_t m) const
{
    // This comes before the subtraction below, which would wrap around for a pos beyond the end.
    if (pos > m_length) return 0;
    if (!buffer) m = 0;
    return Compare(m_text + pos, std::min(n, m_length - pos), buffer, m);
}
