// The game core's hit seam (core/MaterialLinks.h) answers the current full world's camera, which
// hit particles and decals are shown for: without a world there is none; with one, its current
// camera's place, axes and field of view, so a hit in its view makes its decal and one behind it
// none.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/MaterialLinks.h"
#include "objects/HitSeam.h"
#include "scene/Camera.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "world/World.h"

namespace tvk::test {
namespace {

class HitLinks : public ::testing::Test {
protected:
    HitLinks() { InstallMaterialLinks(); }
    ~HitLinks() override { RemoveMaterialLinks(); }

    ObjectStatics statics;
};

TEST_F(HitLinks, TheSeamAnswersTheCurrentWorldsCamera)
{
    HitSeam* seam = HitSeam::Installed();
    ASSERT_NE(seam, nullptr);
    HitCamera seen;
    EXPECT_FALSE(seam->GetCurrentCamera(seen)) << "no world, no camera";

    auto world = std::make_unique<World>(true);
    auto* camera = new Camera();
    // Turned a quarter round the up axis: it looks along -x, its right is +z.
    MATRIX4 placement = MATRIX4::IdentityMatrix;
    placement.m[0][0] = 0.0f;
    placement.m[0][2] = 1.0f;
    placement.m[2][0] = -1.0f;
    placement.m[2][2] = 0.0f;
    placement.SetTranslation(VECTOR3(1.0f, 3.0f, -8.0f));
    camera->SetCurrentMatrix(placement);
    camera->SetFov(0.8f);
    world->AddObjectToWorld(camera, false);
    world->SetCurrentCamera(camera);

    ASSERT_TRUE(seam->GetCurrentCamera(seen));
    ExpectNear(seen.position, VECTOR3(1.0f, 3.0f, -8.0f));
    ExpectNear(seen.direction, VECTOR3(-1.0f, 0.0f, 0.0f));
    ExpectNear(seen.right, VECTOR3(0.0f, 0.0f, 1.0f));
    ExpectNear(seen.up, VECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(seen.fov, 0.8f);
    world.reset();
    EXPECT_FALSE(seam->GetCurrentCamera(seen)) << "the world's end takes its camera along";
}

}  // namespace
}  // namespace tvk::test
