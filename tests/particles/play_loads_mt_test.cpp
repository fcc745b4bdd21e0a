// game_exe on a small level of its own over the demo data, with a fixed step: the demo fire pit
// burns while the level's script, once play has begun, asks for a material whose property set
// names a damaged particle file and a good one. Both are read on the loader's I/O task during
// play; the fire burns on and the run ends in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/DemoDataOverlay.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

std::filesystem::path LevelSource(const std::string& name) { return tvk::test::SourceDir() / "tests/particles/play_loads" / name; }

TEST(PlayLoadsLevel, AMaterialAskedForDuringPlayNamingADamagedParticleFileLeavesTheFireBurning)
{
    tvk::test::DemoDataOverlay root;
    tvk::test::TempDir user;
    std::string output;
    const std::filesystem::path level = user.path() / "play_loads.qew";
    ASSERT_EQ(tvk::test::RunBuiltTool("tvk-mkqew", {LevelSource("play_loads.lvl").string(), level.string()}, &output), 0)
        << output;
    root.copy("maps/play/play_loads.qew", level);
    root.copy("maps/play/scripts/play_loads.luo", LevelSource("play_loads.lua"));
    root.copy("materials/play/sparky.mtl", LevelSource("sparky.mtl"));
    root.copy("propsets/sparky.def", LevelSource("sparky.def"));
    // The demo's sparks cut short: the chunk file no longer holds what its header says.
    std::vector<uint8_t> cut = tvk::test::ReadWholeFile(root.path() / "particles/demo/sparks.ptd");
    ASSERT_GT(cut.size(), 64u);
    cut.resize(cut.size() / 2);
    root.write("particles/play/damaged_sparks.ptd", cut);

    // How many frames the load and the reads during play take depends on the machine: the run ends
    // once the damaged file was refused, the good one read and the fire reported two seconds in
    // (3000 frames at most), and it must end cleanly.
    const std::vector<std::string> awaited = {"particles: \"particles\\play\\damaged_sparks\" is damaged and not loaded",
                                              "particles: loaded \"particles\\demo\\smoke_source\"",
                                              " render units live in 1 zones after 2.0 s"};
    ASSERT_EQ(tvk::test::RunGameUntilLogged(root.path(), "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=3000",
                                            "'maps\\play\\play_loads.qew' " + tvk::test::SmallGameWindowSwitches(), user.path(),
                                            awaited, &output),
              0)
        << tvk::test::LastLines(output, 60);
    const auto at = [&](const std::string& line) {
        const size_t position = output.find(line);
        EXPECT_NE(position, std::string::npos) << line << "\n" << tvk::test::LastLines(output, 60);
        return position;
    };
    const size_t first_frame = at("world: first frame of \"maps\\play\\play_loads.qew\"");
    const size_t asked = at("materials: loader requested \"materials\\play\\sparky.mtl\"");
    EXPECT_LT(at("particles: loaded \"particles\\demo\\fire_pit\""), first_frame);
    EXPECT_LT(first_frame, asked);
    EXPECT_LT(asked, at(awaited[0]));
    EXPECT_LT(asked, at(awaited[1]));
    // Two seconds into play the fire has grown, and the run ends in order.
    int units = 0;
    const size_t grown = at(awaited[2]);
    const size_t report = output.rfind("particles: ", grown);
    ASSERT_NE(report, std::string::npos);
    ASSERT_EQ(std::sscanf(output.c_str() + report, "particles: %d render units", &units), 1);
    EXPECT_GE(units, 30) << "flames, smoke and sparks";
    at("frame loop: ended after ");
    at("shutdown: system clock");
}

}  // namespace
