// game_exe on the demo yard: every mesh its configuration script preloads is built by the resource
// loader (on its I/O task, or on the loading task that completes the level's group) and finalised
// with its blocks, bones, bodies and level-of-detail chain; the run ends cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/TestSupport.h"
#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardMeshes, TheYardLoadsEveryDemoMesh)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    const auto at = [&](const std::string& line) {
        const size_t position = output.find(line);
        EXPECT_NE(position, std::string::npos) << line << "\n" << output;
        return position;
    };
    struct Expected {
        const char* name;
        const char* account;
    };
    for (const Expected& m : {Expected{"ground", "1 blocks, 0 bones, 0 dummies, 1 bodies, levels full, full, full, full"},
                              Expected{"crate", "1 blocks, 0 bones, 0 dummies, 1 bodies, levels full, full, lod2, lod2"},
                              Expected{"orb", "2 blocks, 0 bones, 0 dummies, 1 bodies, levels full, full, full, full"},
                              Expected{"figure", "1 blocks, 5 bones, 1 dummies, 5 bodies, levels full, full, full, full"}}) {
        const std::string file = std::string("\"models\\demo\\") + m.name + ".msh\"";
        const size_t requested = at(std::string("meshes: loader requested \"Models\\demo\\") + m.name + ".msh\"\n");
        const size_t built = at("mesh: " + file + " built on ");
        const size_t finalised = at("mesh: " + file + " finalised on ");
        EXPECT_LT(requested, built);
        EXPECT_LT(built, finalised);
        EXPECT_EQ(output.find(std::string(m.account), finalised), output.find('\n', finalised) - std::strlen(m.account))
            << m.name << "\n" << output;
    }
    EXPECT_EQ(output.find("Load Mesh failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("Incorrect mesh"), std::string::npos) << output;
    EXPECT_EQ(output.find("not found"), std::string::npos) << output;
    at(tvk::test::kSharedYardRunEnded);
}

}  // namespace
