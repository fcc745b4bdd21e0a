// Renderable objects: the block list (unedited identities, hiding and unhiding, extra matrix slots,
// removal, blocks of another skeleton), materials (replacement by object and by name key, names,
// resets), morph-target slots, level of detail, the Wii lighting types, the field of view and the
// light countdown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/RenderBlock.h"
#include "foundation/CRC32.h"
#include "materials/RenderableLinks.h"
#include "materials/RenderableObject.h"
#include "support/ChunkFileBuilder.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// A set of `count` quads side by side (block b at x = 3b), each with a material of its own name.
GeometrySet* Quads(int count, MaterialFixture* materials = nullptr)
{
    auto* set = new GeometrySet();
    for (int b = 0; b < count; ++b) {
        // The quads are 2 wide and 3 apart, so neighbours never overlap.
        const int32_t index = AddMeshBlock(*set, QuadMesh("q" + std::to_string(b), 1.0f, VECTOR3(3.0f * float(b), 0, 0)));
        if (materials) {
            // A file of its own for each block gives each a distinct material, so the material
            // tests can tell by pointer which one a block shows. Without a material fixture the
            // blocks get none from here.
            const std::string name = "materials/test/q" + std::to_string(b) + ".mtl";
            materials->write(name, "#Phong\n{\n}\n");
            set->SetMaterial(index, materials->materials->load(name.c_str(), 0));
        }
    }
    return set;
}

// The blocks drawn, as "<block>@<matrix>" ("+" marks an added or replaced block).
std::vector<std::string> Drawn(const RenderableObject& object)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < object.GetRenderBlockCount(); ++i)
        out.push_back((object.GetOriginalIndex(i) < 0 ? "+" : "") + std::to_string(object.GetRemappedBlockIndex(i)) + "@" +
                      std::to_string(object.GetMatrixIndex(i)));
    return out;
}

// Keeps one object and a plain pointer to its set. Tests that need the set call Make first; those
// that load a mesh file or only test settings use the empty object directly.
class RenderableObjectTest : public ::testing::Test {
protected:
    // The object draws a fresh set of five quads (the object holds the set's one reference).
    void Make(int count = 5, bool with_materials = false)
    {
        set = Quads(count, with_materials ? &fixture.materials : nullptr);
        object.SetGeometrySet(set);
        object.InitializeMatrixArrays(count, 0);
    }

    MeshFixture fixture;
    GeometrySet* set = nullptr;
    RenderableObject object;
};

TEST_F(RenderableObjectTest, AnUneditedObjectAnswersEveryBlockByItsOwnIndex)
{
    Make();
    ASSERT_EQ(object.GetRenderBlockCount(), 5);
    // A direct list has no records: each position answers with the same number as block, original
    // index and matrix index. The first accepted edit turns it into a list of records.
    EXPECT_FALSE(object.IsRemapped());
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(object.GetMatrixIndex(i), i);
        EXPECT_EQ(object.GetOriginalIndex(i), i);
        EXPECT_EQ(object.GetRemappedBlockIndex(i), i);
        EXPECT_EQ(object.GetGeometrySet(i), set);
        EXPECT_EQ(object.GetMetaIndex(i), -1);
        EXPECT_EQ(object.GetMetaData(i), nullptr);
        EXPECT_EQ(object.GetRenderBlock(i), set->GetRenderBlock(i));
    }
    object.SetMetaIndex(1, 7);
    EXPECT_EQ(object.GetMetaIndex(1), -1) << "a direct list has nowhere to keep meta data";
    EXPECT_EQ(object.GetMeta().index, -1);
}

TEST_F(RenderableObjectTest, HidingAndUnhidingABlockMovesItToTheEnd)
{
    Make();
    // The list is not shifted down: block 4 moves from the last position into position 3.
    // Positions are therefore not stable across a hide, but each record takes its matrix index
    // along.
    object.HideRenderBlock(3);
    EXPECT_EQ(Drawn(object), (std::vector<std::string>{"0@0", "1@1", "2@2", "4@4"})) << "the last record took its place";
    // Unhiding appends a new record instead of restoring the old one, so block 3 comes back last
    // with its own matrix 3 but with a negative original index, shown as "+".
    object.UnhideRenderBlock(3);
    EXPECT_EQ(Drawn(object), (std::vector<std::string>{"0@0", "1@1", "2@2", "4@4", "+3@3"}));
    object.UnhideRenderBlock(3);
    EXPECT_EQ(object.GetRenderBlockCount(), 5) << "a block shown already is not added twice";
    object.HideRenderBlock(9);
    EXPECT_EQ(object.GetRenderBlockCount(), 5) << "a block the list does not show";

    // A reset drops the records altogether, which brings back the original order and the direct
    // list.
    object.ResetRenderBlocks();
    EXPECT_FALSE(object.IsRemapped());
    EXPECT_EQ(Drawn(object), (std::vector<std::string>{"0@0", "1@1", "2@2", "3@3", "4@4"}));
}

TEST_F(RenderableObjectTest, InsertedBlocksTakeExtraMatrixSlotsThatAreReused)
{
    Make();
    GeometrySet* other = Quads(2);
    // The -1 asks for a matrix slot. The five original meshes use 0 to 4, so the two added blocks
    // get 5 and 6 and the mesh count grows to 7.
    EXPECT_EQ(object.InsertNewRenderBlock(0, other, -1), 5);
    EXPECT_EQ(object.InsertNewRenderBlock(1, other, -1), 6);
    ASSERT_EQ(object.GetMeshCount(), 7);
    ExpectNear(object.GetNoRemapMeshMatrix(5), MATRIX4::IdentityMatrix, 0.0f);
    ExpectNear(object.GetNoRemapMeshMatrix(6), MATRIX4::IdentityMatrix, 0.0f);
    EXPECT_EQ(object.GetGeometrySet(5), other);

    // The block is named by its source index and set, not by its position. Removing it frees slot
    // 5, and the next insertion takes that slot without growing the matrix array.
    object.RemoveRenderBlock(0, other);
    EXPECT_EQ(object.InsertNewRenderBlock(1, other, -1), 5) << "the freed slot";
    EXPECT_EQ(object.GetMeshCount(), 7);
    EXPECT_EQ(object.InsertNewRenderBlock(0, other, -1), 7) << "no slot is free: a new one";
    // Slot 2 already belongs to an original block, so the two blocks now share one matrix. The
    // return value is the matrix index, not the position in the list, which is why the next check
    // looks up the last position.
    EXPECT_EQ(object.InsertNewRenderBlock(0, other, 2), 2) << "a given matrix index is used as it is";
    EXPECT_EQ(object.GetMatrixIndex(object.GetRenderBlockCount() - 1), 2);
    // The reset comes before the release so that the list has no records of the other set left
    // when the test gives up its reference.
    object.ResetRenderBlocks();
    other->Release();
}

TEST_F(RenderableObjectTest, RemovingAPositionMovesTheLastRecordIntoIt)
{
    Make();
    // A null set means removal. Block 4 leaves the end of the list and fills position 1, just as
    // when a block is hidden.
    object.ReplaceRenderBlock(1, -1, nullptr, -1, -1);
    EXPECT_EQ(Drawn(object), (std::vector<std::string>{"0@0", "4@4", "2@2", "3@3"}));
    GeometrySet* other = Quads(1);
    // Takes block 0 of the other set into position 0. The -1 leaves matrix 0 in place, so the new
    // block is drawn where the old one was, and 9 is stored as the meta index, which a record can
    // hold.
    object.ReplaceRenderBlock(0, 0, other, -1, 9);
    EXPECT_EQ(object.GetGeometrySet(0), other);
    EXPECT_EQ(object.GetMatrixIndex(0), 0) << "a negative matrix index keeps the old one";
    EXPECT_EQ(object.GetMetaIndex(0), 9);
    // The other set has one block, so source block 5 is refused. The record from the previous
    // replacement has to come through whole, not half overwritten.
    object.ReplaceRenderBlock(0, 5, other, -1, -1);
    EXPECT_EQ(object.GetGeometrySet(0), other) << "a source block the set does not have changes nothing";
    EXPECT_EQ(object.GetRemappedBlockIndex(0), 0);
    object.ResetRenderBlocks();
    other->Release();
}

TEST_F(RenderableObjectTest, ABlockOfAnotherSkeletonNeverStandsInForOne)
{
    Make(2);
    GeometrySet* skinned = new GeometrySet();
    AddMeshBlock(*skinned, SkinnedQuad("s", 0), RBT_SKINNED);
    const uint32_t bones[] = {0, 1};
    // The bone map gives this block two bones, while the quads made above have none. That
    // difference is what makes the replacement fail.
    skinned->GetRenderBlock(0)->SetBoneMap(bones, 2);
    // The refusal leaves the list direct: a rejected replacement must not turn it into records as
    // a side effect.
    object.ReplaceRenderBlock(1, 0, skinned, -1, -1);
    EXPECT_FALSE(object.IsRemapped()) << "two bones against none";
    skinned->Release();
}

TEST_F(RenderableObjectTest, MaterialsAreReplacedByObjectByNameKeyAndAllAtOnce)
{
    Make(3, true);
    Material* q0 = object.GetRenderMaterial(0);
    Material* q1 = object.GetRenderMaterial(1);
    ASSERT_TRUE(q0 && q1);
    // The file was written with forward slashes, so the lookup has to match across both kinds of
    // slash as well as in any case.
    EXPECT_EQ(object.GetMaterialByName("MATERIALS\\TEST\\Q1.MTL").get(), q1) << "names match in any case";
    EXPECT_TRUE(object.GetMaterialByName("materials\\test\\none.mtl").isNull());

    object.SetMaterial(0, q1);
    EXPECT_EQ(object.GetRenderMaterial(0), q0) << "a direct list has no record to set";
    // Replacing by material object does work on a direct list: it creates the records first.
    // Blocks 0 and 1 then both show q1 until the reset gives block 0 the set's own material back.
    object.ReplaceMaterial(q0, SPtrReference<Material>(q1));
    EXPECT_TRUE(object.IsRemapped());
    EXPECT_EQ(object.GetRenderMaterial(0), q1);
    object.ResetAllMaterials();
    EXPECT_EQ(object.GetRenderMaterial(0), q0);

    // After this each of the three blocks shows q0, so block 2 is the one to look at after the
    // reset: its own material was neither q0 nor q1.
    object.ReplaceAllMaterials(SPtrReference<Material>(q0));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(object.GetRenderMaterial(i), q0);
    object.ResetAllMaterials();
    EXPECT_EQ(object.GetRenderMaterial(2), set->GetRenderMaterial(2));
}

TEST_F(RenderableObjectTest, AMaterialReplacedByNameKeyReachesTheBlocksOfThatMeshObject)
{
    MeshFileDescription file;
    // "body2" comes after "lamp" so that a replacement running on past the matching block would be
    // noticed.
    file.meshes = {QuadMesh("body", 1.0f), QuadMesh("lamp", 1.0f), QuadMesh("body2", 1.0f)};
    for (const MeshDescription& mesh : file.meshes) fixture.write("materials/test/" + mesh.name + ".mtl", "#Phong\n{\n}\n");
    fixture.Write("models/lamp.msh", file);
    MeshFile* mesh = fixture.Load("models/lamp.msh");
    ASSERT_TRUE(mesh);
    GeometrySet* geometry = mesh->GetGeometrySet();
    geometry->AddReference();
    object.SetGeometrySet(geometry);
    object.InitializeMatrixArrays(3, 0);
    // Passing true accepts a material that is still loading, so the test need not wait for the
    // loader. It only needs a material that differs from the lamp's.
    SPtrReference<Material> glass = object.GetMaterial(0, true);
    ASSERT_FALSE(glass.isNull());
    // The key is the CRC32 of the mesh name "lamp", not of a material name, and so it picks out
    // block 1.
    object.ReplaceMaterial(CalcStringCRC32("lamp"), glass);
    EXPECT_EQ(object.GetRenderMaterial(1), glass.get());
    EXPECT_NE(object.GetRenderMaterial(2), glass.get());
    object.ResetRenderBlocks();
    object.SetGeometrySet(nullptr);
    geometry->Release();
}

TEST_F(RenderableObjectTest, MorphSlotsHoldFourKeysPackedAtTheFront)
{
    Make(1);
    GeometrySet* other = Quads(1);
    // Position 0 stays an original block and position 1 is an added one. They differ in where
    // morph state lives: the original depends on the object's morph array, the added block gets a
    // state of its own on first use.
    object.InsertNewRenderBlock(0, other, -1);
    EXPECT_FALSE(object.SetMorphTarget(0, 3, 0.5f)) << "an original block without a morph array keeps nothing";
    const int32_t added = 1;
    EXPECT_EQ(object.GetMorphTargetsStruct(added), nullptr);
    // Keys 10 to 13 fill the four slots in order with weights 1.0 to 1.3, so key 12 sits in slot
    // 2.
    for (int32_t key = 10; key < 14; ++key) EXPECT_TRUE(object.SetMorphTarget(added, key, 0.1f * float(key)));
    EXPECT_FALSE(object.SetMorphTarget(added, 20, 1.0f)) << "a fifth distinct key";
    EXPECT_TRUE(object.SetMorphTarget(added, 12, 0.25f)) << "an existing key is updated in place";
    const MORPH_TARGETS_STRUCT* state = object.GetMorphTargetsStruct(added);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->keys[2], 12);
    EXPECT_FLOAT_EQ(state->weights[2], 0.25f);

    // Removing 13 empties the last slot; removing 10 then moves 11 and 12 to the front together
    // with their weights. Free slots hold the key -1.
    object.RemoveMorphTarget(added, 13);
    object.RemoveMorphTarget(added, 10);
    EXPECT_EQ(std::vector<int32_t>(state->keys, state->keys + 4), (std::vector<int32_t>{11, 12, -1, -1}))
        << "the later keys moved forward";
    EXPECT_FLOAT_EQ(state->weights[0], 1.1f);
    EXPECT_TRUE(object.HasActiveMorphTargets(nullptr, added) == false) << "the block's geometry has no targets";
    // Once the last key goes, the state itself is gone, so the pointer taken above must not be
    // read after these calls.
    object.RemoveMorphTarget(added, 11);
    object.RemoveMorphTarget(added, 12);
    EXPECT_EQ(object.GetMorphTargetsStruct(added), nullptr) << "an owned state left empty goes";
    object.ResetRenderBlocks();
    other->Release();
}

TEST_F(RenderableObjectTest, LoadedMorphTargetsGiveEveryBlockAStateAndFindTheirBlockByName)
{
    MeshFileDescription file;
    file.meshes = {QuadMesh("hat", 1.0f), QuadMesh("face", 1.0f)};
    fixture.Write("models/head.msh", file);
    // Only the mesh file is loaded by name below. The morph file is found through its own name,
    // the mesh file's name followed by "_face", and ends up on block 1.
    fixture.Write("models/head_face.qmt", BuildChunkFile(MorphChunks(2, "face", {"smile", "frown"}, 4)).bytes);
    MeshFile* mesh = fixture.Load("models/head.msh");
    ASSERT_TRUE(mesh);
    GeometrySet* geometry = mesh->GetGeometrySet();
    ASSERT_NE(geometry->GetMorphTargets(1), nullptr);
    geometry->AddReference();
    object.SetGeometrySet(geometry);
    object.InitializeMatrixArrays(2, 0);
    EXPECT_EQ(object.GetRenderBlockIndexByMorphTargets("face"), 1);
    EXPECT_EQ(object.GetRenderBlockIndexByMorphTargets("Face"), -1) << "names match case and all";
    EXPECT_EQ(object.GetRenderBlockIndexByMorphTargets(CalcStringCRC32("face")), 1);
    // The hat has no targets, yet it gets a state too, because the states are made for the whole
    // set. Having a state therefore does not mean that a block can morph; HasActiveMorphTargets
    // also looks at the geometry.
    ASSERT_NE(object.GetMorphTargetsStruct(0), nullptr) << "one state per block of a set with targets";
    EXPECT_TRUE(object.SetMorphTarget(1, 1, 0.5f));
    EXPECT_TRUE(object.HasActiveMorphTargets(geometry, 1));
    EXPECT_FALSE(object.HasActiveMorphTargets(geometry, 0)) << "the hat has no targets";

    // The original block's state stays shared with the array once the list is edited.
    object.HideRenderBlock(0);
    // Hiding the hat moved the face from position 1 to position 0, and the key set before the edit
    // is still found there.
    EXPECT_EQ(object.GetMorphTargetsStruct(0)->keys[0], 1);
    // With -1 in place of a position, the state at position 0 is cleared as well.
    object.ResetMorphTargets(-1);
    EXPECT_EQ(object.GetMorphTargetsStruct(0)->keys[0], -1);
    object.ResetRenderBlocks();
    object.SetGeometrySet(nullptr);
    geometry->Release();
}

TEST_F(RenderableObjectTest, TheFieldOfViewIsKeptInWholeDegrees)
{
    // One radian is about 57.3 degrees; the fraction is lost, and 57 degrees read back as about
    // 0.9948 radians. Callers cannot expect to get the exact value they set.
    object.SetFOV(1.0f);
    EXPECT_EQ(object.GetFOV(), 57.0f * RenderableObject::FOV_TO_RADIANS);
    EXPECT_NEAR(object.GetFOV(), 0.9948f, 0.0001f);
    object.SetFOV(0.0f);
    EXPECT_EQ(object.GetFOV(), 0.0f);
}

TEST_F(RenderableObjectTest, WiiLightingTypesReadBackAsSet)
{
    for (int32_t type = 0; type <= 4; ++type) {
        object.SetWiiLightingType(type);
        EXPECT_EQ(object.GetWiiLightingType(), type);
    }
    // 3 has more bits set than 1, so a setter that only added bits would still read back 3 here.
    object.SetWiiLightingType(3);
    object.SetWiiLightingType(1);
    EXPECT_EQ(object.GetWiiLightingType(), 1) << "setting a type clears the other bits";
    EXPECT_TRUE(object.KeepsStoredLights());
    object.SetWiiLightingType(2);
    EXPECT_FALSE(object.KeepsStoredLights());
    // These flags are stored eight bits higher than they are passed in: 0x04 reads back as 0x400.
    // This one is enough to keep stored lights although type 2 does not.
    object.SetPS2LightingFlags(0x04);
    EXPECT_EQ(object.GetPS2LightingFlags(), 0x400u);
    EXPECT_TRUE(object.KeepsStoredLights());
    // Setting all bits shows the mask: only 0x3000018 gets through, and type 2, set earlier, is
    // left alone.
    object.SetWiiLightingFlags(0xFFFFFFFFu);
    EXPECT_EQ(object.GetWiiLightingFlags(), 0x3000018u);
    EXPECT_EQ(object.GetWiiLightingType(), 2) << "the type bits are not among the flags";
    // Only the low three bits are kept, so 0xFF reads back as 7.
    object.SetLightingFlags(0xFF);
    EXPECT_EQ(object.GetLightingFlags(), 7u);
}

TEST_F(RenderableObjectTest, TheLevelOfDetailFollowsTheDistanceToTheRoot)
{
    Make(1);
    GeometrySet* coarse = Quads(1);
    coarse->SetIsLOD(true);
    set->SetLOD(0, set);
    set->SetLOD(1, coarse);
    set->SetLOD(2, coarse);
    set->SetLOD(3, coarse);
    MATRIX4 root = MATRIX4::IdentityMatrix;
    root.SetTranslation(VECTOR3(0.0f, 0.0f, 100.0f));
    object.SetRootMatrix(root, false);
    // 5 units at 0.05 levels a unit is 0.25, still level 0. From the origin it is 100 units, or 5,
    // which is past the highest level set here and still answers with the coarse set.
    EXPECT_EQ(object.GetGeometryLOD(VECTOR3(0.0f, 0.0f, 95.0f)), set);
    EXPECT_EQ(object.GetGeometryLOD(VECTOR3(0.0f)), coarse) << "100 units at 0.05 levels a unit";
    // The fixture's object and its set outlive this test body, so the set must drop its pointers
    // before the coarse set is deleted.
    set->SetLOD(1, nullptr);
    set->SetLOD(2, nullptr);
    set->SetLOD(3, nullptr);
    delete coarse;
}

// Records the closest-light queries renderable objects ask for.
class CountingLinks : public RenderableLinks {
public:
    // The instance installs itself for its own lifetime, so a local in the test is enough and
    // nothing stays installed afterwards.
    CountingLinks() { Install(this); }
    ~CountingLinks() override { Install(nullptr); }
    void AddObject(BaseLight*, RenderableObject*) override {}
    void RemoveObject(BaseLight*, RenderableObject*) override {}
    BaseLight* AsLight(BaseObject*) override { return nullptr; }
    void RemoveFromEveryLight(RenderableObject*) override {}
    void GetClosestLights(RenderableObject*, bool dynamic_only, bool reuse) override
    {
        // Each query becomes a short text: both flags set to false give "all", dynamic_only alone
        // gives "dynamic", and reuse adds " reused".
        queries.push_back(std::string(dynamic_only ? "dynamic" : "all") + (reuse ? " reused" : ""));
    }
    float GetCameraFov(Camera*) override { return 1.0f; }
    VECTOR3 GetCameraPosition(Camera*) override { return VECTOR3(0.0f); }

    std::vector<std::string> queries;
};

TEST_F(RenderableObjectTest, LightsAreGatheredAgainOnlyWhenTheCountdownHasRunOut)
{
    ObjectStatics statics;
    World world(true);
    // A step of 0.05 seconds takes 5 off the countdown, so 7 becomes 2 after the first call, and
    // the second call runs it out.
    world.SetTimeDelta(0.05f);
    CountingLinks links;
    object.SetLightDirtyFlag();
    object.SetLightUpdateCountdown(7);
    object.AssignLights();
    EXPECT_EQ(object.GetLightUpdateCountdown(), 2);
    EXPECT_TRUE(links.queries.empty()) << "the lights wait for the countdown";
    EXPECT_TRUE(object.GetLightDirtyFlag());

    object.AssignLights();
    EXPECT_EQ(links.queries, (std::vector<std::string>{"dynamic"}));
    EXPECT_FALSE(object.GetLightDirtyFlag());
    // Gathering the lights starts the countdown again, which spaces out the queries even if the
    // object is marked dirty right away.
    EXPECT_EQ(object.GetLightUpdateCountdown(), RenderableObject::LIGHT_UPDATE_HOLD_OFF);

    // An object that keeps its stored lights re-evaluates them while the countdown runs.
    object.SetWiiLightingType(RenderableObject::WII_TYPE_STORED_LIGHTS);
    object.SetLightDirtyFlag();
    object.AssignLights();
    EXPECT_EQ(links.queries.back(), "all reused");
    EXPECT_EQ(object.GetLightUpdateCountdown(), 5);

    // This switch is static and affects all renderable objects, so it is turned off again right
    // after the call. With it on, the query covers all lights and does not reuse the stored ones.
    RenderableObject::EnableImmediateLightUpdate(true);
    object.SetLightDirtyFlag();
    object.AssignLights();
    RenderableObject::EnableImmediateLightUpdate(false);
    EXPECT_EQ(links.queries.back(), "all");
}

}  // namespace
}  // namespace tvk::test
