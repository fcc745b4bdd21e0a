// game_exe on the demo yard with a fixed step: the fire pit's definitions load with the level, its
// emitter plays from the start, the level's script lights a second smoke, and the particles live.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardFire, TheFirePitBurnsWithSmokeAndSparks)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    const size_t first_frame = output.find("world: first frame of");
    ASSERT_NE(first_frame, std::string::npos) << output;
    for (const char* loaded : {"particles: loaded \"particles\\demo\\fire_pit\"", "particles: loaded \"particles\\demo\\fire\"",
                               "particles: loaded \"particles\\demo\\smoke\"", "particles: loaded \"particles\\demo\\sparks\"",
                               "particles: loaded \"particles\\demo\\smoke_source\"",
                               "emitter \"fire_pit\": zone 1 plays \"particles\\demo\\fire_pit\""}) {
        const size_t at = output.find(loaded);
        EXPECT_NE(at, std::string::npos) << loaded << "\n" << output;
        EXPECT_LT(at, first_frame) << loaded << ": during the level's load";
    }
    // Two seconds in, the fire pit's zone and the script's smoke both hold live particles.
    const size_t grown = output.find("particles: ", output.find("after 0.0 s"));
    ASSERT_NE(grown, std::string::npos) << output;
    int units = 0;
    int zones = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + grown, "particles: %d render units live in %d zones after 2.0 s", &units, &zones), 2)
        << output.substr(grown, 80);
    EXPECT_GE(units, 30) << "flames, smoke and sparks";
    // The fire pit's zone, the script's smoke, and the emitters of the rifle the player carries
    // (its muzzle flash in first and third person and what they spawn), idle until it fires.
    EXPECT_EQ(zones, 6);
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
    // The fire's light is made once the emitter is initialised, after every record of the level
    // has its id: it never takes the id of a record read later.
    EXPECT_EQ(output.find("Object with same ID already exists"), std::string::npos) << output;
}

}  // namespace
