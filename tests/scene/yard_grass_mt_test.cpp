// game_exe on the demo yard (its still-camera build): the baked meadow is loaded (one generator
// with its clusters and blades, and its billboards) and drawn: its patch right of the yard holds blade-coloured
// pixels, the path across it none. Blades are a deep green that neither the ground (yellower) nor
// anything else in the view shows; regions are fractions of the picture, so the window's size does
// not matter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/Screenshot.h"
#include "support/SharedYardRun.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

struct MeadowRegion {
    float x0, y0, x1, y1;
};
// The near end of the meadow's left part (x 3 to 7) and the path beside it (x 7 to 10), as the
// yard camera sees them.
constexpr MeadowRegion kMeadowNearEnd{0.77f, 0.67f, 0.83f, 0.70f};
constexpr MeadowRegion kMeadowPath{0.88f, 0.675f, 0.95f, 0.705f};

bool IsMeadowBlade(const uint8_t* p) { return p[1] >= 50 && p[0] < 0.4f * p[1] && p[2] < 0.3f * p[1]; }

// Blade-coloured pixels of a region and its pixel count.
std::pair<uint32_t, uint32_t> MeadowBladePixels(const tvk::test::Screenshot& shot, const MeadowRegion& r)
{
    uint32_t blades = 0, total = 0;
    for (uint32_t y = uint32_t(r.y0 * float(shot.height)); y < uint32_t(r.y1 * float(shot.height)); ++y)
        for (uint32_t x = uint32_t(r.x0 * float(shot.width)); x < uint32_t(r.x1 * float(shot.width)); ++x, ++total)
            blades += IsMeadowBlade(&shot.rgb[(size_t(y) * shot.width + x) * 3]) ? 1 : 0;
    return {blades, total};
}

TEST(YardGrass, TheMeadowHoldsBladesAndItsPathNone)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;

    // The baked grass: one generator, its clusters and blades, and the billboards of the distant
    // meadow, which the game loads before the ground's mesh file is there.
    int generators = 0, clusters = 0, items = 0, billboards = 0;
    const size_t logged = output.find("grass: ");
    ASSERT_NE(logged, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + logged, "grass: %d generators, %d clusters, %d items, %d billboard items",
                          &generators, &clusters, &items, &billboards),
              4)
        << output.substr(logged, 80);
    EXPECT_EQ(generators, 1);
    EXPECT_GT(clusters, 0);
    EXPECT_GT(items, clusters);
    EXPECT_GT(billboards, 0);

    const size_t first = output.find("world: first frame of \"maps\\demo\\yard_still.qew\"");
    ASSERT_NE(first, std::string::npos) << output;
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    for (const char* file : {"sshot00000.tga", "sshot00001.tga"}) {
        const size_t taken = output.find(std::string("screenshot: SShots\\") + file);
        ASSERT_NE(taken, std::string::npos) << output;
        ASSERT_GT(taken, first) << file << ": taken before the level was drawn";
        tvk::test::Screenshot shot;
        ASSERT_TRUE(shot.Load(run.user / "SShots" / file)) << file;
        const auto meadow = MeadowBladePixels(shot, kMeadowNearEnd), path = MeadowBladePixels(shot, kMeadowPath);
        EXPECT_GT(meadow.first * 4, meadow.second) << file << ": a quarter of the meadow's pixels at least are blades";
        EXPECT_EQ(path.first, 0u) << file << ": no blade on the path (" << path.second << " pixels)";
    }
}

}  // namespace
