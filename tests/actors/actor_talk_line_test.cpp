// The multiplayer talk line: a library text is a template, never a printf format.
#include <gtest/gtest.h>

#include <string>

#include "actors/ActorTalkLine.h"

using tvk::FormatTalkLine;
using tvk::kTalkLineLength;

namespace {

// Each byte becomes one UTF-16 unit, which is right only for ASCII, so the cases that use it must
// stay ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string Line(const std::u16string& text)
{
    wchar16 out[kTalkLineLength];
    // With no zero in the filler, the terminator that ends the returned string has to come from
    // FormatTalkLine, and any unit it skipped shows up as '#'.
    for (wchar16& c : out) c = u'#';
    FormatTalkLine(reinterpret_cast<const wchar16*>(text.c_str()), "FFFF0000", "FFFFFFFF", out);
    return std::u16string(reinterpret_cast<const char16_t*>(out));
}

}  // namespace

TEST(ActorTalkLine, OnlyTheFirstTwoPlacesAreFilledAndEveryOtherPercentStays)
{
    // "%%" is no escape here: in "%%s %s" the first percent stays and the "%s" right after it
    // takes the first colour.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[%s]Bob[%s]", "[FFFF0000]Bob[FFFFFFFF]"},
        {"%s%s%s", "FFFF0000FFFFFFFF%s"},
        {"100% sure %s", "100% sure FFFF0000"},
        {"%d %n %x %p", "%d %n %x %p"},
        {"%%s %s", "%FFFF0000 FFFFFFFF"},
        {"ends with %", "ends with %"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(Wide(c.text)), Wide(c.expected)) << c.text;
}

TEST(ActorTalkLine, ALongTextIsCutToTheBufferAndTerminated)
{
    // In the second case the b's leave three units before the terminator, so "FFFF0000" is cut to
    // "FFF".
    struct Case {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {std::u16string(400, u'a'), std::u16string(kTalkLineLength - 1, u'a')},
        {std::u16string(kTalkLineLength - 4, u'b') + u"%s", std::u16string(kTalkLineLength - 4, u'b') + u"FFF"},
        {std::u16string(kTalkLineLength - 1, u'%'), std::u16string(kTalkLineLength - 1, u'%')},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.text), c.expected) << c.text.size();
}

TEST(ActorTalkLine, ANullTextGivesAnEmptyLine)
{
    // Starting from 'x' makes the check fail if a null text returns without writing.
    wchar16 out[kTalkLineLength] = {u'x'};
    FormatTalkLine(nullptr, "a", "b", out);
    EXPECT_EQ(out[0], 0);
}
