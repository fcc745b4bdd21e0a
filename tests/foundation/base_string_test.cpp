/*
 * Pins down how baseString manages its buffer and edits its text, often through tables of cases
 * run in a loop. A string has either no buffer, one of its own, or one lent by a caller through
 * External, and the tests compare data() and capacity() to see whether an operation kept or
 * replaced it. Much attention goes to sources that lie inside the string's own buffer, to
 * positions at or beyond the end, and to the terminator that must fit in the capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/baseString.h"

namespace {

// Builds the result from pointer and length, so a wrong length shows up even where the characters
// before the terminator would match.
std::string Text(const baseString& s)
{
    return std::string(s.c_str(), s.length());
}

}  // namespace

TEST(BaseString, DefaultHasNoBufferAndAssigningEmptyAllocatesOneByte)
{
    baseString s;
    EXPECT_EQ(s.data(), nullptr);
    EXPECT_EQ(s.length(), 0u);
    // c_str() yields an empty text even without a buffer, while data() exposes the null pointer.
    EXPECT_STREQ(s.c_str(), "");
    s.assign("");
    ASSERT_NE(s.data(), nullptr);
    EXPECT_EQ(s.capacity(), 1u);
    EXPECT_EQ(s.data()[0], '\0');

    baseString from_empty("");
    EXPECT_EQ(from_empty.capacity(), 1u);
}

TEST(BaseString, GrowsToExactlyLengthPlusOneAndReusesABufferThatFits)
{
    baseString s("0123456789");  // capacity 11
    EXPECT_EQ(s.capacity(), 11u);
    const char* buffer = s.data();
    // Ten characters and the terminator fill the 11 bytes exactly, so the buffer is reused.
    s.assign("abcdefghij");
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(s.capacity(), 11u);
    s.assign("abcdefghijk");  // 11 characters reach the capacity
    EXPECT_EQ(s.capacity(), 12u);
    EXPECT_EQ(Text(s), "abcdefghijk");
    s.assign("ab");  // buffers never shrink
    EXPECT_EQ(s.capacity(), 12u);
    EXPECT_EQ(Text(s), "ab");
}

TEST(BaseString, AssignFromInsideItsOwnBufferTakesASubstring)
{
    baseString s("hello world");
    // The source lies in the target's own buffer, so it must not be freed or overwritten before
    // its characters are taken.
    s.assign(s.data() + 6, 5);
    EXPECT_EQ(Text(s), "world");

    baseString t("hello world");
    t.assign(t.data() + 6, 100);  // clipped to what is there
    EXPECT_EQ(Text(t), "world");
}

TEST(BaseString, SubstringAssignmentClipsAndIgnoresPositionsBeyondTheSource)
{
    struct Case {
        const char* source;
        uint32_t pos;
        uint32_t n;
        const char* expected;
    };
    // A position equal to the length is still valid and selects nothing, so 6 gives an empty text,
    // while 7 leaves the target alone. npos as the count takes the rest.
    const Case cases[] = {
        {"abcdef", 2, 3, "cde"},
        {"abcdef", 2, baseString::npos, "cdef"},
        {"abcdef", 4, 10, "ef"},
        {"abcdef", 6, 1, ""},
        {"abcdef", 7, 1, "unchanged"},  // beyond the source: the target keeps its text
    };
    for (const Case& c : cases) {
        baseString source(c.source);
        baseString target("unchanged");
        target.assign(source, c.pos, c.n);
        EXPECT_EQ(Text(target), c.expected) << c.source << " " << c.pos << " " << c.n;

        baseString self(c.source);
        self.assign(self, c.pos, c.n);
        // With source and target the same, a position beyond the end keeps the string's own text,
        // not the word "unchanged".
        EXPECT_EQ(Text(self), c.pos > 6 ? c.source : c.expected) << "self " << c.pos;
    }
}

TEST(BaseString, EraseInsertReplaceEdges)
{
    struct Case {
        const char* name;
        void (*op)(baseString&);
        const char* expected;
    };
    // The self cases hand in pointers into the string being changed. In the last one, "ab" +
    // "abcdef" + "def" makes 11 characters and needs 12 bytes where only 7 exist, so the source
    // must be read before the old buffer goes away.
    const Case cases[] = {
        {"erase middle", [](baseString& s) { s.erase(1, 2); }, "adef"},
        {"erase clipped", [](baseString& s) { s.erase(4, 100); }, "abcd"},
        {"erase to end", [](baseString& s) { s.erase(2); }, "ab"},
        {"erase beyond", [](baseString& s) { s.erase(7, 1); }, "abcdef"},
        {"insert front", [](baseString& s) { s.insert(0, "XY"); }, "XYabcdef"},
        {"insert end", [](baseString& s) { s.insert(6, "XY"); }, "abcdefXY"},
        {"insert beyond", [](baseString& s) { s.insert(7, "XY"); }, "abcdef"},
        {"insert nothing", [](baseString& s) { s.insert(2, "XY", 0); }, "abcdef"},
        {"insert self", [](baseString& s) { s.insert(2, s.data(), 6); }, "ababcdefcdef"},
        {"insert self tail", [](baseString& s) { s.insert(1, s.data() + 3, 3); }, "adefbcdef"},
        {"append", [](baseString& s) { s.append("gh"); }, "abcdefgh"},
        {"append self", [](baseString& s) { s.append(s.data()); }, "abcdefabcdef"},
        {"replace shorter", [](baseString& s) { s.replace(1, 3, "X", 1); }, "aXef"},
        {"replace longer", [](baseString& s) { s.replace(1, 1, "XYZ", 3); }, "aXYZcdef"},
        {"replace clipped", [](baseString& s) { s.replace(4, 50, "XY", 2); }, "abcdXY"},
        {"replace beyond", [](baseString& s) { s.replace(9, 1, "XY", 2); }, "abcdef"},
        {"replace self in place", [](baseString& s) { s.replace(0, 3, s.data() + 3, 2); }, "dedef"},
        {"replace self growing", [](baseString& s) { s.replace(2, 1, s.data(), 6); }, "ababcdefdef"},
    };
    for (const Case& c : cases) {
        baseString s("abcdef");
        c.op(s);
        EXPECT_EQ(Text(s), c.expected) << c.name;
        EXPECT_EQ(s.c_str()[s.length()], '\0') << c.name;
        EXPECT_LT(s.length(), s.capacity()) << c.name;
    }
}

TEST(BaseString, InsertAndReplaceInPlaceFromTheirOwnBuffer)
{
    struct Case {
        const char* name;
        void (*op)(baseString&);
        const char* expected;
    };
    // Opening the gap moves part of the source. For the straddling insert at 3, the source "bcde"
    // begins before the gap and ends after it: "bc" stays in place while "de" moves up by 4, so
    // the two parts must be copied from different places.
    const Case cases[] = {
        {"insert tail part", [](baseString& s) { s.insert(1, s.data() + 3, 3); }, "adefbcdef"},
        {"insert straddling", [](baseString& s) { s.insert(3, s.data() + 1, 4); }, "abcbcdedef"},
        {"insert head part", [](baseString& s) { s.insert(4, s.data(), 2); }, "abcdabef"},
        {"replace by later part", [](baseString& s) { s.replace(0, 1, s.data() + 2, 4); }, "cdefbcdef"},
    };
    for (const Case& c : cases) {
        // The long literal only provides a roomy buffer; the shorter assign keeps it, and each
        // result of at most 10 characters fits.
        baseString s("a buffer large enough for every case");
        s.assign("abcdef");
        const char* buffer = s.data();
        c.op(s);
        EXPECT_EQ(s.data(), buffer) << c.name;  // no reallocation: the in-place path ran
        EXPECT_EQ(Text(s), c.expected) << c.name;
    }
}

TEST(BaseString, AppendingNothingToAnEmptyStringAllocatesNothing)
{
    baseString s;
    s.append("");
    EXPECT_EQ(s.data(), nullptr);
    s.append("ab");
    EXPECT_EQ(Text(s), "ab");
    EXPECT_EQ(s.capacity(), 3u);
}

TEST(BaseString, SubstrAndConcatenation)
{
    baseString s("filename.ext");
    EXPECT_EQ(Text(s.substr(0, 8)), "filename");
    EXPECT_EQ(Text(s.substr(9)), "ext");
    EXPECT_TRUE(s.substr(13).empty());
    baseString joined = s + ".bak";
    EXPECT_EQ(Text(joined), "filename.ext.bak");
    EXPECT_EQ(joined.capacity(), 17u);
    EXPECT_EQ(Text(baseString() + "x"), "x");
}

TEST(BaseString, FindAndReverseFind)
{
    const baseString s("abcabcab");
    struct Case {
        const char* text;
        uint32_t pos;
        uint32_t find;
        // Start of the last match that begins at or before pos.
        uint32_t reverse;  // ReverseFind(text, pos)
    };
    const uint32_t none = baseString::npos;
    // Find from 1 skips the match at 0 and reports 3, whereas ReverseFind from 1 goes back to 0.
    // Empty text matches at pos itself; at 20, beyond the 8 characters, Find gives none and
    // ReverseFind falls back to the length, 8.
    const Case cases[] = {
        {"abc", 0, 0, 0},     {"abc", 1, 3, 0},    {"abc", 3, 3, 3},   {"abc", 4, none, 3},
        {"cab", 0, 2, none},  {"cab", 5, 5, 5},    {"zzz", 0, none, none}, {"abcabcabc", 0, none, none},
        {"b", 8, none, 7},    {"", 3, 3, 3},       {"", 20, none, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Find(c.text, c.pos), c.find) << c.text << " @" << c.pos;
        EXPECT_EQ(s.ReverseFind(c.text, c.pos), c.reverse) << c.text << " @" << c.pos;
    }
    EXPECT_EQ(s.ReverseFind("ab"), 6u);
    EXPECT_EQ(s.Find("abX", 0, 2), 0u);  // only n bytes of the text count
    EXPECT_EQ(baseString().Find("a"), none);
}

TEST(BaseString, FindInALongTextAgreesWithAPlainSearch)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += "object_" + std::to_string(i) + ";";
    const baseString s(text.c_str());
    ASSERT_GT(s.length(), 200u);
    // "object_40" and "zz" occur nowhere, "0;o" spans two entries, and the shared "object_" prefix
    // makes many candidates fail only at their digits.
    const char* needles[] = {"object_3", "object_39;", ";object_2", "object_40", "ject_1", "0;o", ";", "zz"};
    for (const char* needle : needles) {
        for (uint32_t pos : {0u, 1u, 57u, 150u, uint32_t(text.size()) - 3}) {
            const size_t expected = text.find(needle, pos);
            // The two npos values differ in type, so the standard one is translated before
            // comparing.
            EXPECT_EQ(s.Find(needle, pos), expected == std::string::npos ? baseString::npos : uint32_t(expected))
                << needle << " @" << pos;
        }
    }
}

TEST(BaseString, CompareOrdersUnsignedBytesThenLength)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // 0xE9 is 233 as an unsigned byte and sorts after 'z', 122; as a signed char it would be
    // negative and sort before it. The last pair differs only in the ninth byte.
    const Case cases[] = {
        {"abc", "abd", -1},   {"abd", "abc", 1},   {"ab", "abc", -1},  {"abc", "ab", 1},
        {"abc", "abc", 0},    {"\xE9", "z", 1},    {"", "", 0},        {"", "a", -1},
        {"abcdefgh1", "abcdefgh2", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(baseString(c.a).compare(baseString(c.b)), c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(baseStringOp<char>::compare("\xE9", "z", 1), 1);
}

TEST(BaseString, CompareOfASubstring)
{
    const baseString s("path/file.txt");
    EXPECT_EQ(s.compare(5, 4, "file", 4), 0);
    EXPECT_EQ(s.compare(5, baseString::npos, "file.txt", 8), 0);
    EXPECT_EQ(s.compare(5, 4, "files", 5), -1);
    EXPECT_EQ(s.compare(14, 2, "zz", 2), 0);  // a start beyond the length compares as equal
    // Position 13 equals the length, so an empty rest is compared and is shorter than "zz".
    EXPECT_EQ(s.compare(13, 2, "zz", 2), -1);
}

TEST(BaseString, EqualityNeedsEqualLengthAndBytes)
{
    EXPECT_TRUE(baseString("abc") == baseString("abc"));
    EXPECT_FALSE(baseString("abc") == baseString("abcd"));
    EXPECT_FALSE(baseString("abc") == baseString("abd"));
    // No buffer and a one-byte buffer both mean empty text and must compare equal.
    EXPECT_TRUE(baseString() == baseString(""));
    EXPECT_TRUE(baseString("abc") == "abc");
}

TEST(BaseString, CopiesOwnTheirBuffersAndMovesLeaveTheSourceEmpty)
{
    baseString a("shared?");
    baseString b(a);
    EXPECT_NE(a.data(), b.data());
    b[0] = 'S';
    EXPECT_EQ(Text(a), "shared?");
    baseString c(std::move(b));
    EXPECT_EQ(Text(c), "Shared?");
    EXPECT_EQ(b.data(), nullptr);  // NOLINT: moved-from state is specified
    a = c;
    const baseString& self = a;  // through a reference, as self-assignment happens in real code
    a = self;
    EXPECT_EQ(Text(a), "Shared?");
    a = std::move(c);
    EXPECT_EQ(Text(a), "Shared?");
    a = baseString();
    EXPECT_EQ(Text(a), "");
}

TEST(BaseString, AnExternalBufferHoldsTheTextAndIsNeverGrownOrFreed)
{
    char buffer[8] = "name";
    {
        // The inner scope ends the life of every string here before the buffer is checked one last
        // time.
        baseString s = baseString::External(buffer, 4, sizeof buffer);
        EXPECT_EQ(s.data(), buffer);
        EXPECT_EQ(s.length(), 4u);
        EXPECT_EQ(s.capacity(), 8u);
        EXPECT_TRUE(s == "name");

        // "name_xy" is 7 characters and takes all 8 bytes with its terminator.
        s.append("_xy");  // fits the buffer: written into it
        EXPECT_STREQ(buffer, "name_xy");
        EXPECT_EQ(s.data(), buffer);
        s.append("z");  // would need a ninth byte: ignored
        // An operation that does not fit is dropped whole; no shortened text is written.
        s.assign("far too long for it");
        s.insert(0, "more");
        EXPECT_STREQ(buffer, "name_xy");
        EXPECT_EQ(Text(s), "name_xy");
        s.erase(4);
        EXPECT_STREQ(buffer, "name");

        baseString copy(s);  // a copy owns its text
        EXPECT_NE(copy.data(), buffer);
        copy.append(" and more than the buffer takes");
        EXPECT_EQ(Text(copy), "name and more than the buffer takes");

        baseString moved(std::move(s));  // a move hands the buffer on
        EXPECT_EQ(moved.data(), buffer);
        EXPECT_EQ(s.data(), nullptr);  // NOLINT: moved-from state is specified
        baseString owner("owned text");
        moved = std::move(owner);  // a string in a buffer keeps it: the text is copied in
        EXPECT_EQ(moved.data(), buffer);
        EXPECT_STREQ(buffer, "name");  // "owned text" does not fit: ignored
        EXPECT_EQ(Text(moved), "name");
    }
    // Nothing freed the caller's buffer (the sanitizers would report it).
    EXPECT_STREQ(buffer, "name");
    EXPECT_EQ(baseString::External(nullptr, 0, 4).data(), nullptr);
    EXPECT_EQ(baseString::External(buffer, 8, 8).data(), nullptr);  // no room for the terminator
}
