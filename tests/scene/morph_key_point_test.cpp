// Morph key points binding the renderable that carries their reference mesh's morph targets: a
// weight that cannot be set and the retry after disabling, names no renderable carries, a track
// without an animable object, the shared search list under a search that starts another, and
// bindings kept from frame to frame until what they were found from changes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "materials/RenderableObject.h"
#include "scene/Track.h"
#include "scene/TrackKeyPoints.h"
#include "support/ChunkFileBuilder.h"
#include "support/MeshFixture.h"
#include "support/SceneFixture.h"

namespace tvk::test {
namespace {

// Opens the protected steps BaseKeyPoint drives.
class MorphProbe : public MorphKeyPoint {
public:
    using MorphKeyPoint::ProcessKeyPoint;
};

// Lists its renderables; `before` runs first, as an animable object that binds other key points
// while it lists its own would.
class ListedAnimable : public asAbstractAnimableObject {
public:
    void GetRenderableObjects(RenderableList& out) override
    {
        if (before) before();
        for (RenderableObject* object : objects) out.Add(object);
    }
    std::vector<RenderableObject*> objects;
    std::function<void()> before;
};

// A head whose "face" block carries five morph targets; the hat block carries none.
class MorphKeyPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MeshFileDescription file;
        file.meshes = {QuadMesh("hat", 1.0f), QuadMesh("face", 1.0f)};
        fixture.Write("models/head.msh", file);
        fixture.Write("models/head_face.qmt",
                      BuildChunkFile(MorphChunks(5, "face", {"a", "b", "c", "d", "smile"}, 4)).bytes);
        MeshFile* mesh = fixture.Load("models/head.msh");
        ASSERT_TRUE(mesh);
        geometry = mesh->GetGeometrySet();
        geometry->AddReference();
        head.SetGeometrySet(geometry);
        head.InitializeMatrixArrays(2, 0);
        ASSERT_EQ(head.GetRenderBlockIndexByMorphTargets("face"), kFace);
        head_owner.objects = {&bare, &head};
        head_track.SetAnimableObject(&head_owner);
    }
    void TearDown() override
    {
        head.ResetRenderBlocks();
        head.SetGeometrySet(nullptr);
        if (geometry) geometry->Release();
    }
    // The weight the head's face block holds for the morph target, or -1 when it holds none.
    float FaceWeight(int32_t target)
    {
        const MORPH_TARGETS_STRUCT* state = head.GetMorphTargetsStruct(kFace);
        if (!state) return -1.0f;
        for (int i = 0; i < 4; ++i)
            if (state->keys[i] == target) return state->weights[i];
        return -1.0f;
    }
    MorphProbe* Bind(Track& track, const char* mesh, const char* target)
    {
        auto* key = new MorphProbe();
        track.AddKeyPoint(key);
        key->SetMorphTarget(target);
        key->SetReferenceMesh(mesh);
        return key;
    }

    static constexpr int32_t kFace = 1;
    static constexpr int32_t kSmile = 4;
    MeshFixture fixture;
    GeometrySet* geometry = nullptr;
    RenderableObject bare;  // no blocks at all
    RenderableObject head;
    // An animable object listing the bare renderable, then the head.
    ListedAnimable head_owner;
    Track head_track;
};

TEST_F(MorphKeyPointTest, AFailedWeightKeepsTheKeyPointSilentUntilDisabled)
{
    MorphProbe* key = Bind(head_track, "face", "smile");
    ASSERT_TRUE(key->MorphTargetExists()) << "the second renderable carries the face";
    EXPECT_EQ(key->GetMorphTarget(), kSmile);
    EXPECT_NE(key->GetMorphTargets(), nullptr);

    for (int32_t other = 0; other < 4; ++other) ASSERT_TRUE(head.SetMorphTarget(kFace, other, 0.1f));
    key->ProcessKeyPoint(0.5f);  // a fifth target: refused
    EXPECT_EQ(FaceWeight(kSmile), -1.0f);
    head.RemoveMorphTarget(kFace, 3);
    key->ProcessKeyPoint(0.6f);
    EXPECT_EQ(FaceWeight(kSmile), -1.0f) << "a failed key point does not try again";

    key->DisableKeyPoint();
    EXPECT_TRUE(key->MorphTargetExists()) << "disabling keeps the renderable bound";
    key->ProcessKeyPoint(0.7f);
    EXPECT_FLOAT_EQ(FaceWeight(kSmile), 0.7f) << "after disabling the next weight is tried again";
    key->DisableKeyPoint();
    EXPECT_EQ(FaceWeight(kSmile), -1.0f) << "disabling removes the weight it set";
}

TEST_F(MorphKeyPointTest, AMeshNoRenderableCarriesBindsNothing)
{
    MorphProbe* key = Bind(head_track, "face", "smile");
    ASSERT_TRUE(key->MorphTargetExists());
    key->SetReferenceMesh("beard");
    EXPECT_FALSE(key->MorphTargetExists());
    EXPECT_EQ(key->GetMorphTargets(), nullptr);
    key->SetReferenceMesh("face");
    key->SetMorphTarget("wink");
    EXPECT_FALSE(key->MorphTargetExists()) << "a target the face does not carry";
    EXPECT_NE(key->GetMorphTargets(), nullptr) << "the targets are found by the mesh alone";
}

TEST_F(MorphKeyPointTest, OnATrackWithoutAnAnimableObjectNothingIsBoundOrTouched)
{
    Track track;
    MorphProbe* key = Bind(track, "face", "smile");
    EXPECT_FALSE(key->MorphTargetExists());
    EXPECT_EQ(key->GetMorphTargets(), nullptr);
    key->ProcessKeyPoint(1.0f);
    key->DisableKeyPoint();
    EXPECT_EQ(FaceWeight(kSmile), -1.0f);
    EXPECT_EQ(head.GetMorphTargetsStruct(kFace)->keys[0], -1);
}

TEST_F(MorphKeyPointTest, ASearchStartedWhileAnotherListsItsRenderablesKeepsTheListsApart)
{
    // The other track's animable object holds the head; this one only a renderable without blocks,
    // and binds the other track's key point while it lists it.
    ListedAnimable theirs;
    theirs.objects = {&head};
    Track their_track;
    their_track.SetAnimableObject(&theirs);
    auto* their_key = new MorphProbe();
    their_track.AddKeyPoint(their_key);
    their_key->SetMorphTarget("smile");

    ListedAnimable ours;
    ours.objects = {&bare};
    ours.before = [their_key] { their_key->SetReferenceMesh("face"); };
    Track our_track;
    our_track.SetAnimableObject(&ours);
    MorphProbe* our_key = Bind(our_track, "face", "smile");

    EXPECT_TRUE(their_key->MorphTargetExists());
    EXPECT_FALSE(our_key->MorphTargetExists()) << "bound to a renderable of another track's object";
    MorphKeyPoint::DestroyAllTemporaryLists();
}

// A track told the same animable object every frame keeps its key points' bindings; each change
// below alters what the search would find, and a binding kept past it would be stale.
TEST_F(MorphKeyPointTest, AKeptBindingFollowsEveryChangeOfWhatItWasFoundFrom)
{
    MorphProbe* key = Bind(head_track, "face", "smile");
    ASSERT_TRUE(key->MorphTargetExists());

    head.SetGeometrySet(nullptr);  // the head loses its blocks
    head_track.SetAnimableObject(&head_owner);
    EXPECT_FALSE(key->MorphTargetExists()) << "bound to a renderable without the face";
    key->ProcessKeyPoint(0.5f);
    EXPECT_EQ(head.GetMorphTargetsStruct(kFace), nullptr);

    head.SetGeometrySet(geometry);
    head.InitializeMatrixArrays(2, 0);
    head_track.SetAnimableObject(&head_owner);
    ASSERT_TRUE(key->MorphTargetExists()) << "the face is back";
    key->ProcessKeyPoint(0.5f);
    EXPECT_FLOAT_EQ(FaceWeight(kSmile), 0.5f);

    // The face's block copied over the hat's: the first block carrying the face is now the first
    // one, and the weight goes there, even before the track is told its object again.
    key->DisableKeyPoint();
    head.ReplaceRenderBlock(0, kFace, geometry, -1, -1);
    ASSERT_EQ(head.GetRenderBlockIndexByMorphTargets("face"), 0);
    key->ProcessKeyPoint(0.25f);
    const MORPH_TARGETS_STRUCT* first = head.GetMorphTargetsStruct(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->keys[0], kSmile);
    EXPECT_FLOAT_EQ(first->weights[0], 0.25f);
    EXPECT_EQ(FaceWeight(kSmile), -1.0f) << "the block found at the binding is left alone";
}

TEST_F(MorphKeyPointTest, AKeyPointCopiedOverIsBoundToItsTrackAgain)
{
    MorphProbe* key = Bind(head_track, "face", "smile");
    ASSERT_TRUE(key->MorphTargetExists());
    // Another track's key point, on an object without the face: the copy takes its owner and its
    // (missing) target.
    ListedAnimable bare_owner;
    bare_owner.objects = {&bare};
    Track bare_track;
    bare_track.SetAnimableObject(&bare_owner);
    MorphProbe* other = Bind(bare_track, "face", "smile");
    ASSERT_FALSE(other->MorphTargetExists());
    *key = *other;
    EXPECT_EQ(key->GetOwner(), &bare_track);

    head_track.SetAnimableObject(&head_owner);
    EXPECT_EQ(key->GetOwner(), &head_track);
    EXPECT_TRUE(key->MorphTargetExists()) << "bound again to the track's own object";
    key->ProcessKeyPoint(0.5f);
    EXPECT_FLOAT_EQ(FaceWeight(kSmile), 0.5f);
}

TEST_F(MorphKeyPointTest, ABindingUnchangedIsNotSearchedForAgain)
{
    int listings = 0;
    head_owner.before = [&listings] { ++listings; };
    Bind(head_track, "face", "smile");
    head_track.SetAnimableObject(&head_owner);  // the new key point's owner was a change
    const int bound = listings;
    for (int frame = 0; frame < 3; ++frame) head_track.SetAnimableObject(&head_owner);
    EXPECT_EQ(listings, bound);
    head.HideRenderBlock(0);
    head_track.SetAnimableObject(&head_owner);
    EXPECT_EQ(listings, bound + 1) << "a change of the head's blocks searches again";
}

TEST_F(MorphKeyPointTest, TheFullWorldsEndFreesTheSharedSearchList)
{
    auto scene = std::make_unique<SceneWorld>();
    Bind(head_track, "face", "smile");
    ASSERT_GT(MorphKeyPoint::GetScratchCapacity(), 0);
    scene.reset();
    EXPECT_EQ(MorphKeyPoint::GetScratchCapacity(), 0);
}

}  // namespace
}  // namespace tvk::test
