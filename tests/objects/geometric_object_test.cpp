// Clip and geometric objects: cell membership as objects move, light assignment, morph targets,
// material and render-block replacement, event sounds, and the material replacement list in the
// save state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "objects/GeometricObject.h"
#include "support/LevelFixture.h"
#include "support/ObjectSeamFakes.h"
#include "world/InternalReset.h"

namespace tvk::test {
namespace {

class ClipObjectTest : public ::testing::Test {
protected:
    // The statics are reset on both sides of a test, so that nothing carries over to or from other
    // tests in the same process.
    ClipObjectTest() { TransformObject::ResetStatics(); }
    ~ClipObjectTest() override { TransformObject::ResetStatics(); }

    int Resorts() const
    {
        int n = 0;
        // A re-sort is a removal followed by an assignment, two recorded calls. Counting the
        // assignments alone gives one per re-sort.
        for (const FakeClipper::Call& call : clipper.calls) n += call.assign ? 1 : 0;
        return n;
    }

    ObjectStatics statics;
    FakeClipper clipper;
};

TEST_F(ClipObjectTest, MovingAnObjectInTheWorldResortsItUnlessItAvoidsTheClipper)
{
    struct Case {
        bool in_world;
        bool avoid_clipper;
        int resorts_on_move;
        int resorts_on_base;
    };
    const Case cases[] = {
        {true, false, 1, 1},
        {true, true, 0, 1},
        {false, false, 0, 0},
        {false, true, 0, 0},
    };
    for (const Case& c : cases) {
        clipper.calls.clear();
        ClipObject object;
        if (c.in_world) object.AddToWorld();
        // The flag holds back the re-sort of an ordinary move only. A new base matrix files the
        // object again even with the flag set, and an object outside the world is not filed in
        // either case.
        if (c.avoid_clipper) object.SetFlag(BaseObject::FLAG_AVOID_CLIPPER);
        object.SetPosition(VECTOR3(1, 2, 3));
        EXPECT_EQ(Resorts(), c.resorts_on_move) << c.in_world << c.avoid_clipper;
        clipper.calls.clear();
        object.SetBaseMatrix(MATRIX4::IdentityMatrix);
        EXPECT_EQ(Resorts(), c.resorts_on_base) << c.in_world << c.avoid_clipper;
        // Takes the object out of its cells by the regular step before the local variable goes out
        // of scope, so the next case starts with an empty clipper.
        object.Destructor();
    }
}

TEST_F(ClipObjectTest, AResortRemovesAndAssignsAsAStaticClipObject)
{
    ClipObject object;
    object.AddToWorld();
    object.SetPosition(VECTOR3(1, 0, 0));
    // Nothing was cleared after AddToWorld, so the count also shows that entering the world files
    // nothing by itself. Both calls come from the move, and the removal must come first or the
    // object would stay in its old cells.
    ASSERT_EQ(clipper.calls.size(), 2u);
    EXPECT_FALSE(clipper.calls[0].assign);
    EXPECT_TRUE(clipper.calls[1].assign);
    for (const FakeClipper::Call& call : clipper.calls) {
        EXPECT_FALSE(call.dynamic);
        EXPECT_TRUE(call.is_clip_object);
    }
    EXPECT_EQ(object.GetCellList().GetCount(), 1);

    clipper.calls.clear();
    // The argument is passed on as the dynamic mark. An assignment asked for directly also makes
    // two calls, like the re-sort of a move.
    object.AssignObjectToCells(true);
    ASSERT_EQ(clipper.calls.size(), 2u);
    EXPECT_TRUE(clipper.calls[1].assign && clipper.calls[1].dynamic && clipper.calls[1].is_clip_object);

    clipper.calls.clear();
    object.RemoveObjectFromCells(true);
    ASSERT_EQ(clipper.calls.size(), 1u);
    EXPECT_TRUE(clipper.calls[0].dynamic);
    // A removal on its own does not carry the clip object mark, unlike the removal inside a
    // re-sort.
    EXPECT_FALSE(clipper.calls[0].is_clip_object);
    EXPECT_TRUE(object.GetCellList().IsEmpty());
}

TEST_F(ClipObjectTest, AnObjectLeavesItsCellsBeforeItIsDeleted)
{
    auto* object = new ClipObject();
    object->AddToWorld();
    object->SetPosition(VECTOR3(1, 0, 0));
    clipper.calls.clear();
    // Destructor is an ordinary method that the world calls before it deletes an object; the C++
    // destructor runs separately at the delete below.
    object->Destructor();
    ASSERT_EQ(clipper.calls.size(), 1u);
    EXPECT_FALSE(clipper.calls[0].assign || clipper.calls[0].dynamic || clipper.calls[0].is_clip_object);
    delete object;
    // The delete finds the cell list empty and makes no second removal.
    EXPECT_EQ(clipper.calls.size(), 1u) << "already out of its cells";

    // Deleted without the world's Destructor step, while still filed in a cell.
    auto* forgotten = new ClipObject();
    forgotten->AddToWorld();
    forgotten->SetPosition(VECTOR3(2, 0, 0));
    clipper.calls.clear();
    delete forgotten;
    // Here the C++ destructor makes the removal itself. Without it the cell would go on pointing
    // to freed memory.
    ASSERT_EQ(clipper.calls.size(), 1u);
    EXPECT_FALSE(clipper.calls[0].assign);
}

TEST_F(ClipObjectTest, DynamicCastAnswersEachClassOfTheChain)
{
    ClipObject clip;
    GeometricObject geometric;
    TransformObject transform;
    struct Case {
        BaseObject* object;
        uint32_t type;
        bool answers;
    };
    const Case cases[] = {
        {&transform, OT_BASE_OBJECT, true},     {&transform, OT_CLIP_OBJECT, false},
        {&clip, OT_BASE_OBJECT, true},          {&clip, OT_CLIP_OBJECT, true},
        {&clip, OT_GEOMETRIC_OBJECT, false},    {&geometric, OT_GEOMETRIC_OBJECT, true},
        {&geometric, OT_CLIP_OBJECT, true},     {&geometric, OT_BASE_OBJECT, true},
        {&geometric, OT_COLLIDABLE_OBJECT, false},
    };
    // A class answers for its own type and for those it derives from: geometric, clip, base. In
    // the negative cases the test asks only that the result is not the object, not what it is
    // instead.
    for (const Case& c : cases) EXPECT_EQ(c.object->DynamicCast(c.type) == c.object, c.answers) << c.type;
    EXPECT_STREQ(clip.getObjTypeName(), "ClipObject");
    EXPECT_STREQ(transform.getObjTypeName(), "TransformObject");
}

TEST_F(ClipObjectTest, LoadStatePhase2ClearsTheProcessedMarks)
{
    ClipObject object;
    // Both marks are set beforehand, so it is the load step that must clear them. They belong to
    // the run before the load and say nothing about the restored world.
    object.Process(true);
    object.ShadowProcess(true);
    object.LoadStatePhase2();
    EXPECT_FALSE(object.Processed());
    EXPECT_FALSE(object.ShadowProcessed());
}

// ---- Geometric objects

class GeometricObjectTest : public ClipObjectTest {
protected:
    GeometricObjectTest()
    {
        // The replacement list is static and shared by all objects, and the reset flag below is a
        // global. Both are put back before and after each test.
        GeometricObject::DestroyMaterialReplacementList();
        g_world_internal_reset = false;
        base = geometry.AddMaterial("base");
        other = geometry.AddMaterial("other");
        skin = geometry.AddMaterial("skin");
        // The first part uses both materials and the second only the base, while no part uses the
        // skin. Replacing the base therefore touches both parts and replacing "other" just one.
        first.materials = {base, other};
        second.materials = {base};
        // The order counts, because a search by block or target name goes through the parts from
        // the front and stops at the first match.
        object.renderables = {&first, &second};
        object.SetID(100);
    }
    ~GeometricObjectTest() override
    {
        GeometricObject::DestroyMaterialReplacementList();
        g_world_internal_reset = false;
    }

    // Declared before the parts and the object and so destroyed after them: the materials they
    // point to belong to the geometry.
    FakeGeometry geometry;
    FakeMaterial* base = nullptr;
    FakeMaterial* other = nullptr;
    FakeMaterial* skin = nullptr;
    FakeRenderable first;
    FakeRenderable second;
    FakeGeometric object;
};

TEST_F(GeometricObjectTest, MovesInTheWorldAskForNewLightAssignments)
{
    object.SetPosition(VECTOR3(1, 0, 0));
    EXPECT_FALSE(first.light_flag) << "not in the world";
    object.SetBaseMatrix(MATRIX4::IdentityMatrix);
    // A base placement flags the parts even though the object has not been added to the world,
    // where an ordinary move does not.
    EXPECT_TRUE(first.light_flag && second.light_flag) << "a base placement always does";

    first.light_flag = second.light_flag = false;
    object.AddToWorld();
    object.SetPosition(VECTOR3(2, 0, 0));
    EXPECT_TRUE(first.light_flag && second.light_flag);
    // A move only marks the parts. The assignment itself waits for AssignLights, so several moves
    // in a row cost one assignment.
    EXPECT_EQ(first.light_assignments, 0);

    // AssignLights does the work for each part and clears its mark, so the part is not assigned
    // again until the next move.
    object.AssignLights(true);
    EXPECT_FALSE(first.light_flag);
    EXPECT_EQ(first.light_assignments, 1);
    EXPECT_EQ(second.light_assignments, 1);
    object.Destructor();
}

TEST_F(GeometricObjectTest, InitializeMakesTheObjectOwnerOfItsRenderableObjects)
{
    object.Initialize();
    EXPECT_EQ(first.owner, &object);
    EXPECT_EQ(second.owner, &object);
}

TEST_F(GeometricObjectTest, AMorphTargetGoesToTheFirstRenderableObjectThatHasIt)
{
    first.blocks = {{"face", {"smile"}}};
    second.blocks = {{"body", {}}, {"face", {"smile", "blink"}}};
    // The first part has a block called "face" but no "blink" in it. A matching block is not
    // enough, and the search must go on to the second part.
    object.SetMorphTarget("face", "blink", 0.75f);
    EXPECT_TRUE(first.morphs.empty());
    ASSERT_EQ(second.morphs.size(), 1u);
    // The key is block index and target index: "face" is block 1 of the second part and "blink" is
    // target 1 of that block.
    EXPECT_EQ(second.morphs.at({1, 1}), 0.75f);

    object.InsertMorphTarget("face", "smile", 0.5f);
    // Both parts have "smile" in a "face" block, but only the first one found takes the value.
    EXPECT_EQ(first.morphs.at({0, 0}), 0.5f);
    object.SetMorphTarget("face", "frown", 1.0f);
    object.SetMorphTarget("hair", "smile", 1.0f);
    // The total still stands at the two values set above, so the unknown target and the unknown
    // block were ignored without an error.
    EXPECT_EQ(first.morphs.size() + second.morphs.size(), 2u);

    object.RemoveMorphTarget("face", "blink");
    EXPECT_TRUE(second.morphs.empty());
    object.RemoveAllMorphTargets("face");
    EXPECT_TRUE(first.morphs.empty());
}

TEST_F(GeometricObjectTest, MorphTargetsWorkOnTheRenderableObjectsOfThePresentView)
{
    first.blocks = {{"face", {"smile"}}};
    second.blocks = {{"face", {"smile"}}};
    // With a view set, the search uses its parts in place of the full list, so the first part is
    // passed over although it stands in front and has the target.
    object.view = {&second};
    object.SetMorphTarget("face", "smile", 1.0f);
    EXPECT_TRUE(first.morphs.empty());
    EXPECT_EQ(second.morphs.size(), 1u);
    // Written straight into the part, since the object cannot reach it through the present view.
    // The reset has to leave it alone for the same reason.
    first.morphs[{0, 0}] = 1.0f;
    object.ResetAllMorphTargets();
    EXPECT_TRUE(second.morphs.empty());
    EXPECT_EQ(first.morphs.size(), 1u);
}

TEST_F(GeometricObjectTest, PhonemeTargetsOneToElevenAreRemovedAndTwelveStays)
{
    FakeBlock head{"head", {}};
    for (int n = 1; n <= 12; ++n) {
        char name[24];
        // The number is padded to two digits, so the names run from Head01p to Head12p and take
        // target indices 0 to 11. Jaw follows at index 12.
        std::snprintf(name, sizeof name, "Head%02dp", n);
        head.morph_targets.push_back(name);
    }
    head.morph_targets.push_back("Jaw");
    first.blocks = {head};
    for (int target = 0; target < 13; ++target) first.morphs[{0, target}] = 1.0f;
    // The call passes "head" while the targets are spelled "Head", so the names have to be matched
    // in spite of the capital. Indices 0 to 10 go, which are the numbers 1 to 11.
    object.RemovePhonemeMorphTargets("head");
    ASSERT_EQ(first.morphs.size(), 2u);
    EXPECT_EQ(first.morphs.count({0, 11}), 1u);  // Head12p
    EXPECT_EQ(first.morphs.count({0, 12}), 1u);  // Jaw
}

TEST_F(GeometricObjectTest, ReplacingAMaterialTwiceRecordsItOnce)
{
    object.ReplaceMaterial("base", "skin");
    object.ReplaceMaterial("base", "skin");
    // The second call repeats the same object and the same pair of materials, and the list must
    // not grow for it. A script that sets a material again and again would otherwise swell the
    // list and the save.
    ASSERT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 1);
    const MATERIAL_REPLACEMENT& record = GeometricObject::GetMaterialReplacementList()[0];
    EXPECT_EQ(record.object_id, 100u);
    EXPECT_EQ(record.replaced, base->Handle());
    EXPECT_EQ(record.replacement, skin->Handle());
    EXPECT_FALSE(record.copy);
    // One record stands for the whole object, though the replacement was made in both of its
    // parts.
    EXPECT_EQ(first.replaced.at(base), skin);
    EXPECT_EQ(second.replaced.at(base), skin);
}

TEST_F(GeometricObjectTest, AReplacementThatDoesNotExistChangesNothing)
{
    // Both names must be found before anything is changed or recorded. A record without its
    // material could not be replayed when the state is loaded.
    object.ReplaceMaterial("base", "missing");
    object.ReplaceMaterial("missing", "skin");
    object.ReplaceAllMaterials("missing");
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 0);
    EXPECT_TRUE(first.replaced.empty());
    EXPECT_EQ(first.all_replaced_by, nullptr);
}

TEST_F(GeometricObjectTest, MaterialCopiesAreRecordedAndFoundByTheirConvertedName)
{
    Material* copy = object.CreateMaterialCopy("other");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 1);
    // The copy mark tells a load to make a new copy rather than look for an existing replacement.
    EXPECT_TRUE(GeometricObject::GetMaterialReplacementList()[0].copy);
    EXPECT_EQ(first.replaced.at(other)->Handle(), copy);
    EXPECT_EQ(object.CreateMaterialCopy("missing"), nullptr);

    // The name holds a single backslash, written doubled in the source. The lookup uses a forward
    // slash and still finds it, because the name is converted before it is compared.
    FakeMaterial* slashed = geometry.AddMaterial("textures\\wall");
    second.materials.push_back(slashed);
    EXPECT_EQ(object.GetMaterialCopy("textures/wall"), slashed->Handle());
    // A name as long as the buffer leaves no room for the closing zero. It is refused instead of
    // being cut short, since a shortened name might match another material.
    EXPECT_EQ(object.GetMaterialCopy(std::string(GeometricObject::MATERIAL_NAME_BUFFER, 'a').c_str()), nullptr);
    EXPECT_EQ(object.GetMaterial("skin"), skin->Handle());
}

TEST_F(GeometricObjectTest, ResettingMaterialsDropsOnlyThisObjectsRecords)
{
    FakeGeometric neighbour;
    FakeRenderable neighbour_part;
    // The neighbour uses the same base material, so the records can be told apart only by object
    // id and not by the material replaced.
    neighbour_part.materials = {base};
    neighbour.renderables = {&neighbour_part};
    neighbour.SetID(101);
    object.ReplaceAllMaterials("skin");
    neighbour.ReplaceMaterial("base", "other");
    // The neighbour's record now lies between two of this object's. The removal must take out both
    // without skipping an entry or moving on to the wrong one.
    object.ReplaceMaterial("base", "other");
    ASSERT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 3);

    object.ResetAllMaterials();
    ASSERT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 1);
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList()[0].object_id, 101u);
    EXPECT_EQ(first.all_replaced_by, nullptr);
    EXPECT_TRUE(first.replaced.empty());
    EXPECT_EQ(neighbour_part.replaced.at(base), other);
}

TEST_F(GeometricObjectTest, PrefabLeftoversKeepTheirMaterialsThroughAnInternalReset)
{
    object.ReplaceAllMaterials("skin");
    object.SetFlag(BaseObject::FLAG_PREFAB_LEFTOVER);
    // Both conditions hold now, the object's leftover flag and the world's internal reset. The
    // record is dropped as usual, but the part keeps showing the skin.
    g_world_internal_reset = true;
    object.ResetAllMaterials();
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 0);
    EXPECT_EQ(first.all_replaced_by, skin);
}

TEST_F(GeometricObjectTest, RenderBlocksAreReplacedFromAMeshFilesSourceBlock)
{
    first.blocks = {{"body", {}}, {"hat", {}}};
    second.blocks = {{"body", {}}};
    // The mesh offers two source blocks, "cap" at index 0 and "helmet" at index 1.
    geometry.meshes["props/hats.msh"] = FakeMesh{{"cap", "helmet"}};
    struct Case {
        const char* block;
        const char* source;
        const char* mesh;
        bool replaced;
    };
    const Case cases[] = {
        {"hat", "helmet", "props/missing.msh", false},
        {"hat", "crown", "props/hats.msh", false},
        {"cape", "helmet", "props/hats.msh", false},
        {"hat", "helmet", "props/hats.msh", true},
    };
    // The three refusals are a missing mesh file, a source block the mesh lacks and a block the
    // object lacks. The case that succeeds comes last, so the single replacement counted below
    // also shows that the refusals changed nothing.
    for (const Case& c : cases) EXPECT_EQ(object.ReplaceRenderBlock(c.block, c.source, c.mesh), c.replaced) << c.block << c.source << c.mesh;
    ASSERT_EQ(first.block_replacements.size(), 1u);
    // "hat" is block 1 of the first part and "helmet" is block 1 of the mesh.
    EXPECT_EQ(first.block_replacements[0], std::make_pair(1, 1));
    EXPECT_TRUE(second.block_replacements.empty());
    object.ResetRenderBlocks();
    EXPECT_TRUE(first.block_replacements.empty());
}

TEST_F(GeometricObjectTest, AnObjectPlaysOneEventSoundAtATime)
{
    object.SetEventSoundID(7);
    object.SetEventSoundID(8);
    // Setting a second sound stops the one before it and takes over its place in the list, which
    // therefore stays at one entry.
    EXPECT_EQ(geometry.stopped_sounds, std::vector<uint32_t>({7}));
    ASSERT_EQ(object.GetEventSounds().GetCount(), 1);
    EXPECT_EQ(object.GetEventSounds()[0], 8u);
}

TEST_F(GeometricObjectTest, ResetRestoresMaterialsMorphsAndStopsSounds)
{
    first.blocks = {{"face", {"smile"}}};
    object.SetMorphTarget("face", "smile", 1.0f);
    object.ReplaceAllMaterials("skin");
    object.SetEventSoundID(3);
    // One call has to undo all three changes, including the list record; otherwise a save made
    // after the reset would bring the skin back.
    object.Reset();
    EXPECT_TRUE(first.morphs.empty());
    EXPECT_EQ(first.all_replaced_by, nullptr);
    EXPECT_EQ(geometry.stopped_sounds, std::vector<uint32_t>({3}));
    EXPECT_TRUE(object.GetEventSounds().IsEmpty());
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 0);
}

TEST_F(GeometricObjectTest, AnObjectsRecordsGoWithIt)
{
    auto* doomed = new FakeGeometric();
    FakeRenderable part;
    part.materials = {base};
    doomed->renderables = {&part};
    doomed->SetID(55);
    doomed->ReplaceMaterial("base", "skin");
    object.ReplaceMaterial("base", "skin");
    ASSERT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 2);
    // The C++ destructor removes the records kept under its id. A leftover record would be written
    // to the next save, and a load fails on an id that belongs to no geometric object.
    delete doomed;
    ASSERT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 1);
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList()[0].object_id, 100u);
}

// ---- The replacement list in the save state

class ReplacementStateTest : public GeometricObjectTest {
protected:
    void Save()
    {
        // Room enough for the largest test: 300 records of 12 bytes and a count of 3 come to 3603
        // bytes.
        bytes.assign(16384, 0);
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), 0);
        // A failed ASSERT leaves only this helper and not the test that called it, which would go
        // on with the untrimmed buffer.
        ASSERT_TRUE(GeometricObject::SaveMaterialReplacementList(stream));
        bytes.resize(stream.GetDataSize());
        flag_count = stream.GetFlagCursor();
        flags.assign(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
        // The texts go into the save's "Strings" chunk; here they are kept as the stream had them.
        strings.clear();
        // GetString counts from 1, which leaves index 0 free to mean no string, while InsertString
        // in Load counts from 0.
        for (uint32_t i = 1; i <= stream.GetNumStrings(); ++i) strings.push_back(stream.GetString(i));
    }
    bool Load(size_t readable)
    {
        scStream stream;
        // The readable size may be smaller than the buffer, so a test can cut a state short
        // without changing its bytes.
        stream.Initialize(bytes.data(), int(bytes.size()), int(readable));
        stream.SetNumFlags(flag_count);
        // The flags travel apart from the bytes and must be put back as well. The check keeps
        // memcpy from being called with the null pointer that an empty vector may return.
        if (!flags.empty()) std::memcpy(stream.GetFlagsPtr(), flags.data(), flags.size());
        stream.SetNumStrings(uint32_t(strings.size()));
        for (size_t i = 0; i < strings.size(); ++i) stream.InsertString(uint32_t(i), strings[i].c_str());
        return GeometricObject::LoadMaterialReplacementList(stream);
    }
    // Forgets every replacement, as a fresh load of the level would.
    void FreshLevel()
    {
        // The objects, their ids and the materials in the geometry stay, because a load finds them
        // by id and name.
        GeometricObject::DestroyMaterialReplacementList();
        for (FakeRenderable* part : {&first, &second}) {
            part->replaced.clear();
            part->all_replaced_by = nullptr;
        }
    }
    // These members carry a saved state from Save to Load, and a test can damage them in between.
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> flags;
    std::vector<std::string> strings;
    uint32_t flag_count = 0;
};

TEST_F(ReplacementStateTest, ReplayingTheSavedRecordsRebuildsListAndMaterials)
{
    object.ReplaceAllMaterials("skin");
    object.ReplaceMaterial("base", "other");
    Material* copy = object.CreateMaterialCopy("other");
    ASSERT_NE(copy, nullptr);
    Save();
    FreshLevel();
    ASSERT_TRUE(Load(bytes.size()));

    const auto& list = GeometricObject::GetMaterialReplacementList();
    ASSERT_EQ(list.GetCount(), 3);
    // A record without a replaced material stands for all materials of the object.
    EXPECT_EQ(list[0].replaced, nullptr);
    EXPECT_EQ(list[0].replacement, skin->Handle());
    // The order of the list is kept, and replaying depends on it: the replacement of all materials
    // comes first and the single ones are laid over it.
    EXPECT_EQ(list[1].replaced, base->Handle());
    EXPECT_EQ(list[1].replacement, other->Handle());
    EXPECT_TRUE(list[2].copy);
    EXPECT_EQ(first.all_replaced_by, skin);
    EXPECT_EQ(first.replaced.at(base), other);
    // Loading makes a copy of its own, so the test asks only that there is one and does not
    // compare it with the copy made before the save.
    EXPECT_NE(first.replaced.at(other), nullptr);
}

TEST_F(ReplacementStateTest, MoreThan254RecordsWriteTheEscapedCount)
{
    for (int i = 0; i < 300; ++i) geometry.AddMaterial("m" + std::to_string(i));
    // The replaced material is the same each time but the replacement differs, so each call adds a
    // record of its own.
    for (int i = 0; i < 300; ++i) object.ReplaceMaterial("base", ("m" + std::to_string(i)).c_str());
    ASSERT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 300);
    Save();
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 255);
    // The first byte, 255, says that a 16-bit count follows, low byte first: 44 + 1 * 256 = 300.
    // Counts up to 254 fit in the first byte alone.
    EXPECT_EQ(bytes[1] | bytes[2] << 8, 300);
    EXPECT_EQ(strings.size(), 301u) << "the replaced material's name is stored once";
    FreshLevel();
    ASSERT_TRUE(Load(bytes.size()));
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 300);
}

TEST_F(ReplacementStateTest, ARecordWhoseIdIsNotAGeometricObjectFailsTheLoad)
{
    object.ReplaceMaterial("base", "skin");
    Save();
    FreshLevel();
    // Takes the id away from the geometric object, so that id 100 in the record can first be given
    // to another kind of object and then to none.
    object.SetID(BaseObject::NO_ID);
    {
        TransformObject impostor;
        // The id is found this time, but a TransformObject has no materials to replace. The load
        // must check the class before it treats the object as a geometric one.
        impostor.SetID(100);
        EXPECT_FALSE(Load(bytes.size()));
    }
    EXPECT_FALSE(Load(bytes.size())) << "no object at all";
    // The failed load leaves no half-made record behind.
    EXPECT_EQ(GeometricObject::GetMaterialReplacementList().GetCount(), 0);
    EXPECT_TRUE(first.replaced.empty());
}

TEST_F(ReplacementStateTest, DamagedRecordsFailTheLoad)
{
    object.ReplaceMaterial("base", "skin");
    Save();
    // One record with its count takes 13 bytes, so the cuts fall in the count, the id and both
    // name indices.
    for (size_t readable = 0; readable < bytes.size(); ++readable) {
        FreshLevel();
        EXPECT_FALSE(Load(readable)) << readable;
    }
    struct Case {
        size_t offset;
        uint32_t value;
    };
    // The record: count (1 byte), id (4), replaced name index (4), replacement name index (4).
    const Case cases[] = {
        {5, 0},           // name index 0 names no string
        {5, 7},           // beyond the string table
        {9, 0x12345678},  // beyond the string table
    };
    const std::vector<uint8_t> good = bytes;
    for (const Case& c : cases) {
        bytes = good;
        // Overwrites one index of four bytes: the replaced name starts at 1 + 4 = 5 and the
        // replacement name at 9. The string table holds just two names here, so 7 is already too
        // large.
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        FreshLevel();
        EXPECT_FALSE(Load(bytes.size())) << c.offset << " " << c.value;
        // The second name is checked before the first is used, so a bad replacement index does not
        // leave a part changed.
        EXPECT_TRUE(first.replaced.empty());
    }
    // A count beyond what the stream holds is refused before any record is replayed.
    bytes = {200, 100, 0, 0, 0};
    // The count says 200 records, which need 2400 bytes, but only four follow. They hold the id
    // 100, which does exist, so the load cannot rely on the id to stop it.
    EXPECT_FALSE(Load(bytes.size()));
}

}  // namespace
}  // namespace tvk::test
