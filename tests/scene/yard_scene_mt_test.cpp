// game_exe on the demo yard with a fixed step: the yard's lights, fog, volume and camera exist and
// are assigned once the level is loaded, its script makes the level's camera current on the first
// advance, and every frame from then on hands that camera, the sun and the fog to the renderer
// with the volume's blend.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(YardScene, TheLevelsLightsFogVolumeAndCameraReachTheRenderer)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    // The loading task builds the clipper (which assigns the lights) before it lists the scene.
    const size_t assigned = output.find("WorldClipper: 3 cells, 1 portal, ");
    const size_t first_frame = output.find("world: first frame of");
    ASSERT_NE(assigned, std::string::npos) << output;
    ASSERT_NE(first_frame, std::string::npos) << output;
    for (const char* created : {"scene: AmbientLight \"yard_ambient\" active, global",
                                "scene: DirectionalLight \"sun\" active, dynamic", "scene: PointLight \"gate_lamp\" active",
                                "scene: SpotLight \"crate_spot\" active", "scene: Corona \"gate_lamp_glow\"",
                                "scene: Fog \"yard_fog\"", "scene: RenderParam \"crate_grade\"",
                                "scene: Camera \"yard_camera\""}) {
        const size_t at = output.find(created);
        EXPECT_NE(at, std::string::npos) << created << "\n" << output;
        EXPECT_GT(at, assigned) << created;
        EXPECT_LT(at, first_frame) << created;
    }
    // Lights gather what they reach from cells: once the first advance has rebuilt the clipper
    // with the meshes' chains, every object of the level lies in a cell (the yard's cell holds the
    // yard).
    const size_t rebuilt = output.find("WorldClipper: 3 cells, 1 portal, ", first_frame);
    ASSERT_NE(rebuilt, std::string::npos) << output;
    int objects = 0, in_cells = -1;
    ASSERT_EQ(std::sscanf(output.c_str() + rebuilt, "WorldClipper: 3 cells, 1 portal, %d objects, %d in cells", &objects,
                          &in_cells),
              2)
        << output.substr(rebuilt, 80);
    EXPECT_GT(objects, 10);
    EXPECT_EQ(in_cells, objects);

    const size_t current = output.find("camera: \"yard_camera\" is current");
    ASSERT_NE(current, std::string::npos) << output;
    EXPECT_GT(current, first_frame) << "made current by the level script on the first advance";
    const std::string frame = "render: camera yard_camera, directional light sun, fog yard_fog, 1 volumes: ";
    EXPECT_EQ(output.find("render: camera yard_camera"), output.find(frame, current)) << output;
    // The volume softens the picture where the camera stands (weight 1 within its range).
    EXPECT_NE(output.find(frame + "depth of field 50 150 0, HDR 0.12 2 4 8 8, film 0, tint 0, soft 0.4, contrast 0.5"),
              std::string::npos)
        << output;
    // Every frame drawn once the camera is current hands the same scene over. How many frames the
    // load takes depends on the machine's load, so only a floor on the drawn ones.
    EXPECT_EQ(Count(output.substr(current), "render: camera "), Count(output, frame)) << output;
    EXPECT_GE(Count(output, frame), 10u) << output;
    EXPECT_NE(output.find(tvk::test::kSharedYardRunEnded), std::string::npos) << output;
}

}  // namespace
