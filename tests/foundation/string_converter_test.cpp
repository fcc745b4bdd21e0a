// Values as text: every overload's format, and the colour's packing with truncation and wrapping.
#include <gtest/gtest.h>

#include "foundation/StringConverter.h"
#include "foundation/math/Color.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

namespace {

// Copies the text into a std::string, so that EXPECT_EQ compares characters instead of pointers.
std::string ConvertedText(const baseString& s) { return s.c_str(); }

}  // namespace

TEST(StringConverter, EachTypeHasItsFormat)
{
    EXPECT_EQ(ConvertedText(StringConverter::toString(true)), "true");
    EXPECT_EQ(ConvertedText(StringConverter::toString(false)), "false");
    // A char is written as a number, not as the character it encodes.
    EXPECT_EQ(ConvertedText(StringConverter::toString(char(-5))), "-5");
    EXPECT_EQ(ConvertedText(StringConverter::toString((unsigned char)200)), "200");
    EXPECT_EQ(ConvertedText(StringConverter::toString(short(-300))), "-300");
    EXPECT_EQ(ConvertedText(StringConverter::toString((unsigned short)60000)), "60000");
    // Lies above the largest 32-bit signed value, so formatting it as signed would show a negative
    // number.
    EXPECT_EQ(ConvertedText(StringConverter::toString(4000000000u)), "4000000000");
    EXPECT_EQ(ConvertedText(StringConverter::toString(-7)), "-7");
    EXPECT_EQ(ConvertedText(StringConverter::toString(0.5f)), "0.500000");
    EXPECT_EQ(ConvertedText(StringConverter::toString("text")), "text");
    EXPECT_EQ(ConvertedText(StringConverter::toString(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(ConvertedText(StringConverter::toString(VECTOR2(1, 2))), "1.000000, 2.000000");
    EXPECT_EQ(ConvertedText(StringConverter::toString(VECTOR3(1, -2, 0.25f))), "1.000000, -2.000000, 0.250000");
    EXPECT_EQ(ConvertedText(StringConverter::toString(QUAT(0, 0, 0, 1))), "0.000000, 0.000000, 0.000000, 1.000000");
    // A sign, 39 digits before the point, the point and 6 decimals make 47 characters.
    EXPECT_EQ(ConvertedText(StringConverter::toString(-3.4e38f)).size(), 47u) << "the largest float fits";
}

TEST(StringConverter, ColoursPackTheirTruncatedBytes)
{
    // Alpha takes the top byte, then red, green and blue. Each channel is scaled by 255 and
    // truncated: 0.5 gives 127.5 and so 0x7F. Leading zeros are not written, which is why a zero
    // alpha shortens the text. A green of 2.0 gives 510, or 0x1FE, of which 0xFE remains without
    // spilling into red.
    const struct {
        COLOR color;
        const char* text;
    } cases[] = {
        {COLOR(1, 1, 1, 1), "0xFFFFFFFF"},
        {COLOR(0.5f, 0, 0, 1), "0xFF7F0000"},
        {COLOR(0.999f, 0, 0, 0), "0xFE0000"},  // 254.745 truncates to 254
        {COLOR(0, 2.0f, 0, 0), "0xFE00"},      // 510 keeps its low byte
        {COLOR(0, 0, 0, 0), "0x0"},
        {COLOR(0, 0, 1e30f, 0), "0x0"},  // beyond any integer: no undefined conversion
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertedText(StringConverter::toString(c.color)), c.text);
}
