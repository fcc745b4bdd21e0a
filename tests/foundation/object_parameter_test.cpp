// Parameter descriptors: their raw forms and the text conversions.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/ObjectParameter.h"
#include "foundation/math/Color.h"

namespace {

TEST(ObjectParameterText, FlagsNumbersAndConstantsConvert)
{
    const char* names[] = {"a", "b", "c"};
    char text[64];
    // Bit i stands for names[i]: 5 is binary 101, which picks a and c.
    EXPECT_STREQ(ObjectParameter::ConvertFlagToString(5, text, names, 3), "(a c)");
    EXPECT_STREQ(ObjectParameter::ConvertFlagToString(0, text, names, 3), "()");
    EXPECT_EQ(ObjectParameter::ConvertStringToFlag("(a c)", names, 3), 5u);
    // The whole string must be a number. Trailing text gives -1 for integers and 0 for floats, and
    // even a trailing space counts.
    EXPECT_EQ(ObjectParameter::ConvertStringToInteger("12x"), -1);
    EXPECT_EQ(ObjectParameter::ConvertStringToInteger("12"), 12);
    EXPECT_EQ(ObjectParameter::ConvertStringToFloat("1.5 "), 0.0f);
    EXPECT_EQ(ObjectParameter::ConvertStringToFloat("1.5"), 1.5f);
    // Names match without regard to case, and the result is the index.
    EXPECT_EQ(ObjectParameter::ConvertStringToConstant("B", names, 3), 1);
    // Index 7 is past the three names, so the fallback text is written and false returned.
    EXPECT_FALSE(ObjectParameter::ConvertConstantToString(7, text, names, 3, "none"));
    EXPECT_STREQ(text, "none");
    COLOR color(9, 9, 9, 9);
    // Components are stored as they are read, so a failed conversion can leave the colour partly
    // changed.
    EXPECT_FALSE(ObjectParameter::ConvertStringToColor("( 1 2 )", color));
    EXPECT_EQ(color.g, 2.0f);
    EXPECT_EQ(color.b, 9.0f) << "missing components stay";
    ObjectParameter::ConvertColorToString(COLOR(1, 0.5f, 0, 1), text);
    EXPECT_STREQ(text, "( 1.000 0.500 0.000 1.000 )");
}

TEST(ObjectParameterDescriptor, LimitsKindsAndCopies)
{
    // The first number goes to numberB and the second to numberA; the flags are likewise taken B
    // first.
    const CInfo limits(1.0f, 2.0f, 3.0f, true, false);
    EXPECT_EQ(limits.numberB, 1.0f);
    EXPECT_EQ(limits.numberA, 2.0f);
    EXPECT_EQ(limits.numberC, 3.0f);
    EXPECT_TRUE(limits.flagB);
    EXPECT_FALSE(limits.flagA);
    const CInfo none;
    EXPECT_FALSE(none.flagA || none.flagB);
    EXPECT_EQ(none.numberA + none.numberB + none.numberC, 0.0f);

    const char* modes[] = {"one", "two"};
    ObjectParameter option(std::string(60, 'n').c_str(), "", modes, 2, "one", OPT_CONSTANT, "Rendering", limits);
    EXPECT_EQ(std::strlen(option.Name()), 47u) << "names are cut to their field";
    ObjectParameter copy(option);
    // Shrinking the original's list after copying would show through if the two shared it.
    option.setValues(modes, 1);
    ASSERT_EQ(copy.ConstantCount(), 2) << "a copy owns its constants";
    EXPECT_STREQ(copy.Constants()[1], "two");

    struct Case {
        ObjectParamType kind;
        int size;
    };
    // Names and files report 0 bytes, while a colour takes 16.
    for (const Case& c : {Case{OPT_BOOL, 1}, Case{OPT_FLOAT, 4}, Case{OPT_INTEGER, 4}, Case{OPT_NAME, 0}, Case{OPT_FILE, 0},
                          Case{OPT_FLAGS, 4}, Case{OPT_COLOR, 16}, Case{OPT_TEXT, 4}, Case{OPT_CONSTANT, 4}}) {
        ObjectParameter parameter("p", "", nullptr, 0, "0", c.kind, nullptr, CInfo());
        EXPECT_EQ(parameter.GetParamSize(), c.size) << int(c.kind);
    }

    uint8_t raw[16] = {};
    // The raw form does not keep the spelling: "TWO" comes back as "two" from the list.
    copy.ConvertToRaw(raw, "TWO");
    char text[64] = {};
    copy.ConvertFromRaw(raw, text);
    EXPECT_STREQ(text, "two");
}

}  // namespace
