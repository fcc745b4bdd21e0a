// game_exe on the demo yard: the level's default property sets are made at its initialisation and
// every demo material its configuration script preloads is built with its property set and its
// textures, none standing in for a missing one.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardMaterials, TheYardLoadsEveryDemoMaterial)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    const auto at = [&](const std::string& line) {
        const size_t position = output.find(line);
        EXPECT_NE(position, std::string::npos) << line << "\n" << output;
        return position;
    };
    const size_t defaults = at("materials: the default property sets \"default\" and \"no_decal\" are made");
    EXPECT_LT(at("load map: progress 0.70"), defaults);
    EXPECT_LT(defaults, at("load map: progress 1.00"));
    struct Expected {
        const char* name;
        const char* set;
    };
    for (const Expected& m : {Expected{"ground", "dirt"}, Expected{"crate", "wood"}, Expected{"orb", "default"},
                              Expected{"figure", "default"}, Expected{"fence", "default"}}) {
        const std::string file = std::string("\"materials\\demo\\") + m.name + ".mtl\"";
        const size_t requested = at("materials: loader requested " + file + "\n");
        const size_t built = at("material: " + file + " built on ");
        const size_t finalised = at("material: " + file + " finalised on ");
        EXPECT_LT(requested, built);
        EXPECT_LT(built, finalised);
        at("material: " + file + " finalised on a loading task, property set \"" + m.set + "\"");
    }
    EXPECT_EQ(output.find("not found"), std::string::npos) << output;
    EXPECT_EQ(output.find("cannot be loaded"), std::string::npos) << output;
    EXPECT_EQ(output.find("cannot be made from its file"), std::string::npos) << output;
    EXPECT_EQ(output.find("could not be read"), std::string::npos) << output;
    at(tvk::test::kSharedYardRunEnded);
}

}  // namespace
