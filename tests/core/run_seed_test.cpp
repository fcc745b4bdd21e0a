// TVK_SEED: a seeded run draws the same numbers from the global generator every time; a value
// that is not a plain 32-bit whole number seeds nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/RunSeed.h"
#include "foundation/RndGen.h"

namespace {

class RunSeedTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    ~RunSeedTest() override { unsetenv("TVK_SEED"); }

    // Takes eight numbers from the global generator and so moves it on; a second call repeats them
    // only if the seed is applied in between.
    static std::vector<uint32_t> Draws()
    {
        std::vector<uint32_t> draws;
        for (int i = 0; i < 8; ++i) draws.push_back(g_global_rnd.Rand());
        return draws;
    }
};

TEST_F(RunSeedTest, TheSameSeedRepeatsTheGlobalGeneratorsDraws)
{
    setenv("TVK_SEED", "12345", 1);
    ASSERT_TRUE(tvk::ApplyRunSeed());
    const std::vector<uint32_t> first = Draws();
    ASSERT_TRUE(tvk::ApplyRunSeed());
    EXPECT_EQ(Draws(), first);
    // A separate generator seeded directly with 12345 must give the same first number.
    RndGenMersenne reference(12345u);
    EXPECT_EQ(reference.Rand(), first[0]) << "the seed is RndGenMersenne::Seed's";
    setenv("TVK_SEED", "12346", 1);
    ASSERT_TRUE(tvk::ApplyRunSeed());
    EXPECT_NE(Draws(), first);
}

TEST_F(RunSeedTest, OnlyAPlainThirtyTwoBitWholeNumberIsASeed)
{
    struct Case {
        const char* text;
        bool seeds;
        uint32_t seed;
    };
    // 4294967295 is the largest 32-bit value and one more is refused. Leading zeros are allowed
    // and read as decimal, so "007" gives 7.
    const Case cases[] = {{"0", true, 0u},          {"4294967295", true, 4294967295u}, {"007", true, 7u},
                          {"4294967296", false, 0}, {"-1", false, 0},                 {"+5", false, 0},
                          {" 5", false, 0},         {"5 ", false, 0},                 {"5x", false, 0},
                          {"", false, 0},           {"seed", false, 0}};
    for (const Case& c : cases) {
        setenv("TVK_SEED", c.text, 1);
        // 99 is not among the expected seeds, so finding it afterwards shows that a refused text
        // left the output alone.
        uint32_t seed = 99u;
        EXPECT_EQ(tvk::RunSeedFromEnvironment(seed), c.seeds) << '"' << c.text << '"';
        EXPECT_EQ(seed, c.seeds ? c.seed : 99u) << '"' << c.text << '"';
    }
    unsetenv("TVK_SEED");
    uint32_t seed = 99u;
    EXPECT_FALSE(tvk::RunSeedFromEnvironment(seed));
    EXPECT_FALSE(tvk::ApplyRunSeed());
}

}  // namespace
