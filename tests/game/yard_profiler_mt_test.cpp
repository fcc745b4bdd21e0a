// The profiler's frame report on the demo yard with its still camera, played in this process as
// game_exe plays it: each frame's report shows the objects the world drew in the frame before and
// the meshes that followed their simulated bodies in it (the two dropped crates and the falling
// figure while they move), counted afresh every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "GameDependent_Talvek.h"
#include "foundation/Profiler.h"
#include "scene/Mesh.h"
#include "support/DebugDrawRecorder.h"
#include "support/YardGame.h"
#include "world/World.h"

namespace {

// The meshes of the yard whose bodies are all dynamic.
constexpr int kYardSimulatedMeshes = 3;
// The first frames of play, while the crates and the figure fall.
constexpr int kReportedFrames = 12;

// The value the report printed beside `label` in the texts drawn; -1 when there is none.
int ReportedCount(const tvk::test::DebugDrawRecorder& drawn, const std::string& label)
{
    const auto& texts = drawn.texts;
    auto at = std::find_if(texts.begin(), texts.end(), [&](const auto& text) { return text.text == label; });
    // Each text is drawn three times (two shadows and the text); the value follows its label's.
    at = std::find_if(at, texts.end(), [&](const auto& text) { return text.text != label; });
    return at == texts.end() ? -1 : std::atoi(at->text.c_str());
}

TEST(YardProfiler, TheReportCountsTheLastFramesRenderObjectsAndSimulatedMeshes)
{
    GameDependent_Talvek rules;
    tvk::test::YardGame game{rules};
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntilInPlay());
    Profiler::SetDisplayedRow(0);
    int most_simulated = 0;
    {
        tvk::test::DebugDrawRecorder drawn;
        for (int frame = 0; frame < kReportedFrames; ++frame) {
            // What the frame before counted, which the next frame's report shows.
            const int render_objects = World::GetLastRenderableObjectsCount();
            const int simulated = Mesh::GetHavokActiveMeshesCount();
            drawn.Clear();
            game.RunFrame();
            EXPECT_GT(render_objects, 0) << frame << ": the yard is in view";
            EXPECT_EQ(ReportedCount(drawn, "RenderObjs:"), render_objects) << frame;
            EXPECT_EQ(ReportedCount(drawn, "ActHavokObjs:"), simulated) << frame;
            EXPECT_LE(simulated, kYardSimulatedMeshes) << frame << ": counted once a frame";
            most_simulated = std::max(most_simulated, simulated);
        }
    }
    Profiler::SetDisplayedRow(-1);
    EXPECT_GE(most_simulated, 1) << "the crates and the figure fall";
}

}  // namespace
