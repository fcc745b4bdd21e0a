/*
 * Works on zero-terminated 16-bit text with plain loops: converting to and from bytes, copying,
 * comparing, searching and replacing one tag. Nothing here allocates or keeps state, so the caller
 * supplies room for every result. The comparisons are thin calls into one template that vary only
 * in limit, folding and the type of the right-hand text. Tag replacement is put together from the
 * search, copy and append functions.
 */
#include "foundation/Unicode.h"

namespace {

// A narrow character widened as a signed byte, as every conversion here does it.
constexpr wchar16 Widen(char c) { return wchar16(int16_t(int8_t(c))); }

inline wchar16 LowerAsciiUnit(wchar16 c) { return (c >= 'A' && c <= 'Z') ? wchar16(c - 'A' + 'a') : c; }

inline int32_t Difference(wchar16 a, wchar16 b) { return int32_t(a) - int32_t(b); }

// These overloads let Compare take wide or narrow text on the right; wide characters pass through
// unchanged.
inline wchar16 AsWide(wchar16 c) { return c; }
inline wchar16 AsWide(char c) { return Widen(c); }

// The comparisons share one loop: `fold` maps both sides' characters before they are compared and
// `limit` bounds the characters looked at (a limit of 0 or less compares nothing).
template <typename Right, typename Fold>
int32_t Compare(const wchar16* a, const Right* b, int64_t limit, Fold fold)
{
    for (int64_t i = 0; i < limit; ++i) {
        const wchar16 ca = fold(a[i]);
        const wchar16 cb = fold(AsWide(b[i]));
        // Testing ca for 0 ends the loop when both texts finish together. If only one finishes,
        // its 0 differs from the other character, so a prefix sorts first.
        if (ca != cb || ca == 0) return Difference(ca, cb);
    }
    return 0;
}

constexpr int64_t kUnbounded = INT64_MAX;
inline wchar16 Same(wchar16 c) { return c; }

}  // namespace

wchar16* Unicode::AsciiToUnicode(const char* src, wchar16* dst)
{
    wchar16* out = dst;
    while ((*out++ = Widen(*src++)) != 0) {}
    return dst;
}

wchar16* Unicode::AsciiToUnicodeN(const char* src, wchar16* dst, int32_t n)
{
    int32_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = Widen(src[i]);
    dst[i] = 0;
    return dst;
}

char* Unicode::UnicodeToAscii(const wchar16* src, char* dst)
{
    char* out = dst;
    // The narrowed byte is tested, not the wide character: 0x0141 becomes 0x41 and goes on, while
    // 0x0100 becomes 0 and ends the text.
    while ((*out++ = char(*src++ & 0xFF)) != 0) {}
    return dst;
}

char* Unicode::UnicodeToAsciiN(const wchar16* src, char* dst, int32_t n)
{
    int32_t i = 0;
    for (; i < n && (src[i] & 0xFF); ++i) dst[i] = char(src[i] & 0xFF);
    dst[i] = 0;
    return dst;
}

int32_t Unicode::StrLen(const wchar16* text)
{
    const wchar16* end = text;
    while (*end) ++end;
    return int32_t(end - text);
}

wchar16* Unicode::StrCpy(wchar16* dst, const wchar16* src)
{
    wchar16* out = dst;
    while ((*out++ = *src++) != 0) {}
    return dst;
}

wchar16* Unicode::StrCat(wchar16* dst, const wchar16* src)
{
    StrCpy(dst + StrLen(dst), src);
    return dst;
}

wchar16* Unicode::StrNCpy(wchar16* dst, const wchar16* src, int32_t n)
{
    int32_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

wchar16* Unicode::StrLwr(wchar16* text)
{
    for (wchar16* c = text; *c; ++c) *c = LowerAsciiUnit(*c);
    return text;
}

int32_t Unicode::StrCmp(const wchar16* a, const wchar16* b) { return Compare(a, b, kUnbounded, Same); }

int32_t Unicode::StrNCmp(const wchar16* a, const wchar16* b, int32_t n) { return Compare(a, b, n, Same); }

// Folding to lower case affects the order too: '_' (95) against 'A' gives 95 - 97 = -2 here, but
// 95 - 65 = 30 in StrCmp.
int32_t Unicode::StrICmp(const wchar16* a, const wchar16* b) { return Compare(a, b, kUnbounded, LowerAsciiUnit); }

int32_t Unicode::StrNICmp(const wchar16* a, const wchar16* b, int32_t n) { return Compare(a, b, n, LowerAsciiUnit); }

int32_t Unicode::StrUnicodeAsciiCmp(const wchar16* a, const char* b) { return Compare(a, b, kUnbounded, Same); }

int32_t Unicode::StrNUnicodeAsciiCmp(const wchar16* a, const char* b, int32_t n) { return Compare(a, b, n, Same); }

const wchar16* Unicode::StrChr(const wchar16* text, wchar16 ch)
{
    if (ch == 0) return nullptr;
    for (; *text; ++text)
        if (*text == ch) return text;
    return nullptr;
}

wchar16* Unicode::StrChr(wchar16* text, wchar16 ch)
{
    // The cast to const selects the other overload; without it this function would call itself
    // forever.
    return const_cast<wchar16*>(StrChr(static_cast<const wchar16*>(text), ch));
}

const wchar16* Unicode::StrStr(const wchar16* text, const wchar16* part)
{
    if (!*part) return text;
    for (; *text; ++text) {
        int32_t i = 0;
        while (part[i] && text[i] == part[i]) ++i;
        if (!part[i]) return text;
    }
    return nullptr;
}

wchar16* Unicode::StrStr(wchar16* text, const wchar16* part)
{
    return const_cast<wchar16*>(StrStr(static_cast<const wchar16*>(text), part));
}

// With src "Hi NAME!", tag "NAME" and replacement "Bob", head is 3: "Hi " is copied, "Bob" is
// written at dst + 3 and "!" is appended. An empty tag matches at once, which puts the replacement
// in front of src.
void Unicode::ReplaceTag(const wchar16* src, const wchar16* tag, const wchar16* replacement, wchar16* dst)
{
    const wchar16* found = StrStr(src, tag);
    if (!found) {
        StrCpy(dst, src);
        return;
    }
    const int32_t head = int32_t(found - src);
    for (int32_t i = 0; i < head; ++i) dst[i] = src[i];
    StrCpy(dst + head, replacement);
    // Starting at dst + head means only the replacement is measured to find its end.
    StrCat(dst + head, found + StrLen(tag));
}
