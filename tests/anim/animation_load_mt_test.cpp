// Clips and descriptors loaded on the resource loader's I/O task while two mixers wait for them:
// the descriptor parses into its clone there and asks the animation manager for its clips (under
// the manager's lock), the clips load there too, and every finalize step (the descriptor's
// observers and counts included) runs on the main thread. Both mixers become ready, also when one
// of the clips cannot be read.
#include <gtest/gtest.h>

#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/MTL.h"
#include "support/AnimFixture.h"
#include "support/LogCapture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

ClipDescription Sway(float degrees)
{
    ClipDescription clip;
    clip.frame_count = 31;
    clip.nodes = {KeyedNode("spine", {0, 15, 30}, {VECTOR3(0, 0.3f, 0), VECTOR3(0, 0.3f, 0), VECTOR3(0, 0.3f, 0)},
                            {QUAT(0, 0, 0, 1), Turn(VECTOR3(0, 0, 1), degrees), QUAT(0, 0, 0, 1)})};
    return clip;
}

TEST(AnimationLoad, TwoMixersWaitForAClipAndDescriptorLoadOnTheIOTaskAndBothGetReady)
{
    MTL::SetMainThread();
    AnimFixture fixture;
    LogCapture log;
    World world(true);
    for (int i = 0; i < 12; ++i) fixture.WriteClip("anims/sway" + std::to_string(i) + ".ani", Sway(float(i)));
    fixture.WriteText("anims/broken.ani", "no chunk file at all");
    std::string def = "#animation\n{\nfile = anims/broken.ani\ncategories = broken\n";
    for (int i = 0; i < 12; ++i) def += "file = anims/sway" + std::to_string(i) + ".ani\ncategories = sway|idle, n" + std::to_string(i) + "\n";
    def += "}\n";
    fixture.WriteText("anims/crowd.def", def);
    MeshContainer* figure = fixture.Figure();

    SPtrReference<asAnimationDescriptor> descriptor = fixture.managers.descriptors->create("anims/crowd.def");
    descriptor->LoadAllAnimationsAsync(0);
    asAnimationMixer first, second;
    for (asAnimationMixer* mixer : {&first, &second}) {
        mixer->SetMeshContainer(figure);
        mixer->SetAnimationDescriptor(descriptor);
        EXPECT_TRUE(mixer->isLoading());
    }
    // The main thread keeps asking the manager while the I/O task enters clips into it.
    ASSERT_TRUE(fixture.meshes.materials.harness.frameUntil([&] {
        fixture.managers.clips->get("anims/sway5.ani", true);
        return first.state() == ResourceOwner::State::Loaded && second.state() == ResourceOwner::State::Loaded;
    }));
    EXPECT_EQ(descriptor->state(), ResourceOwner::State::Loaded);
    ASSERT_EQ(descriptor->GetAnimationCount(), 25);
    EXPECT_TRUE(descriptor->GetAnimationDescription(0)->clip->isError());
    EXPECT_EQ(descriptor->GetAwaitedClipCount(), 0);
    EXPECT_TRUE(log.contains("animation descriptor: \"anims\\crowd.def\" built on the loader's I/O task, 25 entries"));
    EXPECT_TRUE(log.contains("animation descriptor: \"anims\\crowd.def\" finalised on the main thread"));
    EXPECT_TRUE(log.contains("animation: \"anims\\sway3.ani\" built on the loader's I/O task"));
    EXPECT_TRUE(log.contains("animation: \"anims\\sway3.ani\" finalised on the main thread, 1 nodes, 0 events"));

    // Both play, the broken entry as the rest pose.
    EXPECT_TRUE(first.PlayAnimationV(asAnimationMixer::AM_MASTER, 2, "idle", "n4"));
    EXPECT_TRUE(second.PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "broken"));
    first.AdvanceTime(0.5f);
    second.AdvanceTime(0.5f);
    VECTOR3 spine;
    ASSERT_TRUE(second.GetAnimableObject()->GetAffineParts(NodeId("spine"), &spine, nullptr));
    EXPECT_NEAR(spine.y, 1.2f, 1e-5f);
    EXPECT_NEAR(first.GetAnimableObject()->GetAnimation(0)->GetTimePos(), 0.5f, 1e-6f);
}

}  // namespace
}  // namespace tvk::test
