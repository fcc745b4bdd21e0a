// The demo yard with its still camera (yard_still.qew) as game_exe draws it, with the marks the data
// build baked into it (tvk-bake with data/maps/demo/yard.hits): the level's decals are built once it
// is handed over, and each baked shot is a dark mark on the ground, darker at its centre than the
// ground just outside its box.
// The marks are found where the yard camera sees the shots' points (each hit line's aimed point on
// the ground).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunCommand;
using tvk::test::ShellQuote;

// The yard camera: its place, looking along +z, and its horizontal field of view.
constexpr float kCameraX = 0.0f, kCameraY = 3.0f, kCameraZ = -8.0f;
constexpr float kHalfFov = 0.5235988f;
// A bullet hole's half size is at most 0.15 (the dirt property set): a rotated mark stays within
// 0.22 of its centre, so the ground 0.35 away is outside its box.
constexpr float kOutside = 0.35f;
// Steps between the ground and a mark's centre (means of 8-bit channels).
constexpr float kMarkMargin = 25.0f;

struct Point {
    float x, z;
};

// The aimed points of the shots the data build baked (the last three numbers of each hit line).
std::vector<Point> BakedShots()
{
    std::ifstream in(tvk::test::SourceDir() / "data/maps/demo/yard.hits");
    std::vector<Point> points;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        float from[3], to[3];
        if (!(words >> keyword) || keyword != "hit") continue;
        if (words >> name >> from[0] >> from[1] >> from[2] >> to[0] >> to[1] >> to[2]) points.push_back({to[0], to[2]});
    }
    return points;
}

struct YardShot : tvk::test::Screenshot {
    // The pixel where the yard camera sees the ground point (x, 0, z).
    bool Project(float x, float z, int& px, int& py) const
    {
        const float forward = z - kCameraZ;
        if (forward <= 0.0f) return false;
        const float focal = 0.5f * float(width) / std::tan(kHalfFov);
        px = int(std::lround(0.5f * float(width) + focal * (x - kCameraX) / forward));
        py = int(std::lround(0.5f * float(height) + focal * kCameraY / forward));
        return px >= 1 && py >= 1 && px + 1 < int(width) && py + 1 < int(height);
    }
    float Brightness(int x, int y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * width + size_t(x)) * 3];
        return float(p[0] + p[1] + p[2]) / 3.0f;
    }
    // The mean brightness of the 3 x 3 pixels around (px, py).
    float Around(int px, int py) const
    {
        float sum = 0.0f;
        for (int y = py - 1; y <= py + 1; ++y)
            for (int x = px - 1; x <= px + 1; ++x) sum += Brightness(x, y);
        return sum / 9.0f;
    }
    // The darkest of the 3 x 3 pixels around (px, py): a mark seen at a grazing angle is a pixel
    // or two high.
    float Darkest(int px, int py) const
    {
        float darkest = 255.0f;
        for (int y = py - 1; y <= py + 1; ++y)
            for (int x = px - 1; x <= px + 1; ++x) darkest = std::min(darkest, Brightness(x, y));
        return darkest;
    }
};

TEST(YardDecals, EachBakedShotIsADarkMarkOnTheGround)
{
    const std::vector<Point> shots = BakedShots();
    ASSERT_FALSE(shots.empty());
    tvk::test::TempDir user;
    const std::string root = (tvk::test::BinaryDir() / "demo_data").string();
    const std::string exe = (tvk::test::BinaryDir() / "game_exe").string();
    const std::string log = (user.path() / "run.log").string();
    // Shots every 20 frames; the game is asked to quit once two exist after the level's first frame
    // (how many frames the load takes depends on the machine).
    std::string frames;
    for (int f = 20; f <= 3000; f += 20) frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const std::string command =
        "cd " + ShellQuote(root) + " && (exec env TVK_DATA_ROOT=" + ShellQuote(root) + " TVK_USER_ROOT=" +
        ShellQuote(user.path().string()) + " TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SCREENSHOT_AT=" + frames +
        " TVK_MAX_FRAMES=3000 " + ShellQuote(exe) + " 'maps\\demo\\yard_still.qew' " + tvk::test::GameWindowSwitches() + " > " + ShellQuote(log) +
        " 2>&1) & game=$!; while kill -0 $game 2>/dev/null; do "
        "if [ \"$(awk '/world: first frame/ { f = 1 } f && /screenshot: SShots/ { n++ } END { print n + 0 }' " +
        ShellQuote(log) + ")\" -ge 2 ]; then kill -TERM $game; break; fi; sleep 0.2; done; wait $game";
    EXPECT_EQ(RunCommand(command), 0);
    const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(log);
    const std::string out(bytes.begin(), bytes.end());
    const size_t first = out.find("world: first frame of \"maps\\demo\\yard_still.qew\"");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find("decals: " + std::to_string(shots.size()) + " built"), std::string::npos)
        << "the level's decals are built once it is handed over\n" << out;
    // The second shot after the first frame: the decals were built at an earlier frame start.
    size_t at = out.find("screenshot: ", first);
    ASSERT_NE(at, std::string::npos) << out;
    at = out.find("screenshot: ", at + 1);
    ASSERT_NE(at, std::string::npos) << out;
    const size_t name = at + std::string("screenshot: SShots\\").size();
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    YardShot shot;
    ASSERT_TRUE(shot.Load(user.path() / "SShots" / out.substr(name, out.find(' ', name) - name)));

    for (const Point& p : shots) {
        SCOPED_TRACE("the shot at " + std::to_string(p.x) + " 0 " + std::to_string(p.z));
        int cx = 0, cy = 0;
        ASSERT_TRUE(shot.Project(p.x, p.z, cx, cy)) << "the baked shot is in the camera's view";
        float ground = 0.0f;
        const Point ring[] = {{p.x - kOutside, p.z}, {p.x + kOutside, p.z}, {p.x, p.z - kOutside}, {p.x, p.z + kOutside}};
        for (const Point& q : ring) {
            int x = 0, y = 0;
            ASSERT_TRUE(shot.Project(q.x, q.z, x, y));
            ground += shot.Around(x, y) / 4.0f;
        }
        EXPECT_LT(shot.Darkest(cx, cy) + kMarkMargin, ground) << "the mark's centre is darker than the ground around it";
    }
}

}  // namespace
