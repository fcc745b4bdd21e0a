// game_exe on the demo yard seen through the player's own camera (the yard's script without the
// line that makes the yard's camera current): the player's rifle is drawn before its eyes in the
// lower right of the picture, and while W is held the run's movement clip bobs it, so that shots a
// few frames apart find its muzzle in different places.
//
// The load takes a machine's own number of frames: W goes down early and stays down past the last
// shot, the shots wait until the level is drawn, and the run ends once the world has played 5 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/DemoDataOverlay.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr const char* kYardCameraLine = "world:ObjectByName(0, \"yard_camera\"):Activate()";
constexpr int kFirstShot = 100, kShotEvery = 3, kShots = 10;

// Where the rifle's barrel lies in a picture: the leftmost dark grey (steel) pixel of the part of
// the picture right of and below its centre where the barrel reaches forward, and how many there are.
struct Barrel {
    int steel = 0;
    int muzzle_x = -1, muzzle_y = -1;
};

Barrel FindBarrel(const Screenshot& shot)
{
    Barrel barrel;
    const int w = int(shot.width), h = int(shot.height);
    for (int x = w * 47 / 100; x < w * 73 / 100; ++x)
        for (int y = h * 52 / 100; y < h * 75 / 100; ++y) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            if (high >= 70 || high - low > 20) continue;
            ++barrel.steel;
            if (barrel.muzzle_x == -1 || x < barrel.muzzle_x) {
                barrel.muzzle_x = x;
                barrel.muzzle_y = y;
            }
        }
    return barrel;
}

struct FirstPersonRun {
    int status = -1;
    std::string log;
    std::vector<Barrel> barrels;
    std::vector<bool> loaded;
    int width = 0, height = 0;
};

const FirstPersonRun& RunThroughThePlayersEyes()
{
    static FirstPersonRun run;
    static const bool made = [] {
        TempDir user;
        DemoDataOverlay root;
        // The yard as it stands, less the line that hands the view to the yard's camera.
        std::ifstream in(SourceDir() / "data/maps/demo/yard.lvl");
        std::ostringstream level;
        bool dropped = false;
        for (std::string line; std::getline(in, line);) {
            if (line.find(kYardCameraLine) != std::string::npos) {
                dropped = true;
                continue;
            }
            level << line << '\n';
        }
        if (!dropped) {
            run.log = "the yard's script no longer activates \"yard_camera\"";
            return true;
        }
        const std::filesystem::path source = user.path() / "yard_fp.lvl", built = user.path() / "yard_fp.qew";
        std::ofstream(source) << level.str();
        if (RunBuiltTool("tvk-mkqew", {"-data", (SourceDir() / "data").string(), source.string(), built.string()},
                         &run.log) != 0)
            return true;
        root.copy("maps/demo/yard_fp.qew", built);

        const std::string keys = (user.path() / "keys.txt").string();
        std::ofstream(keys) << "40 down W\n" << kFirstShot + kShotEvery * kShots + 200 << " up W\n";
        std::string shots;
        for (int i = 0; i < kShots; ++i) shots += (i ? "," : "") + std::to_string(kFirstShot + i * kShotEvery);
        run.status = RunGameOnDataRoot(root.path(),
                                       "TVK_FIXED_STEP=30 TVK_MAX_WORLD_TIME=5 TVK_MAX_FRAMES=6000 TVK_SCREENSHOT_WAIT=drawn"
                                       " TVK_SCREENSHOT_AT=" + shots + " TVK_INPUT_SCRIPT=" + ShellQuote(keys),
                                       "'maps\\demo\\yard_fp.qew' " + GameWindowSwitches(), user.path(), &run.log);
        for (int i = 0; i < kShots; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "sshot%05d.tga", i);
            Screenshot shot;
            run.loaded.push_back(shot.Load(user.path() / "SShots" / name));
            run.width = int(shot.width);
            run.height = int(shot.height);
            run.barrels.push_back(run.loaded.back() ? FindBarrel(shot) : Barrel{});
        }
        return true;
    }();
    (void)made;
    return run;
}

TEST(YardFirstPersonWeapon, TheRifleShowsInTheLowerRightAndBobsWhileThePlayerRuns)
{
    const FirstPersonRun& run = RunThroughThePlayersEyes();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 60);
    EXPECT_NE(run.log.find("inventory of 'player': \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\" in entry 0, active"),
              std::string::npos);
    ASSERT_EQ(run.barrels.size(), size_t(kShots));
    if (!kPixelsChecked) GTEST_SKIP() << "pictures are judged by the normal build";

    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    for (int i = 0; i < kShots; ++i) {
        ASSERT_TRUE(run.loaded[i]) << "shot " << i;
        const Barrel& barrel = run.barrels[i];
        // Through the player's camera with nothing but sky and meadow there, only the rifle is steel.
        EXPECT_GT(barrel.steel, 500) << "shot " << i << ": the rifle is drawn";
        left = std::min(left, barrel.muzzle_x);
        right = std::max(right, barrel.muzzle_x);
        top = std::min(top, barrel.muzzle_y);
        bottom = std::max(bottom, barrel.muzzle_y);
    }
    // The barrel reaches from the lower right towards the centre, its muzzle short of it.
    EXPECT_GT(left, run.width * 55 / 100) << "in the right half";
    EXPECT_GT(top, run.height * 55 / 100) << "in the lower half";
    // Half a run cycle apart the muzzle has moved by at least 4 pixels.
    EXPECT_GE(std::max(right - left, bottom - top), 4) << "muzzle x " << left << ".." << right << ", y " << top << ".."
                                                       << bottom;
}

}  // namespace
}  // namespace tvk::test
