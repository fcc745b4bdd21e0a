/*
 * Checks the wide-string helpers: copies, conversions, comparisons, searches and tag replacement.
 * Buffers are filled with a marker before the bounded copies, so a write past the permitted end
 * shows up as a changed slot. Expected comparison results are exact differences, not just signs,
 * which also pins down how characters are widened and folded.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Unicode.h"

namespace {

// The pointer is good only as long as the string. A temporary lasts to the end of the full
// expression, enough for a single call; a pointer that is kept needs a named string.
const wchar16* Wide(const std::u16string& text) { return reinterpret_cast<const wchar16*>(text.c_str()); }

constexpr wchar16 kSentinel = 0xBEEF;

}  // namespace

TEST(Unicode, BoundedCopiesWriteAtMostNCharactersAndATerminator)
{
    const std::u16string source = u"abcde";
    wchar16 dst[8];
    std::fill(std::begin(dst), std::end(dst), kSentinel);
    Unicode::StrNCpy(dst, Wide(source), 3);
    EXPECT_EQ(Unicode::StrCmp(dst, Wide(u"abc")), 0);
    // With n = 3 the characters take slots 0 to 2 and the terminator slot 3.
    EXPECT_EQ(dst[4], kSentinel);  // n + 1 slots used, no more

    std::fill(std::begin(dst), std::end(dst), kSentinel);
    Unicode::StrNCpy(dst, Wide(u"ab"), 5);  // a shorter source stops at its terminator
    EXPECT_EQ(Unicode::StrCmp(dst, Wide(u"ab")), 0);
    EXPECT_EQ(dst[3], kSentinel);

    std::fill(std::begin(dst), std::end(dst), kSentinel);
    // A count of 0 still writes the terminator, so the buffer needs one slot even then.
    Unicode::AsciiToUnicodeN("xyz", dst, 0);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], kSentinel);

    Unicode::AsciiToUnicodeN("\x80xyz", dst, 2);
    // Narrow characters are widened with their sign: 0x80 is -128, which becomes 0xFF80 in 16
    // bits.
    EXPECT_EQ(dst[0], 0xFF80);
    EXPECT_EQ(dst[1], 'x');
    EXPECT_EQ(dst[2], 0);

    char narrow[8];
    std::fill(std::begin(narrow), std::end(narrow), '#');
    Unicode::UnicodeToAsciiN(Wide(u"hello"), narrow, 2);
    EXPECT_STREQ(narrow, "he");
    EXPECT_EQ(narrow[3], '#');
}

TEST(Unicode, UnboundedCopiesConcatenateAndMeasure)
{
    wchar16 dst[16];
    Unicode::AsciiToUnicode("Ab\xe9", dst);
    EXPECT_EQ(dst[2], 0xFFE9);
    Unicode::StrCpy(dst, Wide(u"foo"));
    Unicode::StrCat(dst, Wide(u"bar"));
    EXPECT_EQ(Unicode::StrCmp(dst, Wide(u"foobar")), 0);
    EXPECT_EQ(Unicode::StrLen(dst), 6);
    char narrow[16];
    EXPECT_STREQ(Unicode::UnicodeToAscii(dst, narrow), "foobar");
    std::u16string mixed = u"\u00C0BC-xY";
    // Lowers the text in place, inside the string's own buffer.
    Unicode::StrLwr(const_cast<wchar16*>(Wide(mixed)));
    EXPECT_EQ(mixed, u"\u00C0bc-xy");  // only A-Z change
}

TEST(Unicode, ComparisonsReturnTheDifferenceOfTheFirstDifferingCharacters)
{
    struct Case {
        const char* what;
        int32_t result;
        int32_t expected;
    };
    // The calls run while the table is built, so their temporary strings are still alive. For a
    // prefix the terminator takes part: 0 - 'c' = -99. Folding to lower case gives '_' - 'a' = 95
    // - 97 = -2, where folding to upper would give 95 - 65 = 30. Accented letters are not folded,
    // hence 0xC0 - 0xE0 = -32.
    const Case cases[] = {
        {"equal", Unicode::StrCmp(Wide(u"abc"), Wide(u"abc")), 0},
        {"less", Unicode::StrCmp(Wide(u"abc"), Wide(u"abd")), 'c' - 'd'},
        {"prefix", Unicode::StrCmp(Wide(u"ab"), Wide(u"abc")), -'c'},
        {"unsigned", Unicode::StrCmp(Wide(u"\uFFFF"), Wide(u"a")), 0xFFFF - 'a'},
        {"n equal", Unicode::StrNCmp(Wide(u"abcx"), Wide(u"abcy"), 3), 0},
        {"n differs", Unicode::StrNCmp(Wide(u"abcx"), Wide(u"abcy"), 4), 'x' - 'y'},
        {"n zero", Unicode::StrNCmp(Wide(u"a"), Wide(u"b"), 0), 0},
        {"nocase", Unicode::StrICmp(Wide(u"MenuPage"), Wide(u"menupage")), 0},
        {"nocase folds to lower", Unicode::StrICmp(Wide(u"_"), Wide(u"A")), '_' - 'a'},
        {"nocase accented", Unicode::StrICmp(Wide(u"\u00C0"), Wide(u"\u00E0")), 0xC0 - 0xE0},
        {"n nocase", Unicode::StrNICmp(Wide(u"ABx"), Wide(u"aby"), 2), 0},
        {"ascii equal", Unicode::StrUnicodeAsciiCmp(Wide(u"Name"), "Name"), 0},
        {"ascii signed", Unicode::StrUnicodeAsciiCmp(Wide(u"\uFF80"), "\x80"), 0},
        {"ascii differs", Unicode::StrUnicodeAsciiCmp(Wide(u"Nb"), "Na"), 1},
        {"n ascii", Unicode::StrNUnicodeAsciiCmp(Wide(u"Name1"), "Name2", 4), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(Unicode, SearchesFindCharactersAndParts)
{
    const std::u16string text = u"score: %d points %d";
    const wchar16* t = Wide(text);
    // "score: " is 7 characters long, so the first tag starts at index 7; the second one is never
    // reported.
    EXPECT_EQ(Unicode::StrChr(t, u'%'), t + 7);
    EXPECT_EQ(Unicode::StrChr(t, u'#'), nullptr);
    EXPECT_EQ(Unicode::StrChr(t, 0), nullptr);  // the terminator is not found
    EXPECT_EQ(Unicode::StrStr(t, Wide(u"%d")), t + 7);
    // An empty part matches at the start of the text.
    EXPECT_EQ(Unicode::StrStr(t, Wide(u"")), t);
    EXPECT_EQ(Unicode::StrStr(t, Wide(u"%s")), nullptr);
    EXPECT_EQ(Unicode::StrStr(Wide(u"ab"), Wide(u"abc")), nullptr);
}

TEST(Unicode, ReplaceTagReplacesOnlyTheFirstOccurrence)
{
    wchar16 dst[64];
    Unicode::ReplaceTag(Wide(u"score: %d points %d"), Wide(u"%d"), Wide(u"120"), dst);
    EXPECT_EQ(Unicode::StrCmp(dst, Wide(u"score: 120 points %d")), 0);
    // Without a match the whole source is still copied, so the output is valid either way.
    Unicode::ReplaceTag(Wide(u"no tag"), Wide(u"%d"), Wide(u"120"), dst);
    EXPECT_EQ(Unicode::StrCmp(dst, Wide(u"no tag")), 0);
    // The tag is the entire text and its replacement is empty, which leaves just the terminator.
    Unicode::ReplaceTag(Wide(u"[NAME]"), Wide(u"[NAME]"), Wide(u""), dst);
    EXPECT_EQ(dst[0], 0);
}
