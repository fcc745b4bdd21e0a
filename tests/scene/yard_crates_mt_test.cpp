// game_exe on the demo yard with a fixed step of 1/30 s: every mesh of the level and of its prefab
// builds its chain, the two dynamic crates fall and come to rest standing on the ground, the level
// script pushes the low crate once both rest, and it slides and rests again; the figure plays its
// clip and never leaves the advance list. Read from the engine log, in its order.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

struct MeshEvent {
    std::string mesh;
    std::string what;  // "at rest" or "pushed"
    float x, y, z;
};

// The rests and pushes the log reports, in order.
std::vector<MeshEvent> RestsAndPushes(const std::string& log)
{
    static const std::regex line(R"(Mesh '(\w+)': (at rest|pushed) at \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\))");
    std::vector<MeshEvent> events;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        events.push_back({m[1], m[2], std::stof(m[3]), std::stof(m[4]), std::stof(m[5])});
    }
    return events;
}

TEST(YardCrates, TheCratesFallRestArePushedAndRestAgainOnTheGround)
{
    // The load takes some of the frames; sleeping takes 2 s of physics (120 frames) per rest.
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& log = run.log;
    for (const char* mesh : {"ground", "crate_high", "crate_low", "crate_fixed", "orb", "figure", "pair_left",
                             "pair_right", "room_a", "room_b", "room_a_crate", "room_b_crate"})
        EXPECT_NE(log.find("Mesh '" + std::string(mesh) + "': chain built from"), std::string::npos) << mesh << "\n" << log;
    EXPECT_NE(log.find("Mesh 'figure': plays \"anim\\test\\wave.ani\""), std::string::npos) << log;
    EXPECT_NE(log.find("yard: crate_low pushed, Motion 2"), std::string::npos) << log;

    // The ground's top is y = 0 and a crate stands on its origin.
    std::vector<MeshEvent> high, low;
    for (const MeshEvent& event : RestsAndPushes(log)) {
        if (event.mesh == "ragdoll") continue;  // the falling figure's rest is the ragdoll test's
        EXPECT_TRUE(event.mesh == "crate_high" || event.mesh == "crate_low") << event.mesh << " only the dynamic meshes";
        (event.mesh == "crate_high" ? high : low).push_back(event);
    }
    ASSERT_EQ(high.size(), 1u) << log;
    EXPECT_EQ(high[0].what, "at rest");
    EXPECT_NEAR(high[0].y, 0.0f, 0.02f);
    EXPECT_NEAR(high[0].x, 2.0f, 0.05f) << "dropped straight";

    ASSERT_EQ(low.size(), 3u) << log;
    EXPECT_EQ(low[0].what, "at rest");
    EXPECT_NEAR(low[0].y, 0.0f, 0.02f);
    EXPECT_NEAR(low[0].x, -2.0f, 0.05f);
    EXPECT_EQ(low[1].what, "pushed");
    EXPECT_GT(log.find("Mesh 'crate_low': pushed"), log.find("Mesh 'crate_high': at rest"))
        << "pushed once both crates rest";
    EXPECT_EQ(low[2].what, "at rest") << "rests again";
    EXPECT_NEAR(low[2].y, 0.0f, 0.02f);
    EXPECT_GT(low[2].x, low[0].x + 0.5f) << "the push moved it along +x";
}

}  // namespace
