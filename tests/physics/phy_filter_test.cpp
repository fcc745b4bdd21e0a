// The collision-filter model: which pairs meet, and the text form of filter masks.
#include <gtest/gtest.h>

#include <string>

#include "physics/PhyFilter.h"

namespace {

TEST(PhyFilter, PairsMeetUnlessOneLetsTheOthersKindThrough)
{
    struct Case {
        uint32_t a, b;
        bool meet;
    };
    static const Case kCases[] = {
        {1 | (8u << 16), 8, false},      // type 1 passing bullets, and a bullet
        {1 | (8u << 16), 1, true},       // type 1 passing bullets, and a plain type 1
        {2, 1 | (2u << 16), false},      // B ignores class 2
        {2, 1, true},
        {8, 1 | (8u << 16), false},      // symmetric
        {0, 0xFFFF0000u, true},          // an object of no kind meets everything
        {0x8000, 0x80000000u, false},    // the unnamed bits filter too
        {3 | (4u << 16), 4 | (1u << 16), false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(tvk::PhyFiltersMeet(c.a, c.b), c.meet) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(tvk::PhyFiltersMeet(c.b, c.a), c.meet) << "the test is symmetric";
    }
}

TEST(PhyFilter, EveryBitAgainstEveryOther)
{
    for (uint32_t type = 1; type <= 0x8000; type <<= 1) {
        for (uint32_t passes = 1; passes <= 0x8000; passes <<= 1) {
            EXPECT_EQ(tvk::PhyFiltersMeet(type, 0xFFFFu | (passes << 16)), type != passes) << type << " " << passes;
            EXPECT_TRUE(tvk::PhyFiltersMeet(type, passes)) << "types alone never part objects";
        }
    }
}

TEST(PhyFilter, MasksToText)
{
    struct Case {
        unsigned short mask;
        const char* text;
    };
    static const Case kCases[] = {
        {0, "()"},
        {5, "(MeshNoClip BotNoClip)"},
        {513, "(MeshNoClip PathgraphNoClip)"},
        {0xFC00, "()"},  // unnamed bits are skipped
        {0xFFFF,
         "(MeshNoClip PlayerNoClip BotNoClip BulletNoClip GrenadeNoClip VisibilityNoClip PhantomNoClip "
         "RagdollNoClip IKNoClip PathgraphNoClip)"},
    };
    for (const Case& c : kCases) {
        char out[PHY_FILTER_TEXT_SIZE];
        EXPECT_TRUE(PhyFilterMaskToText(c.mask, out));
        EXPECT_STREQ(out, c.text) << c.mask;
    }
}

TEST(PhyFilter, TextToMasks)
{
    struct Case {
        const char* text;
        unsigned short mask;
    };
    static const Case kCases[] = {
        {"(MeshNoClip PathgraphNoClip)", 517},  // the path-graph bit brings the bot bit
        {"(MeshNoClip BotNoClip)", 5},
        {"(meshnoclip)", 0},                    // names are case-sensitive
        {"", 0},
        {"()", 0},
        {"BulletNoClip", 8},                    // parentheses are optional
        {"  ( IKNoClip)Unknown RagdollNoClip", 256 | 128},
        {"(MeshNoClip (BotNoClip)", 1},         // after the first word "(" belongs to the word
        {"(MeshNoClip MeshNoClip)", 1},
    };
    for (const Case& c : kCases) EXPECT_EQ(PhyFilterMaskFromText(c.text), c.mask) << c.text;
    EXPECT_EQ(PhyFilterMaskFromText(nullptr), 0);

    for (unsigned mask = 0; mask < 0x400; mask += 7) {
        char out[PHY_FILTER_TEXT_SIZE];
        PhyFilterMaskToText(uint16_t(mask), out);
        const unsigned expected = (mask & PHY_FILTER_PATHGRAPH_NO_CLIP) ? (mask | PHY_FILTER_BOT_NO_CLIP) : mask;
        EXPECT_EQ(PhyFilterMaskFromText(out), expected) << out;
    }
}

TEST(PhyFilter, ATextLongerThanTheWorkBufferIsReadUpToItsLength)
{
    // A name that starts inside the limit and ends beyond it is cut, so it no longer matches.
    std::string text(PHY_FILTER_TEXT_MAX - 12, ' ');
    text += "BulletNoClip";  // ends exactly at the limit
    EXPECT_EQ(PhyFilterMaskFromText(text.c_str()), PHY_FILTER_BULLET_NO_CLIP);
    text += " MeshNoClip";
    std::string cut(PHY_FILTER_TEXT_MAX - 5, ' ');
    cut += "MeshNoClip";
    EXPECT_EQ(PhyFilterMaskFromText(text.c_str()), PHY_FILTER_BULLET_NO_CLIP);
    EXPECT_EQ(PhyFilterMaskFromText(cut.c_str()), 0) << "the name is cut at the limit";
    std::string huge(100000, 'x');
    EXPECT_EQ(PhyFilterMaskFromText(huge.c_str()), 0);
}

}  // namespace
