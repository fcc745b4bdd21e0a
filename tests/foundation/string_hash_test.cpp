#include <gtest/gtest.h>

#include "foundation/StringHash.h"

using tvk::scStringHash;

TEST(StringHash, RotatesWithin31BitsAndAddsSignedBytes)
{
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 97 * 2 + 98},
        {"\xff", 0x7FFFFFFFu},  // -1 masked to 31 bits
        {"\xff\x01", 0},        // the rotation keeps 0x7FFFFFFF, + 1 wraps out of the mask
        {"\xff" "a", 96},
    };
    for (const Case& c : cases) EXPECT_EQ(scStringHash(c.text), c.hash) << c.text;
    EXPECT_EQ(scStringHash(nullptr), 0u);
}

TEST(StringHash, LongTextsWrapBit30RoundToBit0)
{
    // Values worked out independently from the definition; both texts are long enough for the
    // rotation to carry bits from bit 30 to bit 0 many times.
    EXPECT_EQ(scStringHash("data\\maps\\level01\\objects\\trigger_volume_17"), 0x305B713Bu);
    EXPECT_EQ(scStringHash("GameObjectives\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"
                           "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"),
              0x426002C1u);
}
