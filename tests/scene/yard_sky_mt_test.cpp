// game_exe on the demo yard: the sky dome (an environment-mapped mesh) stands behind the scene, so
// the top rows of the picture show the sky texture's blues, not the clear colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/SharedYardRun.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

// The mean colour of a band of rows of a 24-bit screenshot (r, g, b).
bool BandMean(const std::vector<uint8_t>& file, uint32_t firstRow, uint32_t rows, double mean[3])
{
    if (file.size() < 18 || file[2] != 2 || file[16] != 24) return false;
    const uint32_t width = uint32_t(file[12] | file[13] << 8), height = uint32_t(file[14] | file[15] << 8);
    const size_t start = 18 + file[0];
    if (firstRow + rows > height || file.size() < start + size_t(width) * height * 3) return false;
    const bool topFirst = file[17] & 0x20;
    double sum[3] = {0, 0, 0};
    for (uint32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* row = &file[start + size_t(topFirst ? y : height - 1 - y) * width * 3];
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += row[3 * x + 2 - c];
    }
    for (int c = 0; c < 3; ++c) mean[c] = sum[c] / (double(width) * rows);
    return true;
}

TEST(YardSky, TheTopOfThePictureShowsTheSky)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    const size_t first = output.find("world: first frame of \"maps\\demo\\yard_still.qew\"");
    ASSERT_NE(first, std::string::npos) << output;
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    for (const char* file : {"sshot00000.tga", "sshot00001.tga"}) {
        const size_t taken = output.find(std::string("screenshot: SShots\\") + file);
        ASSERT_NE(taken, std::string::npos) << output;
        ASSERT_GT(taken, first) << file << ": taken before the level was drawn";
        double mean[3];
        ASSERT_TRUE(BandMean(tvk::test::ReadWholeFile(run.user / "SShots" / file), 0, 40, mean)) << file;
        // The clear colour is black; the sky is blue, brighter in blue than in red.
        EXPECT_GT(mean[2], 40.0) << file;
        EXPECT_GT(mean[2], mean[0] + 20.0) << file << ": r " << mean[0] << " g " << mean[1] << " b " << mean[2];
    }
}

}  // namespace
