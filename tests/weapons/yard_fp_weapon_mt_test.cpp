// game_exe on the demo yard seen through the player's own camera (the yard's script without the
// line that makes the yard's camera current): the player's rifle is drawn before its eyes in the
// lower right of the picture, held by the player's hands (the left one under the fore-end, in the
// lower right quarter), and while W is held the run's movement clip bobs it, so that shots a few
// frames apart find its muzzle in different places.
//
// The load takes a machine's own number of frames: W goes down early and stays down past the last
// shot, the shots wait until the level is drawn, and the run ends once the world has played 5 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

constexpr int kFirstShot = 100, kShotEvery = 3, kShots = 10;

// The bare hand's pixels (the skin's light brown, brighter and less saturated than the stock's
// walnut) in the picture's lower right quarter, below the far soldiers' faces.
int HandPixels(const Screenshot& shot)
{
    int count = 0;
    for (uint32_t y = shot.height * 3 / 4; y < shot.height; ++y)
        for (uint32_t x = shot.width / 2; x < shot.width; ++x) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + x) * 3];
            const int r = p[0], g = p[1], b = p[2];
            count += r >= 150 && g >= 100 && b >= 70 && r - g >= 25 && r - g <= 90 && g - b >= 15 && g - b <= 70;
        }
    return count;
}

struct FirstPersonRun {
    int status = -1;
    std::string log;
    std::vector<Barrel> barrels;
    std::vector<int> hand_pixels;
    std::vector<bool> loaded;
    int width = 0, height = 0;
};

const FirstPersonRun& RunThroughThePlayersEyes()
{
    static FirstPersonRun run;
    static const bool made = [] {
        std::vector<int> shots;
        for (int i = 0; i < kShots; ++i) shots.push_back(kFirstShot + i * kShotEvery);
        const std::string keys = "40 down W\n" + std::to_string(kFirstShot + kShotEvery * kShots + 200) + " up W\n";
        PlayersEyesRun eyes;
        RunYardThroughThePlayersEyes(keys, shots, "TVK_MAX_WORLD_TIME=5 TVK_MAX_FRAMES=6000", eyes);
        run.status = eyes.status;
        run.log = eyes.log;
        run.loaded = eyes.loaded;
        for (size_t i = 0; i < eyes.shots.size(); ++i) {
            run.width = int(eyes.shots[i].width);
            run.height = int(eyes.shots[i].height);
            run.barrels.push_back(eyes.loaded[i] ? FindBarrel(eyes.shots[i]) : Barrel{});
            run.hand_pixels.push_back(eyes.loaded[i] ? HandPixels(eyes.shots[i]) : 0);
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
        EXPECT_GT(run.hand_pixels[i], 40) << "shot " << i << ": and the hand that holds it";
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
