// The AI's shooting rhythm: exact and dispersed shots from an accuracy, its seeded repeatability,
// the rescaling of a run when the accuracy changes, and accuracies outside [0, 1].
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "controllers/AIShotRhythm.h"
#include "foundation/RndGen.h"

namespace {

// The accuracies handed to the weapon for `shots` shots that all go off.
std::vector<float> Fire(AIShotRhythm& rhythm, RndGenMersenne& rnd, float accuracy, int shots)
{
    std::vector<float> handed;
    for (int i = 0; i < shots; ++i) {
        handed.push_back(rhythm.BeginShot(accuracy, rnd));
        rhythm.AfterShot(accuracy, rnd);
    }
    return handed;
}

int Exact(const std::vector<float>& handed)
{
    int exact = 0;
    for (float a : handed) exact += a == 1.0f ? 1 : 0;
    return exact;
}

TEST(AIShotRhythm, AccuracyOneMakesEveryShotExact)
{
    RndGenMersenne rnd(7);
    AIShotRhythm rhythm;
    EXPECT_EQ(Exact(Fire(rhythm, rnd, 1.0f, 200)), 200);
}

TEST(AIShotRhythm, AccuracyZeroDispersesEveryShotAndNeverTouchesTheCounter)
{
    RndGenMersenne rnd(7);
    AIShotRhythm rhythm;
    const std::vector<float> handed = Fire(rhythm, rnd, 0.0f, 50);
    EXPECT_EQ(Exact(handed), 0);
    EXPECT_EQ(rhythm.counter, AIShotRhythm::kNotStarted);
    EXPECT_EQ(rhythm.last_accuracy, 0.0f);
}

TEST(AIShotRhythm, HalfAccuracyAlternatesOnceTheFirstRunIsSpent)
{
    RndGenMersenne rnd(11);
    AIShotRhythm rhythm;
    const std::vector<float> handed = Fire(rhythm, rnd, 0.5f, 200);
    int alternations = 0;
    for (size_t i = 4; i < handed.size(); ++i) alternations += handed[i] != handed[i - 1] ? 1 : 0;
    EXPECT_GE(alternations, 180);
    EXPECT_NEAR(Exact(handed), 100, 5);
}

TEST(AIShotRhythm, AboutOneShotInOneOverAccuracyIsExact)
{
    struct Case {
        float accuracy;
        uint32_t seed;
    };
    const Case cases[] = {{0.1f, 1}, {0.25f, 2}, {0.5f, 3}, {0.8f, 4}, {0.97f, 5}};
    constexpr int kShots = 4000;
    for (const Case& c : cases) {
        RndGenMersenne rnd(c.seed);
        AIShotRhythm rhythm;
        const float share = float(Exact(Fire(rhythm, rnd, c.accuracy, kShots))) / kShots;
        EXPECT_NEAR(share, c.accuracy, c.accuracy * 0.1f) << "accuracy " << c.accuracy;
    }
}

TEST(AIShotRhythm, TheSameSeedGivesTheSameRhythm)
{
    RndGenMersenne a(99), b(99);
    AIShotRhythm first, second;
    EXPECT_EQ(Fire(first, a, 0.3f, 100), Fire(second, b, 0.3f, 100));
    EXPECT_EQ(first.counter, second.counter);
}

TEST(AIShotRhythm, ANewAccuracyRescalesTheRunInProgress)
{
    RndGenMersenne rnd(5);
    AIShotRhythm rhythm;
    rhythm.counter = 3.0f;
    rhythm.last_accuracy = 0.6f;
    EXPECT_EQ(rhythm.BeginShot(0.2f, rnd), 0.0f);
    EXPECT_FLOAT_EQ(rhythm.counter, 9.0f);
    EXPECT_EQ(rhythm.last_accuracy, 0.2f);
    // A run is kept within 1 .. 100 shots, and a change of 0.02 or less leaves it alone.
    rhythm.counter = 90.0f;
    rhythm.BeginShot(0.1f, rnd);
    EXPECT_EQ(rhythm.counter, 100.0f);
    rhythm.BeginShot(0.115f, rnd);
    EXPECT_EQ(rhythm.counter, 100.0f);
    EXPECT_EQ(rhythm.last_accuracy, 0.115f);
}

TEST(AIShotRhythm, AShotThatDidNotGoOffKeepsTheRun)
{
    RndGenMersenne rnd(5);
    AIShotRhythm rhythm;
    rhythm.BeginShot(0.4f, rnd);
    const float counter = rhythm.counter;
    rhythm.BeginShot(0.4f, rnd);
    EXPECT_EQ(rhythm.counter, counter);
}

// A file's "bot_accuracy" above 1 drew the run from a reversed range ([1.48, 1]) and left the counter
// below one shot; it is taken as 1, and values below 0 (script shots pass -1) and NaN as 0.
TEST(AIShotRhythm, AccuraciesOutsideZeroToOneAreTakenAsTheNearestBound)
{
    struct Case {
        float given;
        float taken;
    };
    const Case cases[] = {{1.5f, 1.0f}, {40.0f, 1.0f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        RndGenMersenne given_rnd(21), taken_rnd(21);
        AIShotRhythm given, taken;
        for (int shot = 0; shot < 30; ++shot) {
            ASSERT_EQ(given.BeginShot(c.given, given_rnd), taken.BeginShot(c.taken, taken_rnd)) << c.given;
            given.AfterShot(c.given, given_rnd);
            taken.AfterShot(c.taken, taken_rnd);
            ASSERT_EQ(given.counter, taken.counter) << c.given << " shot " << shot;
            ASSERT_EQ(given.last_accuracy, taken.last_accuracy) << c.given;
            if (given.counter != AIShotRhythm::kNotStarted) {
                ASSERT_GE(given.counter, 1.0f);
            }
        }
        // The run that follows at a lower accuracy is scaled from the clamped one.
        EXPECT_EQ(Fire(given, given_rnd, 0.5f, 20), Fire(taken, taken_rnd, 0.5f, 20)) << c.given;
    }
}

}  // namespace
