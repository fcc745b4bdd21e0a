// The demo figure stands while it waves: the skinning matrices that its "wave" clip gives (bind
// pose's inverse, then the posed bone) keep the skinned head above the body and the feet below
// it, as the rest pose does, while the raised arm goes above the shoulder.
#include <gtest/gtest.h>

#include "anim/MeshContainer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asKeyframedAnimableObject.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "support/AnimFixture.h"

namespace tvk::test {
namespace {

// Where the skinning of the bone `name` puts a point of the figure's rest pose.
VECTOR3 Skinned(asKeyframedAnimableObject& pose, MeshContainer& figure, const char* name, const VECTOR3& rest)
{
    RenderableObject* body = pose.GetRenderableObject();
    const int32_t bone = figure.GetIndex(name) - figure.GetMeshesCount();
    if (!body || bone < 0 || bone >= body->GetBoneCount()) return VECTOR3(1e6f, 1e6f, 1e6f);
    VECTOR3 out;
    mtTransform(body->GetBoneMatrix(bone), rest, out);
    return out;
}

TEST(FigureUpright, TheWaveClipSkinsTheHeadAboveTheBodyAndRaisesTheArm)
{
    AnimFixture fixture;
    MeshContainer* figure = fixture.DemoFigure();
    asKeyframedAnimableObject pose;
    pose.SetMeshContainer(figure);
    auto* instance = new asAnimationInstance(fixture.managers.clips->load("anim\\test\\wave.ani", 1, false), true);
    ASSERT_GT(instance->GetLength(), 0.9f) << "the demo's wave clip loads";
    pose.InsertNewAnimation(instance);

    // The rest pose's head, hips, a foot and the right hand (mesh space, y up).
    const VECTOR3 head(0.0f, 1.65f, 0.0f), hips(0.0f, 0.75f, 0.0f), foot(0.1f, 0.0f, 0.0f), hand(0.75f, 1.45f, 0.0f);
    pose.AdvanceTime(0.0f);
    const VECTOR3 skinnedHead = Skinned(pose, *figure, "head", head);
    const VECTOR3 skinnedHips = Skinned(pose, *figure, "root", hips);
    const VECTOR3 skinnedFoot = Skinned(pose, *figure, "root", foot);
    // Upright: each part stays where the rest pose has it, the head above the hips above the feet.
    for (const auto& [skinned, rest] : {std::pair{skinnedHead, head}, {skinnedHips, hips}, {skinnedFoot, foot}}) {
        EXPECT_NEAR(skinned.x, rest.x, 0.05f);
        EXPECT_NEAR(skinned.y, rest.y, 0.05f);
        EXPECT_NEAR(skinned.z, rest.z, 0.05f);
    }
    EXPECT_GT(skinnedHead.y, skinnedHips.y + 0.5f);
    EXPECT_GT(skinnedHips.y, skinnedFoot.y + 0.5f);

    // The right arm hangs below the shoulder at the start and is raised above it at half a second.
    const float shoulder = 1.45f;
    EXPECT_LT(Skinned(pose, *figure, "arm_r", hand).y, shoulder - 0.2f);
    pose.AdvanceTime(0.5f);
    EXPECT_GT(Skinned(pose, *figure, "arm_r", hand).y, shoulder + 0.2f);
    EXPECT_GT(Skinned(pose, *figure, "head", head).y, Skinned(pose, *figure, "root", hips).y + 0.5f);
}

}  // namespace
}  // namespace tvk::test
