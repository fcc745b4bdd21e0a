// The demo yard (as the build writes it) loaded into a world with the scene's links: a checkpoint
// brings back the level's current camera and the state of each of its four lights. (The yard's
// people and their checkpoint: tests/game/yard_actors_checkpoint_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>

#include "actors/Actor.h"
#include "files/FileObject.h"
#include "objects/ObjectFactory.h"
#include "platform/PathResolver.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "support/CheckpointFixture.h"
#include "support/FileRoots.h"
#include "support/SceneFixture.h"
#include "support/ToolRunner.h"

namespace fs = std::filesystem;

namespace tvk::test {
namespace {

TEST(YardCheckpoint, TheCurrentCameraAndEveryLightComeBack)
{
    FileRoots roots;
    fs::create_directories(roots.data().path() / "maps" / "demo");
    fs::copy_file(BinaryDir() / "demo_data" / "maps" / "demo" / "yard.qew", roots.data().path() / "maps" / "demo" / "yard.qew");
    // Has to stand between the copy and the load, so that finding the new file does not rest on
    // paths resolved earlier.
    platform::PathResolver::Invalidate();
    SceneWorld scene;
    ObjectFactory::getInstance().registerObjects();
    ASSERT_TRUE(scene.LoadLevel("maps\\demo\\yard.qew"));
    auto* camera = SceneObject<Camera>("yard_camera");
    auto* ambient = SceneObject<AmbientLight>("yard_ambient");
    auto* sun = SceneObject<DirectionalLight>("sun");
    auto* lamp = SceneObject<PointLight>("gate_lamp");
    auto* spot = SceneObject<SpotLight>("crate_spot");
    // The pointers are dereferenced from here on, so a missing object ends the test at this point.
    ASSERT_TRUE(camera && ambient && sun && lamp && spot);
    // This is pi / 3, a field of view of 60 degrees held in radians.
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.0471976f);
    EXPECT_TRUE(ambient->IsGlobalLight());
    EXPECT_TRUE(sun->IsCastShadows());
    auto* player = SceneObject<Actor>("player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(scene.world.GetCurrentCamera(), player->GetCamera())
        << "the player takes the current camera as it initialises, until the script's first advance";

    // Replaces the player's camera as the current one, so the checkpoint records a choice that
    // differs from the state after loading.
    camera->Activate();
    ambient->SetIntensity(0.1f);
    sun->SetActive(false);
    lamp->SetRange(5.0f);
    spot->SetAngle(20.0f);
    const std::vector<uint8_t> image = SaveCheckpoint(scene.world);
    ASSERT_FALSE(image.empty());

    // Everything saved is now changed to something else, for example the lamp's range from 5 to 9.
    // A load that skipped one of these would leave the later value and fail its check.
    scene.world.SetCurrentCamera(scene.world.GetFlyCamera());
    ambient->SetIntensity(0.9f);
    sun->SetActive(true);
    lamp->SetRange(9.0f);
    spot->SetAngle(70.0f);
    ASSERT_TRUE(LoadCheckpoint(scene.world, image));
    // The checkpoint is loaded into the same world, and the pointers fetched before the save are
    // used again: the current camera must be the very same object, not an equal copy.
    EXPECT_EQ(scene.world.GetCurrentCamera(), camera);
    EXPECT_FLOAT_EQ(ambient->GetIntensity(), 0.1f);
    EXPECT_FALSE(sun->IsActive());
    EXPECT_FLOAT_EQ(lamp->GetRange(), 5.0f);
    EXPECT_FLOAT_EQ(spot->GetAngle(), 20.0f);
    // Game mode is set on the class, not on an object, so it would outlast this test.
    FileObject::SetGameMode(false);
}

}  // namespace
}  // namespace tvk::test
