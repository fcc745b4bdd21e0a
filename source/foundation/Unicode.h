// Unicode.h: the C string functions for the engine's 16-bit text.
//
// Characters are unsigned 16-bit values (wchar16). Narrow text meets wide text by widening each
// byte as a signed value (0x80-0xFF become 0xFF80-0xFFFF) and by taking the low byte of each wide
// character back. Case folding touches A-Z only. The bounded copies write at most n characters and
// always a terminator after them, so their destination needs n + 1 slots; a negative n counts as 0.
// Arguments other than those documented as optional must not be null, as with the C functions.
#pragma once

#include "base/Types.h"

class Unicode {
public:
    // Narrow to wide with the terminator; the N form copies at most n characters.
    static wchar16* AsciiToUnicode(const char* src, wchar16* dst);
    static wchar16* AsciiToUnicodeN(const char* src, wchar16* dst, int32_t n);
    // Wide to narrow: low bytes, stopping after the first character whose low byte is 0.
    static char* UnicodeToAscii(const wchar16* src, char* dst);
    static char* UnicodeToAsciiN(const wchar16* src, char* dst, int32_t n);

    static int32_t StrLen(const wchar16* text);
    static wchar16* StrCpy(wchar16* dst, const wchar16* src);
    static wchar16* StrCat(wchar16* dst, const wchar16* src);
    static wchar16* StrNCpy(wchar16* dst, const wchar16* src, int32_t n);
    // A-Z to lower case in place.
    static wchar16* StrLwr(wchar16* text);

    // The difference of the first differing characters as unsigned 16-bit values, 0 when equal.
    static int32_t StrCmp(const wchar16* a, const wchar16* b);
    static int32_t StrNCmp(const wchar16* a, const wchar16* b, int32_t n);
    // The same after folding A-Z to lower case on both sides.
    static int32_t StrICmp(const wchar16* a, const wchar16* b);
    static int32_t StrNICmp(const wchar16* a, const wchar16* b, int32_t n);
    // A wide text against a narrow one whose characters are widened as signed bytes.
    static int32_t StrUnicodeAsciiCmp(const wchar16* a, const char* b);
    static int32_t StrNUnicodeAsciiCmp(const wchar16* a, const char* b, int32_t n);

    // The first position of ch, or null; the terminator is never found.
    static const wchar16* StrChr(const wchar16* text, wchar16 ch);
    static wchar16* StrChr(wchar16* text, wchar16 ch);
    // The first occurrence of part, or null; an empty part gives the text itself.
    static const wchar16* StrStr(const wchar16* text, const wchar16* part);
    static wchar16* StrStr(wchar16* text, const wchar16* part);

    // dst receives src with its first occurrence of tag replaced by replacement (a plain copy when
    // the tag does not occur). The caller sizes dst; it must not overlap the inputs.
    static void ReplaceTag(const wchar16* src, const wchar16* tag, const wchar16* replacement, wchar16* dst);
};
