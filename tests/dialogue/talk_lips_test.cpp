// The lips on a real head: a mesh whose "head" block carries the mouth shapes, moved by the talk's
// phoneme key points; the weight the talk reports is the one the head's block holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "dialogue/TalkSystem.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "scene/TrackKeyPoints.h"
#include "support/ChunkFileBuilder.h"
#include "support/MeshFixture.h"
#include "support/ObjectSeamFakes.h"
#include "support/TalkFixtures.h"

namespace tvk::test {
namespace {

class OneRenderable : public asAbstractAnimableObject {
public:
    void GetRenderableObjects(RenderableList& out) override { out.Add(object); }
    RenderableObject* object = nullptr;
};

// A mesh object whose animable object lists a renderable with a "face" block and a "head" block
// carrying two mouth shapes.
class SpeakingHead : public FakeGeometric {
public:
    SpeakingHead() { SetType(OT_MESH); }
    asAbstractAnimableObject* GetAnimableObject() override { return &animable; }
    OneRenderable animable;
};

class TalkLipsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MeshFileDescription file;
        file.meshes = {QuadMesh("face", 1.0f), QuadMesh("head", 0.2f)};
        fixture.Write("models/bust.msh", file);
        fixture.Write("models/bust_head.qmt", BuildChunkFile(MorphChunks(2, "head", {"head01p", "head02p"}, 4)).bytes);
        MeshFile* mesh = fixture.Load("models/bust.msh");
        ASSERT_TRUE(mesh);
        geometry = mesh->GetGeometrySet();
        geometry->AddReference();
        renderable.SetGeometrySet(geometry);
        renderable.InitializeMatrixArrays(2, 0);
        ASSERT_EQ(renderable.GetRenderBlockIndexByMorphTargets("head"), kHead);
        speaker.animable.object = &renderable;
    }
    void TearDown() override
    {
        renderable.ResetRenderBlocks();
        renderable.SetGeometrySet(nullptr);
        if (geometry) geometry->Release();
        TalkSystem::ResetStatics();
    }
    // The weight the head block holds for the shape, or 0 when it holds none.
    float HeadWeight(int32_t shape)
    {
        const MORPH_TARGETS_STRUCT* state = renderable.GetMorphTargetsStruct(kHead);
        for (int i = 0; state && i < 4; ++i)
            if (state->keys[i] == shape) return state->weights[i];
        return 0.0f;
    }

    static constexpr int32_t kHead = 1;
    static constexpr int32_t kOpen = 1;  // "head02p"
    MeshFixture fixture;
    GeometrySet* geometry = nullptr;
    RenderableObject renderable;
    SpeakingHead speaker;
};

TEST_F(TalkLipsTest, TheLipWeightIsTheOneOnTheHeadWhileTheLipsMoveAndZeroAfter)
{
    TalkSystem talk;
    talk.SetOwner(&speaker);
    // An open mouth rising to 0.8 at 0.5 s and closing at 1 s.
    talk.GetPhonemeTrack(0).AddKeyPoint(TalkKey(0.0f, {{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 0.0f}}, "head02p"));
    talk.Start(true);

    float peak = 0.0f;
    for (int frame = 0; frame < 15; ++frame) {
        talk.AdvanceTime(1.0f / 30.0f);
        EXPECT_FLOAT_EQ(talk.GetLipWeightOnHead(), HeadWeight(kOpen)) << "frame " << frame;
        peak = std::max(peak, talk.GetLipWeightOnHead());
    }
    EXPECT_GT(peak, 0.7f);
    for (int frame = 0; frame < 30; ++frame) talk.AdvanceTime(1.0f / 30.0f);
    EXPECT_EQ(talk.GetLipWeightOnHead(), 0.0f) << "past the track's end";
    EXPECT_EQ(HeadWeight(kOpen), 0.0f);
}

TEST_F(TalkLipsTest, LipsThatFindNoHeadWeighNothing)
{
    TalkSystem talk;
    talk.SetOwner(&speaker);
    talk.GetPhonemeTrack(0).AddKeyPoint(TalkKey(0.0f, {{0.0f, 0.8f}, {1.0f, 0.8f}}, "head09p"));  // not on this head
    talk.Start(true);
    for (int frame = 0; frame < 10; ++frame) talk.AdvanceTime(1.0f / 30.0f);
    EXPECT_GT(talk.GetPhonemeTrack(0).GetLastKeyPointWeight(), 0.7f) << "the track runs";
    EXPECT_EQ(talk.GetLipWeightOnHead(), 0.0f);
}

}  // namespace
}  // namespace tvk::test
