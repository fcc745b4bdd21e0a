// The GUI's values: the scalar and keyword parsers, colour codes and the safe rule, the typed
// variable and its text form, the value notation and its resolution against a parent, the colour
// rule and the easing curve, and the records' defaults.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "foundation/CRC32.h"
#include "gui/GuiElement.h"
#include "gui/GuiLayout.h"
#include "gui/GuiParsers.h"
#include "gui/GuiRecords.h"
#include "gui/GuiVariable.h"

namespace {

// Widens each byte to one UTF-16 unit without decoding, so it is right for ASCII literals only.
std::u16string W(const char* text)
{
    std::u16string out;
    for (const char* c = text; *c; ++c) out += char16_t(*c);
    return out;
}
// Borrows the string's storage. With a temporary, as in P(W("...")), the pointer is good until the
// end of the full expression and no longer.
const wchar16* P(const std::u16string& s) { return reinterpret_cast<const wchar16*>(s.c_str()); }

// The return value says whether the text was accepted, and the parsed value goes to the output,
// which is why the checks test both.
TEST(GuiParsers, ScalarsReadLikeTheCConversions)
{
    bool flag = false;
    // The match is exact: a capital letter, a leading blank, an empty text and a number other than
    // the accepted digits are all refused.
    for (const char* no : {"True", "yes", " 1", "", "2"}) EXPECT_FALSE(guiParseBool(no, flag)) << no;
    EXPECT_TRUE(guiParseBool("true", flag) && flag);
    EXPECT_TRUE(guiParseBool("0", flag) && !flag);

    int32_t n = -1;
    // Reading stops at the first character that is not a digit, so "12abc" gives 12. The trailing
    // text is no error here, unlike in the notation parsers further down.
    EXPECT_TRUE(guiParseIntRange("12abc", 0, 49, n));
    EXPECT_EQ(n, 12);
    EXPECT_FALSE(guiParseIntRange("50", 0, 49, n));
    EXPECT_EQ(n, 12) << "a refused value leaves the output";
    // Zero lies inside 0 to 49, so this refusal shows that a text without digits is not taken as
    // 0.
    EXPECT_FALSE(guiParseIntRange("x", 0, 49, n));
    float f = 0.0f;
    // Comparisons with a NaN are false, so a check that only refused values below or above the
    // range would let it through.
    EXPECT_FALSE(guiParseFloatRange("nan", 0.0f, 120.0f, f)) << "a NaN is in no range";
    EXPECT_TRUE(guiParseFloatRange("0.5", 0.0f, 120.0f, f) && f == 0.5f);
    uint32_t hex = 0;
    EXPECT_TRUE(guiParseHex("ff00ff00", hex) && hex == 0xFF00FF00u);
}

TEST(GuiParsers, KeywordsAndUnknownWordsClearTheOutput)
{
    // The keyword parsers share one signature, so a function pointer lets a single table drive
    // them. The blend parser has a signed output and is checked apart.
    struct Case {
        bool (*parse)(const char*, uint32_t&);
        const char* text;
        bool ok;
        uint32_t value;
    };
    // An alignment packs two choices: the low half places the lines and the high half the block.
    // "rb" is 2 (right) below and 2 (bottom) above, giving 0x20002; "justify_center" is 3 below
    // and 1 above, giving 0x10003.
    const Case cases[] = {
        {guiParseMemoryClass, "permanent", true, 14}, {guiParseMemoryClass, "loading_screen", true, 32},
        {guiParseMemoryClass, "Boot", false, 0},      {guiParseLayer, "2d_foreground", true, 2},
        {guiParseLayer, "top", false, 0},              {guiParseAlign, "rb", true, 0x20002},
        {guiParseAlign, "justify_center", true, 0x10003}, {guiParseAlign, "middle", false, 0},
        {guiParseMessageButtons, "cancel", true, 512}, {guiParseMessageButtons, "yes", false, 0},
        {guiParseDirection, "btt", true, 3},
    };
    for (const Case& c : cases) {
        // The preset 77 exposes a parser that leaves its output alone: a refused keyword must
        // write 0, where the range parsers keep the old value.
        uint32_t out = 77;
        EXPECT_EQ(c.parse(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    int32_t blend = 9;
    EXPECT_FALSE(guiParseBlend("glow", blend));
    EXPECT_EQ(blend, 0) << "an unknown blend leaves solid";
    EXPECT_TRUE(guiParseBlend("transparent", blend) && blend == -1);
    EXPECT_TRUE(guiParseBlend("screen", blend) && blend == 2);
}

TEST(GuiParsers, PlatformTextsKeepAnElementOnThePcOnly)
{
    // "pc" counts at any place in the list. An empty text is refused, which differs from an
    // element that has no platform attribute at all.
    EXPECT_TRUE(guiParsePlatform("pc console"));
    EXPECT_TRUE(guiParsePlatform("xbox pc"));
    EXPECT_FALSE(guiParsePlatform("console"));
    EXPECT_FALSE(guiParsePlatform(""));
}

TEST(GuiParsers, ColourCodesNeverYieldZero)
{
    uint32_t color = 0;
    EXPECT_TRUE(guiParseColorTag(P(W("<00FF00>rest")), color));
    // Six digits get the alpha FF, and each colour byte of 00 is raised to 01: 00 FF 00 becomes 01
    // FF 01. The layout stores the colour as two 16-bit units inside zero-terminated text, so a
    // unit of zero would end the line early.
    EXPECT_EQ(color, 0xFF01FF01u);
    EXPECT_TRUE(guiParseColorTag(P(W("<000000>")), color));
    EXPECT_EQ(color, 0xFF010101u);
    EXPECT_FALSE(guiParseColorTag(P(W("<00FF0>")), color)) << "five digits";
    EXPECT_FALSE(guiParseColorTag(P(W("<00FF0")), color)) << "the text ends inside the tag";
    EXPECT_TRUE(guiParseColorTagARGB(P(W("{80000000}")), color));
    // With eight digits the first two are the alpha, kept as 80; the three zero colour bytes
    // become 01.
    EXPECT_EQ(color, 0x80010101u);
    EXPECT_FALSE(guiParseColorTagARGB(P(W("{8000000g}")), color));
}

TEST(GuiParsers, SafeTextsHoldOnlyDigitsAndNumberSigns)
{
    // One letter is enough to fail the rule. An empty text holds nothing that breaks it and
    // passes.
    EXPECT_TRUE(guiIsSafeText("12:30 - 45.5 %+"));
    EXPECT_FALSE(guiIsSafeText("12 a"));
    EXPECT_TRUE(guiIsSafeText(""));
}

TEST(GuiVariable, TextFormOfEveryType)
{
    struct Case {
        GuiVariable value;
        const char* text;
    };
    // The cases start as empty variables and are filled through the typed setters, since the
    // setter decides the type and with it the text form.
    std::vector<Case> cases(6);
    cases[0].value.SetBool(true), cases[0].text = "true";
    cases[1].value.SetInt(-3), cases[1].text = "-3";
    cases[2].value.SetColor(0xFF00FF00u), cases[2].text = "ff00ff00";
    // Angles are held in radians and written in degrees, so pi comes out as 180.
    cases[3].value.SetAngle(3.14159265f), cases[3].text = "180";
    // The mask is not part of the text: 0x1234 leaves no trace in "1.5,2".
    cases[4].value.SetVECTOR2Mask(VECTOR2(1.5f, 2.0f), 0x1234), cases[4].text = "1.5,2";
    cases[5].value.SetVECTOR4Mask(VECTOR4(1, 2, 3, 4), 0), cases[5].text = "1,2,3,4";
    for (const Case& c : cases) {
        char buffer[64] = {};
        c.value.ConvertToString(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

// The copy must own its storage: once the original is set to an integer, a shared pointer would
// read released memory.
TEST(GuiVariable, TextIsCutToTheBufferAndOwnedCopiesSurviveCopying)
{
    const std::string long_text(300, 'x');
    GuiVariable owned;
    owned.SetString(long_text.c_str(), true);
    GuiVariable copy = owned;
    owned.SetInt(1);  // releases the first copy
    // Filled without a terminator, so the conversion has to write one itself: seven characters and
    // the zero use all 8 bytes.
    char small[8] = {'!', '!', '!', '!', '!', '!', '!', '!'};
    copy.ConvertToString(small, sizeof small);
    EXPECT_EQ(std::string(small), "xxxxxxx") << "the value is cut, terminated inside the buffer";
    // Starts as "abc" to show that a variable without a value still writes an empty text.
    char none[4] = {'a', 'b', 'c', 0};
    GuiVariable().ConvertToString(none, sizeof none);
    EXPECT_STREQ(none, "");
}

TEST(GuiElementTest, AttributeNamesMatchWithoutCase)
{
    GuiElement element;
    EXPECT_TRUE(element.SetAttribute("NAME", "menu"));
    // The name's checksum ignores case, while the text read back below keeps the spelling it was
    // set with.
    EXPECT_EQ(element.GetNameCRC(), CRC32NoCase("MENU"));
    char buffer[kGuiValueSize] = {};
    EXPECT_TRUE(element.GetAttribute("Name", buffer));
    EXPECT_STREQ(buffer, "menu");
    EXPECT_FALSE(element.GetAttribute("unknown", buffer));
    EXPECT_TRUE(element.IsAccepted());
    // True means that the attribute is known, not that the element stays: the same call makes
    // IsAccepted false.
    EXPECT_TRUE(element.SetAttribute("version", "whatever"));
    EXPECT_FALSE(element.IsAccepted()) << "any version discards the element";
    GuiElement console;
    console.SetAttribute("platform", "console");
    EXPECT_FALSE(console.IsAccepted());
}

// ---- Notation ----------------------------------------------------------------------------------

TEST(GuiNotation, PositionsSizesScalesAndTextureRectangles)
{
    // The values and mask run on from call to call, because "*" means keep what is there.
    VECTOR2 v(kGuiUnset, kGuiUnset);
    uint16_t mask = 0;
    ASSERT_TRUE(guiParsePosition("10%c,20b", v, mask));
    EXPECT_FLOAT_EQ(v.x, 0.1f);
    // "10%c" gives 0.1 with the fraction and centre bits; "20b" gives 20 with the bottom bit.
    EXPECT_EQ(mask, GUI_POS_X_FRACTION | GUI_POS_X_CENTER | GUI_POS_Y_BOTTOM);
    ASSERT_TRUE(guiParsePosition("*,100", v, mask));
    EXPECT_FLOAT_EQ(v.x, 0.1f) << "* keeps the component and its bits";
    EXPECT_EQ(v.y, 100.0f);
    // The new y has no suffix, so its old bottom bit is cleared while both x bits stay.
    EXPECT_EQ(mask, GUI_POS_X_FRACTION | GUI_POS_X_CENTER);
    EXPECT_TRUE(guiParsePosition(" 10 , 20 ", v, mask)) << "blanks around components";
    EXPECT_FALSE(guiParsePosition("10,20px", v, mask)) << "trailing text";
    EXPECT_FALSE(guiParsePosition("10", v, mask));

    struct SizeCase {
        const char* text;
        uint16_t mask;
    };
    // The low byte describes x and the high byte y. In each, 1 refers to the parent's width, 2 to
    // its height, and 0x10 marks a fraction. A negative size refers to its own axis unless a
    // letter swaps it: "-20,-20" is 0x0201, "-20y,-5x" is 0x0102.
    for (const SizeCase& c : {SizeCase{"100,50", 0x0000}, SizeCase{"-20,-20", 0x0201}, SizeCase{"-20y,-5x", 0x0102},
                              SizeCase{"25%,10%", 0x1211}, SizeCase{"50%y,50%x", 0x1112}}) {
        VECTOR2 size(0, 0);
        // All bits start set, so "100,50" passes only if the parser overwrites the whole mask.
        uint16_t m = 0xFFFF;
        ASSERT_TRUE(guiParseSize(c.text, size, m)) << c.text;
        EXPECT_EQ(m, c.mask) << c.text;
    }
    VECTOR2 scale(0, 0);
    uint16_t scale_mask = 0;
    ASSERT_TRUE(guiParseScale("50%,4", scale, scale_mask));
    EXPECT_FLOAT_EQ(scale.x, 0.5f);
    EXPECT_EQ(scale_mask, 0x0001);

    VECTOR4 uv(0, 0, 0, 0);
    uint16_t uv_mask = 0;
    ASSERT_TRUE(guiParseUV("0,0,64, 32", uv, uv_mask));
    // Each component has its own hex digit, set here because all four are plain pixel numbers.
    EXPECT_EQ(uv_mask, 0x1111);
    ASSERT_TRUE(guiParseUV("*,*,*,*", uv, uv_mask));
    EXPECT_EQ(uv.z, 64.0f);
    EXPECT_EQ(uv_mask, 0x1111) << "four keeps keep every value and bit";
    float font = 0.0f;
    EXPECT_TRUE(guiParseFontSize("50%", font) && font == 0.5f);
    EXPECT_TRUE(guiParseFontSize("24 \xC2\xA0", font) && font == 24.0f) << "bytes above 127 pass like blanks";
    EXPECT_FALSE(guiParseFontSize("24px", font));
}

TEST(GuiNotation, ResolutionAgainstTheParent)
{
    // Rectangles are left, top, right, bottom, so this parent is 400 wide and 200 high.
    const VECTOR4 parent(0, 0, 400, 200);
    struct WidthCase {
        float value;
        uint16_t mask;
        float width;
    };
    // Negative values are taken off the chosen side: 400 - 20 = 380, or 200 - 20 = 180 with mask
    // 0x02. Fractions multiply it: 0.25 of 400 is 100, of 200 is 50. An unset width takes the
    // whole parent.
    for (const WidthCase& c : {WidthCase{100, 0x00, 100}, WidthCase{-20, 0x01, 380}, WidthCase{0.25f, 0x11, 100},
                               WidthCase{0.25f, 0x12, 50}, WidthCase{-20, 0x02, 180}, WidthCase{kGuiUnset, 0, 400}})
        EXPECT_FLOAT_EQ(guiResolveWidth(parent, c.value, c.mask), c.width) << c.value;
    // The value is added after aligning: 1280 - 100 + 10 = 1190. A negative value therefore moves
    // inwards from the right or bottom edge, as in 720 - 100 - 40 = 580 below.
    EXPECT_FLOAT_EQ(guiResolveX(VECTOR4(0, 0, 1280, 720), 10.0f, GUI_POS_X_RIGHT, 100.0f), 1190.0f);
    EXPECT_FLOAT_EQ(guiResolveX(VECTOR4(0, 0, 1280, 720), 0.0f, GUI_POS_X_CENTER, 100.0f), 590.0f);
    EXPECT_FLOAT_EQ(guiResolveY(VECTOR4(0, 0, 1280, 720), -40.0f, GUI_POS_Y_BOTTOM, 100.0f), 580.0f);

    GuiPlacement place;
    guiParsePosition("10,20", place.position, place.position_mask);
    guiParseSize("100,50", place.size, place.size_mask);
    guiParseScale("10,50%", place.adjustment, place.adjustment_mask);
    place.offset = VECTOR2(1.0f, 2.0f);
    // The layout quad ignores adjustment and offset, so its bottom is 20 + 50 = 70. Only the
    // render quad applies them: a plain adjustment is added (100 + 10), a percentage multiplies
    // (50 * 0.5).
    const VECTOR4 layout = guiBuildQuad(parent, place, false);
    EXPECT_EQ(layout.x, 10.0f);
    EXPECT_EQ(layout.w, 70.0f);
    const VECTOR4 drawn = guiBuildRenderQuad(parent, place, false);
    EXPECT_EQ(drawn.x, 11.0f);
    EXPECT_EQ(drawn.z, 121.0f) << "110 wide after the adjustment";
    EXPECT_EQ(drawn.w, 47.0f) << "25 high, moved down by 2";
}

TEST(GuiNotation, TextureCoordinatesAndColours)
{
    // The last two arguments are the reciprocals of a 128 by 64 texture; pixel coordinates are
    // multiplied by them, so 64 and 32 both give 0.5.
    GUI_TEXTURE texture("t", 1, nullptr, 0, 1.0f / 128.0f, 1.0f / 64.0f);
    VECTOR4 uv(0, 0, 0, 0);
    uint16_t mask = 0;
    guiParseUV("0,0,64,32", uv, mask);
    VECTOR4 r = guiResolveUV(&texture, uv, mask);
    EXPECT_FLOAT_EQ(r.z, 0.5f);
    EXPECT_FLOAT_EQ(r.w, 0.5f);
    guiParseUV("0,0,50%,50%", uv, mask);
    r = guiResolveUV(&texture, uv, mask);
    EXPECT_FLOAT_EQ(r.z, 0.5f);
    // Without a texture the right edge is 1, even though the rectangle passed still says 50%.
    r = guiResolveUV(nullptr, uv, mask);
    EXPECT_EQ(r.z, 1.0f);

    COLOR c;
    // Colour 0 stands for no colour and resolves to white, with the opacity as alpha.
    guiResolveColor(0, 0.5f, GUI_BLEND_ALPHA, c);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.a, 0.5f);
    guiResolveColor(0x80FF0000u, 0.5f, GUI_BLEND_ADD, c);
    // Additive blending scales the red by the opacity alone, 1 * 0.5. The colour's own alpha only
    // enters c.a: 128 / 255 * 0.5 is about 0.25.
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
    EXPECT_NEAR(c.a, 0.25f, 0.01f);
    COLOR untouched(0.1f, 0.2f, 0.3f, 0.4f);
    guiResolveColor(0xFFFFFFFFu, 1.0f, GUI_BLEND_NONE, untouched);
    EXPECT_EQ(untouched.r, 0.1f) << "not drawn: the colour stays as the caller set it";
}

TEST(GuiNotation, SmoothStepAndTransitions)
{
    EXPECT_EQ(guiSmoothStep(0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(guiSmoothStep(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(guiSmoothStep(2.0f, 0.0f, 1.0f), 1.0f);
    // The curve is 3t² - 2t³: 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(guiSmoothStep(0.25f, 0.0f, 1.0f), 0.15625f, 1e-6f);
    EXPECT_NEAR(guiTransitionWeight(2.5f, 10.0f), 0.25f, 1e-6f) << "10 s and longer run linearly";
    // Size 0 takes the rectangle's height, a fraction takes that share of it, and a larger number
    // is the height itself.
    EXPECT_EQ(guiResolveFontHeight(VECTOR4(0, 0, 100, 40), 0.0f), 40.0f);
    EXPECT_EQ(guiResolveFontHeight(VECTOR4(0, 0, 100, 40), 0.5f), 20.0f);
    EXPECT_EQ(guiResolveFontHeight(VECTOR4(0, 0, 100, 40), 24.0f), 24.0f);
}

TEST(GuiRecords, Defaults)
{
    GUI_TEXT_STRING text;
    EXPECT_TRUE(text.safe);
    EXPECT_EQ(text.text_id, kGuiNoTextId);
    GUI_ICON icon;
    EXPECT_EQ(icon.code, 0xFFFFFFFFu);
    GUI_CELL cell;
    cell.Init(P(W("cell")), 3, false);
    // Gives the vector storage first; clearing alone would empty it but keep the capacity checked
    // below.
    cell.lines.resize(2);
    cell.Release();
    EXPECT_TRUE(cell.lines.empty());
    EXPECT_EQ(cell.lines.capacity(), 0u) << "a released cell holds no storage";
}

}  // namespace
