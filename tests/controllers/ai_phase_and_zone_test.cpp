// Phase synchronisation of the AI's movement clips and the body zone of a hit bone.
#include <gtest/gtest.h>

#include <cmath>

#include "controllers/AIHitZone.h"
#include "controllers/AIPhaseSync.h"
#include "foundation/CRC32.h"

namespace {

TEST(AIPhaseSync, TheNewClipStartsAtTheSameFractionOfAPhase)
{
    struct Case {
        float time, length;
        int32_t count;
        float new_length;
        int32_t new_count;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 3.0f, 3, 2.0f, 2, 0.5f},    // half of the first of three 1 s phases, half of a 1 s phase
        {2.25f, 3.0f, 3, 1.2f, 3, 0.1f},   // a quarter into the third phase
        {0.5f, 3.0f, 0, 2.0f, 2, 0.5f},    // a count of 0 stands for 3
        {1.0f, 2.0f, 2, 4.0f, 4, 0.0f},    // at a phase boundary
        {0.3f, 0.0f, 3, 2.0f, 2, 0.0f},    // an empty clip has no fraction
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ai_phase::SynchronizedTime(c.time, c.length, c.count, c.new_length, c.new_count), c.expected, 1e-5f)
            << c.time << " " << c.length << " " << c.count;
}

// A description may give the new clip's phase count as 0, which divided the time by 0; it stands
// for 3 phases, as it does for the clip that plays.
TEST(AIPhaseSync, ANewClipOfPhaseCountZeroCountsThreePhases)
{
    for (int32_t count : {0, -2}) {
        const float time = ai_phase::SynchronizedTime(0.5f, 3.0f, 3, 1.5f, count);
        ASSERT_TRUE(std::isfinite(time)) << count;
        EXPECT_FLOAT_EQ(time, ai_phase::SynchronizedTime(0.5f, 3.0f, 3, 1.5f, 3));
        EXPECT_FLOAT_EQ(time, 0.25f);
    }
    EXPECT_EQ(ai_phase::EffectiveCount(0), 3);
    EXPECT_EQ(ai_phase::EffectiveCount(5), 5);
}

TEST(AIHitZone, BonesGiveTheirZoneAndOtherBonesTheSideOfTheHit)
{
    struct Case {
        const char* bone;
        float side;
        ai_hit::Zone zone;
    };
    using ai_hit::Zone;
    const Case cases[] = {
        {"Bip01 Pelvis", 1.0f, Zone::Legs},           {"Bip01 R Foot", -1.0f, Zone::Legs},
        {"Bip01 L Calf", 0.0f, Zone::Legs},           {"Bip01 L Clavicle", -1.0f, Zone::LeftArm},
        {"Bip01 L Hand", 0.0f, Zone::LeftArm},        {"Bip01 R UpperArm", 1.0f, Zone::RightArm},
        {"Bip01 R Forearm", 1.0f, Zone::RightArm},    {"Bip01 Spine1", 0.2f, Zone::LeftArm},
        {"Bip01 Spine1", -0.2f, Zone::RightArm},      {"Bip01 Spine1", 0.0f, Zone::RightArm},
        {"Bip01 Head", 0.01f, Zone::LeftArm},         {"bip01 pelvis", 1.0f, Zone::LeftArm},  // names match exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(ai_hit::ZoneOfBone(CalcStringCRC32(c.bone), c.side), c.zone) << c.bone << " " << c.side;
    EXPECT_STREQ(ai_hit::ZoneName(Zone::Legs), "legs");
    EXPECT_STREQ(ai_hit::ZoneName(Zone::LeftArm), "left_arm");
    EXPECT_STREQ(ai_hit::ZoneName(Zone::RightArm), "right_arm");
    EXPECT_EQ(int32_t(Zone::RightArm), 0);
    EXPECT_EQ(int32_t(Zone::LeftArm), 1);
    EXPECT_EQ(int32_t(Zone::Legs), 2);
}

}  // namespace
