// game_exe on the demo yard with a fixed step: the particle definitions end their loading on the
// render thread, and five seconds in the fire pit burns on screen: flame colours just above the
// pit, the grey of its smoke above the flames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/SharedYardRun.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

// The screenshot's pixel rows, top first, as 0..1 colours.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;  // top row first

    bool Load(const std::filesystem::path& path)
    {
        const std::vector<uint8_t> file = tvk::test::ReadWholeFile(path);
        if (file.size() < 18 || file[2] != 2 || file[16] != 24) return false;
        width = file[12] | file[13] << 8;
        height = file[14] | file[15] << 8;
        const size_t start = 18 + file[0], row = size_t(width) * 3;
        if (file.size() < start + row * size_t(height)) return false;
        bgr.resize(row * size_t(height));
        const bool topFirst = file[17] & 0x20;
        for (int y = 0; y < height; ++y)
            std::copy_n(&file[start + row * size_t(topFirst ? y : height - 1 - y)], row, &bgr[row * size_t(y)]);
        return true;
    }
    // How many pixels of the box [x0, x1) x [y0, y1) `match` (r, g, b) accepts.
    template <class Match>
    int Count(int x0, int y0, int x1, int y1, Match match) const
    {
        int count = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
                const uint8_t* p = &bgr[(size_t(y) * size_t(width) + size_t(x)) * 3];
                count += match(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f) ? 1 : 0;
            }
        return count;
    }
};

bool Flame(float r, float g, float b) { return r >= 0.6f && r >= g && g > b && r - b >= 0.3f; }
bool Grey(float r, float g, float b)
{
    return std::max({r, g, b}) - std::min({r, g, b}) <= 0.08f && (r + g + b) / 3.0f >= 0.3f;
}

TEST(YardParticles, TheFirePitShowsFlamesWithGreySmokeAboveThem)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    // The render thread ends each definition's loading once, after the level's load.
    for (const char* name : {"fire_pit", "fire", "smoke", "sparks"}) {
        const std::string loaded = std::string("particles: loaded \"particles\\demo\\") + name + "\"";
        const std::string ended = std::string("particles: EndLoad \"particles\\demo\\") + name + "\"";
        const size_t at = output.find(ended);
        ASSERT_NE(at, std::string::npos) << ended << "\n" << output;
        EXPECT_LT(output.find(loaded), at) << name;
        EXPECT_EQ(output.find(ended, at + 1), std::string::npos) << name << " ended twice";
    }
    ASSERT_NE(output.find("screenshot: SShots\\sshot00000.tga after frame "), std::string::npos) << output;
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    Shot shot;
    ASSERT_TRUE(shot.Load(run.user / "SShots" / "sshot00000.tga"));
    // The pit (1.5, 0, 0) seen from the yard's camera at (0, 3, -8) looking along +z with a
    // horizontal field of view of 60 degrees.
    const float focal = float(shot.width) / 2.0f / 0.57735f;
    const int pitX = int(float(shot.width) / 2.0f + focal * 1.5f / 8.0f);
    const int pitY = int(float(shot.height) / 2.0f + focal * 3.0f / 8.0f);
    const int flames = shot.Count(pitX - 50, pitY - 90, pitX + 50, pitY - 10, Flame);
    const int smoke = shot.Count(pitX - 50, pitY - 250, pitX + 50, pitY - 120, Grey);
    const int flamesInSmoke = shot.Count(pitX - 50, pitY - 250, pitX + 50, pitY - 120, Flame);
    EXPECT_GE(flames, 200) << "pit at " << pitX << ", " << pitY;
    EXPECT_GE(smoke, 2000) << "pit at " << pitX << ", " << pitY;
    EXPECT_LT(flamesInSmoke, smoke / 10) << "the smoke is grey, not fire";
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
}

}  // namespace
