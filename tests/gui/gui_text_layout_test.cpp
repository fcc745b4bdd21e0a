// Text layout: line breaking, markup, colour codes, alignment, the limits of the work buffers.
// The glyphs are the renderer's built-in font: every glyph is 6 units wide and 10 high as cells,
// so at a line height of 10 a character is 6 wide and a space 3.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/GuiTextLayout.h"
#include "render/CharManager.h"
#include "render/SystemFont.h"

namespace {

class Layout : public ::testing::Test {
protected:
    Layout()
    {
        const std::vector<uint8_t>& font = tvk::SystemFontImage();
        m_glyphs = std::make_unique<CharManager>(0, 64, 64, nullptr, font.data(), uint32_t(font.size()));
    }

    std::vector<GUI_TEXT> Wrap(const std::u16string& text, float width, float height = 100.0f, uint32_t align = 0,
                               float size = 10.0f, VECTOR4* bounds = nullptr)
    {
        std::vector<GUI_TEXT> lines;
        std::vector<GUI_ICON> icons;
        guiWrapMultiLine(lines, icons, reinterpret_cast<const wchar16*>(text.c_str()), m_glyphs.get(), align,
                         VECTOR4(0, 0, width, height), size, bounds);
        return lines;
    }
    static std::u16string Text(const GUI_TEXT& line)
    {
        std::u16string out;
        for (const wchar16* c = line.text.get(); c && *c; ++c) out += char16_t(*c);
        return out;
    }
    float Char() const
    {
        int32_t w = 0, h = 0;
        m_glyphs->GetSize('A', w, h);
        return 10.0f * float(w) / float(h);
    }

    std::unique_ptr<CharManager> m_glyphs;
};

TEST_F(Layout, BreaksAtSpacesAndCollapsesBlanks)
{
    // "aaa bbb" is 3 + 0.3 + 3 chars wide; a rectangle for 5 characters breaks it.
    const auto lines = Wrap(u"  aaa \t\r\n bbb  ", 5 * Char());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0]), u"aaa");
    EXPECT_EQ(Text(lines[1]), u"bbb");
    EXPECT_EQ(lines[1].rect.y, 10.0f);
    EXPECT_EQ(lines[1].rect.w, 20.0f);
    const auto one = Wrap(u"aaa   bbb", 100.0f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Text(one[0]), u"aaa bbb");
}

TEST_F(Layout, ForcedBreaksAndNonBreakingSpaces)
{
    const auto two = Wrap(u"one{BR}two", 200.0f);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(Text(two[0]), u"one");
    EXPECT_EQ(Text(two[1]), u"two");
    const auto gap = Wrap(u"one{BR}{BR}two", 200.0f);
    ASSERT_EQ(gap.size(), 2u) << "the empty line between has no record";
    EXPECT_EQ(gap[1].rect.y, 20.0f);
    // "{}" keeps two words on one line as long as they fit, and never breaks there.
    const auto joined = Wrap(u"aa{}bb cc", 5.5f * Char());
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(Text(joined[0]), std::u16string(u"aa") + char16_t(kGuiNoBreakSpace) + u"bb");
}

TEST_F(Layout, AWordWiderThanTheLineEndsTheText)
{
    EXPECT_TRUE(Wrap(u"wordtoolong", 3 * Char()).empty());
    const auto first = Wrap(u"ab wordtoolong cd", 3 * Char());
    ASSERT_EQ(first.size(), 1u) << "what follows the long word is dropped";
    EXPECT_EQ(Text(first[0]), u"ab");
}

TEST_F(Layout, LinesThatDoNotFitVerticallyAreCut)
{
    const auto lines = Wrap(u"a b c d e", Char(), 25.0f);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(Layout, ColourCodesCarryOverToFollowingLines)
{
    const auto lines = Wrap(u"<00FF00>green words here", 6 * Char());
    ASSERT_EQ(lines.size(), 3u);
    for (const GUI_TEXT& line : lines) {
        ASSERT_EQ(line.text[0], kGuiColorCode);
        EXPECT_EQ(uint32_t(line.text[1]) << 16 | line.text[2], 0xFF01FF01u);
    }
    const auto alpha = Wrap(u"{80FF0000}x", 100.0f);
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(uint32_t(alpha[0].text[1]) << 16 | alpha[0].text[2], 0x80FF0101u);
    const auto plain = Wrap(u"<nope>", 100.0f);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(Text(plain[0]), u"<nope>") << "an unfinished tag is text";
}

TEST_F(Layout, AlignmentOfLinesAndTheBlock)
{
    const float W = 20 * Char();
    const auto right = Wrap(u"abc", W, 100.0f, 0x00002);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_NEAR(right[0].rect.z, W + 0.666f, 1e-3f);
    const auto centred = Wrap(u"a b c", Char(), 100.0f, 0x10001);
    ASSERT_EQ(centred.size(), 3u);
    EXPECT_NEAR(centred[0].rect.y, (100.666f - 30.0f) * 0.5f, 1e-3f) << "the block is centred, not each line";
    EXPECT_NEAR(centred[2].rect.w - centred[0].rect.y, 30.0f, 1e-3f);
}

TEST_F(Layout, JustifiedLinesWidenTheirSpacesExceptTheLast)
{
    const auto lines = Wrap(u"aa bb cc dd", 7 * Char(), 100.0f, 0x00003);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[0].extra_space, 0.0f);
    EXPECT_EQ(lines[1].extra_space, 0.0f);
    const auto forced = Wrap(u"aa bb{BR}cc", 100.0f, 100.0f, 0x00003);
    ASSERT_EQ(forced.size(), 2u);
    EXPECT_NEAR(forced[0].extra_space, 0.0f, 0.01f) << "a line ended by {BR} is not widened";
}

TEST_F(Layout, NothingForAnEmptyRectangleOrNoSize)
{
    EXPECT_TRUE(Wrap(u"abc", 0.0f).empty());
    EXPECT_TRUE(Wrap(u"abc", 100.0f, 0.0f).empty());
    EXPECT_TRUE(Wrap(u"abc", 100.0f, 100.0f, 0, 0.0f).empty());
    EXPECT_TRUE(Wrap(u"abc", 100.0f, 100.0f, 0, -10.0f).empty()) << "a negative size lays out nothing";
    VECTOR4 bounds;
    const auto lines = Wrap(u"ab cd", 100.0f, 100.0f, 0, 10.0f, &bounds);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(bounds.x, 0.0f);
    EXPECT_EQ(bounds.w, 10.0f);
}

TEST_F(Layout, LongTextsStopAtTheWorkBuffers)
{
    // More tokens than the token store holds: the layout stops at its end instead of overrunning.
    std::u16string text;
    for (int i = 0; i < 3000; ++i) text += u"<112233>";
    const auto colours = Wrap(text, 1e6f, 100.0f);
    ASSERT_EQ(colours.size(), 1u);
    // A line of more units than the line buffer holds is cut at it.
    const auto wide = Wrap(std::u16string(5000, u'x'), 1e7f, 100.0f);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_LT(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(wide[0].text.get())),
              kGuiLayoutLineUnits);
}

TEST_F(Layout, AWordThatNeverFitsInATallRectangleEndsAtOnce)
{
    // A tall rectangle would otherwise fill with millions of empty lines.
    EXPECT_TRUE(Wrap(u"wordtoolong", Char() / 2, 1e30f, 0, 10.0f).empty());
}

}  // namespace
