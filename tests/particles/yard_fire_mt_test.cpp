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
    int live_zones = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + grown,
                          "particles: %d render units live in %d zones after 2.0 s, %d of the zones holding particles",
                          &units, &zones, &live_zones),
              3)
        << output.substr(grown, 100);
    EXPECT_GE(units, 30) << "flames, smoke and sparks";
    // The fire pit's zone and the script's smoke hold the particles; every other zone is an idle
    // emitter's (the weapons' muzzle flashes, the pooled bullets' tracers), whose number follows
    // what the level's people and pick-ups carry.
    EXPECT_EQ(live_zones, 2);
    EXPECT_GE(zones, live_zones);
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
    // The fire's light is made once the emitter is initialised, after every record of the level
    // has its id: it never takes the id of a record read later.
    EXPECT_EQ(output.find("Object with same ID already exists"), std::string::npos) << output;
}

}  // namespace
