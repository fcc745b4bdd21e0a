// Placed prefabs one by one: the level record (current and old format) and the save state,
// presets and custom parameters, moving, hiding and animating, the script class and the owner
// property, what goes when a placement or a template goes, the prefab scripts, the postponed grass
// updates and the level's prefab list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/scStream.h"
#include "foundation/SessionManager.h"
#include "objects/PrefabParamList.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"
#include "support/PrefabFixture.h"
#include "support/ScriptFixture.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Members are built in the order they are declared and destroyed in reverse, so the world goes
// first and the script runtime after it, while the fake mesh and geometry services outlive both.
// The constructor body runs once all members exist, which is why it can already register classes
// and add a material to the geometry.
class PrefabPositionTest : public ::testing::Test {
protected:
    PrefabPositionTest()
    {
        RegisterPrefabTestClasses();
        red = geometry.AddMaterial("materials/red.mtl");
    }

    // Returns void because ASSERT_TRUE needs it. A failed assertion ends only this function: the
    // test is marked as failed, but the caller carries on, so LoadBox still tries to load after a
    // failed write.
    void Write(const std::string& description, const char* name)
    {
        std::string error;
        ASSERT_TRUE(WriteDescribed(description, name, error)) << name << ": " << error;
    }

    // The crate placed once (as "box" at x 10, with the extra statements) and loaded.
    PrefabPosition* LoadBox(const std::string& statements = "")
    {
        Write(CratePrefabDescription(), "props/crate.fab");
        Write("version 43\nobject PrefabPosition 10 \"box\"\n  prefab \"props/crate.fab\"\n  position 10 0 0\n" + statements +
                  "end\n",
              "maps/box/box.qew");
        // Drops any template still around once the files are written, so that the load below has
        // to fetch the crate from disk again.
        PrefabTemplate::DestroyAll();
        UChunkFile file("maps/box/box.qew", CFM_READ);
        world.Load(&file, ReadLevelVersion(&file), nullptr);
        // The cast gives null when nothing has id 10 or when the object is of another class, so
        // each test checks the result before using it. The placement stays in the world; a test
        // that deletes it must remove it from there first.
        return dynamic_cast<PrefabPosition*>(BaseObject::GetObjectFromID(10));
    }

    template <class T>
    static T* Child(PrefabPosition* placement, const char* name, int index = 0)
    {
        // The index counts only the children with this name, not all children: the crate holds
        // lamp, base, lamp, so index 1 of "lamp" is child 2. The result is null when that child is
        // not a T.
        return dynamic_cast<T*>(placement->ChildObjectByName(index, name));
    }

    // Saves the objects into one stream and reads them back into the same objects.
    bool SaveAndRestore(const std::vector<BaseObject*>& saved, const std::vector<BaseObject*>& restored)
    {
        std::vector<uint8_t> bytes(4096);
        scStream out;
        out.Initialize(bytes.data(), int(bytes.size()), 0);
        for (BaseObject* object : saved)
            if (!object->SaveState(out)) return false;
        const uint32_t size = out.GetDataSize();
        const uint32_t flags = out.GetFlagCursor();
        // Both streams work on the same data buffer, but the flag bits are kept apart from it.
        // They are copied out here and put into the reading stream below; without that, state held
        // as a flag would be lost on the way.
        const std::vector<uint8_t> flag_bytes(out.GetFlagsPtr(), out.GetFlagsPtr() + out.GetFlagsSize());
        scStream in;
        in.Initialize(bytes.data(), int(bytes.size()), int(size));
        in.SetNumObjects(out.GetNumObjects());
        in.SetNumFlags(flags);
        if (!flag_bytes.empty()) std::memcpy(in.GetFlagsPtr(), flag_bytes.data(), flag_bytes.size());
        for (BaseObject* object : restored)
            if (!object->LoadState(in)) return false;
        // The restore also fails when the two streams disagree about the amount of data, even if
        // each LoadState call reported success.
        return in.GetDataSize() == size;
    }

    ObjectStatics statics;
    FileRoots roots;
    FakeMeshSeam meshes;
    FakeGeometry geometry;
    FakeMaterial* red = nullptr;
    // Before the world: the objects' scripts go with the world, before the script manager.
    ScriptRuntime runtime;
    World world{true};
};

TEST_F(PrefabPositionTest, TheRecordCarriesTheNameIdOwnValuesAndFlags)
{
    PrefabPosition placement;
    placement.SetID(7);
    placement.SetPrefabNameHash(CRC32NoCase("props/crate.fab"));
    placement.setPresetHash(int(CRC32NoCase("red")));
    placement.MakePrefabParams().addParamValue("", "health", "75", ORRIM_PROPERTY_INT);
    placement.SetCustomPrefab(true);
    PrefabPosition empty_values;
    empty_values.SetID(8);
    // Creates a list and leaves it empty. This differs from having no list in memory, but the
    // difference does not survive saving: the second record is read back with a null list.
    empty_values.MakePrefabParams();
    {
        // The inner scope ends the writer's life before the same file is opened for reading.
        UChunkFile out("record.bin", CFM_WRITE);
        for (PrefabPosition* record : {&placement, &empty_values}) {
            ASSERT_TRUE(out.CreateChunk("Object", 0));
            record->Save(&out, 43, nullptr);
            ASSERT_TRUE(out.CloseChunk());
        }
        ASSERT_TRUE(out.CloseChunkFile());
    }
    UChunkFile in("record.bin", CFM_READ);
    ASSERT_TRUE(in.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME));
    PrefabPosition read;
    // LoadPhase1 returns 0 when the record was read and -1 when it was refused.
    ASSERT_EQ(read.LoadPhase1(&in, 43), 0);
    EXPECT_EQ(read.GetPrefabNameHash(), CRC32NoCase("props/crate.fab"));
    EXPECT_EQ(read.getPresetHash(), int(CRC32NoCase("red"))) << "the \"Preset\" property";
    EXPECT_TRUE(read.IsCustomPrefab());
    ASSERT_NE(read.GetPrefabParams(), nullptr);
    EXPECT_EQ(read.GetPrefabParams()->getCount(), 1);
    // Nothing may be left over in the chunk: an array written by Save but not read by LoadPhase1
    // would show up here.
    EXPECT_TRUE(in.IsArraysFinished());

    ASSERT_TRUE(in.OpenNextChunk());
    const int arrays = in.GetArraysCountInChunk();
    PrefabPosition second;
    ASSERT_EQ(second.LoadPhase1(&in, 43), 0);
    // The sum is type, id, name, link count, links and property count (6), four properties of
    // three arrays (12) and the matrix (1), which makes 19, plus the placement's own 3. Adding an
    // array to either class changes this number and the file format with it.
    EXPECT_EQ(second.GetPrefabParams(), nullptr) << "an empty list is not written";
    // The transform object's arrays (type, id, name, link count, links, property count, four
    // properties of three arrays, matrix), then the name id, the byte saying no values follow, the flags.
    EXPECT_EQ(arrays, 19 + 3);
}

TEST_F(PrefabPositionTest, DamagedRecordsAreRefused)
{
    // A record whose own values are cut short, and one without its flags.
    PrefabPosition placement;
    placement.SetID(7);
    placement.MakePrefabParams().addParamValue("", "health", "75", ORRIM_PROPERTY_INT);
    // Arrays are dropped from the end. Cutting 1 takes only the flags; cutting 2 also takes the
    // array before them, which belongs to the own values because this placement has one.
    for (int cut : {2, 1}) {
        {
            UChunkFile out("record.bin", CFM_WRITE);
            ASSERT_TRUE(out.CreateChunk("Object", 0));
            placement.Save(&out, 43, nullptr);
            ASSERT_TRUE(out.CloseChunk());
            ASSERT_TRUE(out.CloseChunkFile());
        }
        UChunkFile written("record.bin", CFM_READ);
        ASSERT_TRUE(written.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME));
        ChunkContent chunk{"Object", 0, {}};
        for (int i = 0; i < written.GetArraysCountInChunk() - cut; ++i) {
            int length = 0;
            void* data = written.GetArrayAlloc(i, &length);
            chunk.arrays.emplace_back(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
            // The buffer handed out by GetArrayAlloc belongs to the caller and is released with
            // free, after its bytes were copied into the chunk.
            std::free(data);
        }
        // The file is built anew from the remaining arrays instead of being cut at a byte, so its
        // chunk structure is whole and the refusal can only come from the arrays that are absent.
        const std::vector<uint8_t> bytes = BuildChunkFile({chunk}).bytes;
        UChunkFile in("record.bin", bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(in.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME));
        PrefabPosition read;
        EXPECT_EQ(read.LoadPhase1(&in, 43), -1) << cut << " arrays short";
    }
}

TEST_F(PrefabPositionTest, AnOldRecordsListsAreSkippedAndItsAnimationsFetched)
{
    const std::vector<uint8_t> bytes = LevelFile(OldFormatPlacementLevel());
    UChunkFile file("maps/old/old.qew", bytes.data(), uint32_t(bytes.size()));
    world.Load(&file, ReadLevelVersion(&file), nullptr);
    auto* old = dynamic_cast<PrefabPosition*>(BaseObject::GetObjectFromID(5));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetPrefabNameHash(), CRC32NoCase("props/crate.fab"));
    // An old record leaves an empty list behind, unlike a current record without values, which
    // leaves none at all. Code that uses the list has to cope with both.
    ASSERT_NE(old->GetPrefabParams(), nullptr);
    EXPECT_TRUE(old->GetPrefabParams()->isEmpty());
    ASSERT_EQ(meshes.prefetched.size(), 1u);
    EXPECT_EQ(meshes.prefetched[0].first, "anims/old.ani");

    // Old lists that do not read whole refuse the record.
    std::vector<ChunkContent> damaged = OldFormatPlacementLevel();
    // Only the fifth array from the end of the second chunk is replaced. The rest equals the
    // record that loaded above, so the refusal is down to this one array.
    damaged[1].arrays[damaged[1].arrays.size() - 5] = U32Array(5);
    const std::vector<uint8_t> bad = LevelFile(damaged);
    UChunkFile bad_file("maps/old/bad.qew", bad.data(), uint32_t(bad.size()));
    SimpleListDynamic<BaseObject*, 4, 0> created;
    WorldLoadOptions options;
    options.first_free_id = 100;
    options.loaded_objects = &created;
    BaseObject::SetHasValidID(false);
    world.Load(&bad_file, 36, &options);
    // A refused record is counted and skipped; it leaves no half-built object among the created
    // ones.
    EXPECT_EQ(created.GetCount(), 0);
    EXPECT_EQ(options.refused_records, 1);
}

TEST_F(PrefabPositionTest, TheSaveStateHoldsThePresetAndTheHiddenBit)
{
    PrefabPosition* box = LoadBox("  preset \"red\"\n");
    ASSERT_NE(box, nullptr);
    box->Hide();
    EXPECT_TRUE(Child<FakeMeshObject>(box, "lamp")->hidden);
    // This placement has no template and is not in the world, so the state must be restorable from
    // the stream alone.
    PrefabPosition restored;
    restored.SetID(99);
    ASSERT_TRUE(SaveAndRestore({box}, {&restored}));
    EXPECT_TRUE(restored.IsHidden());
    EXPECT_EQ(restored.getPresetHash(), int(CRC32NoCase("red")));

    box->Show();
    EXPECT_FALSE(Child<FakeMeshObject>(box, "lamp")->hidden);
    // The target is still hidden from the first round, so this shows that loading writes the bit
    // both ways instead of only setting it.
    ASSERT_TRUE(SaveAndRestore({box}, {&restored}));
    EXPECT_FALSE(restored.IsHidden()) << "restoring clears the bit too";
}

TEST_F(PrefabPositionTest, PresetsResolveValuesAndMaterialsAndAnUnknownOneResetsThem)
{
    PrefabPosition* box = LoadBox("  value \"\" \"Label\" string \"own\"\n");
    ASSERT_NE(box, nullptr);
    auto* lamp = Child<FakeMeshObject>(box, "lamp");
    auto* base = Child<PrefabPart>(box, "base");
    EXPECT_EQ(base->label, baseString("own")) << "an own value under the empty name applies to every object that has it";

    // Preset names are matched without regard to case: "RED" finds the preset and leaves the same
    // hash as "red".
    EXPECT_TRUE(box->ApplyPreset("RED"));
    EXPECT_EQ(box->getPresetHash(), int(CRC32NoCase("red")));
    EXPECT_FLOAT_EQ(lamp->brightness, 2.0f);
    EXPECT_EQ(lamp->renderable.by_key[3], red);
    EXPECT_TRUE(box->ApplyPreset("blue"));
    EXPECT_EQ(base->label, baseString("own")) << "own values beat the preset's";
    // The brightness of 2 set by the red preset must not linger after the change to blue.
    EXPECT_FLOAT_EQ(lamp->brightness, 1.0f);
    EXPECT_TRUE(lamp->renderable.by_key.empty()) << "a preset starts from the mesh's own materials";

    // Earlier presets have already reset the materials, so the count is taken now and compared
    // with one more.
    const int resets = lamp->renderable.material_resets;
    EXPECT_FALSE(box->ApplyPreset("nothing"));
    EXPECT_EQ(box->getPresetHash(), -1);
    EXPECT_EQ(lamp->renderable.material_resets, resets + 1);
    EXPECT_STREQ(box->GetPreset_Name(), "<none>");
    EXPECT_EQ(box->GetCustomParamInt("health"), 100);
}

TEST_F(PrefabPositionTest, ChangingThePresetKeepsTheObjectsWhereTheyAreAndDoesNothingWhileHidden)
{
    PrefabPosition* box = LoadBox();
    ASSERT_NE(box, nullptr);
    auto* base = Child<PrefabPart>(box, "base");
    // Moves the part away from where the level put it, at (10, 1, 0). Applying a preset sets
    // values on the existing objects and must not put them back at their starting places.
    base->SetPosition(VECTOR3(3, 4, 5));
    box->SetPreset_Name("red");
    ExpectNear(base->GetPosition(), VECTOR3(3, 4, 5));
    EXPECT_STREQ(box->GetPreset_Name(), "red");

    // While hidden, the setter does nothing at all: neither the stored name nor the objects'
    // values change, so the preset is not caught up on later either.
    box->Hide();
    box->SetPreset_Name("blue");
    EXPECT_STREQ(box->GetPreset_Name(), "red");
    EXPECT_EQ(base->label, baseString("origin"));
}

TEST_F(PrefabPositionTest, CustomParametersReadTheirTextsStrictly)
{
    PrefabPosition* box = LoadBox("  value \"\" \"armed\" bool \"True\"\n");
    ASSERT_NE(box, nullptr);
    struct Case {
        const char* text;
        bool as_bool;
        int as_int;
        float as_float;
    };
    // Only the exact text "true" counts as true, so "1" is false. Numbers are read from the front
    // of the text as far as they go: "12abc" gives 12, and "2.5" gives 2 as an integer. An empty
    // text counts as no value, and the crate's 100 is used.
    const Case cases[] = {{"true", true, 0, 0.0f}, {"True", false, 0, 0.0f}, {"1", false, 1, 1.0f},
                          {"12abc", false, 12, 12.0f}, {"2.5", false, 2, 2.5f}, {"", false, 100, 100.0f}};
    for (const Case& c : cases) {
        // Adding the same name again has to replace the value of the previous pass, otherwise each
        // row would still read the first text.
        box->MakePrefabParams().addParamValue("", "health", c.text, ORRIM_PROPERTY_INT);
        EXPECT_EQ(box->GetCustomParamBool("health"), c.as_bool) << c.text;
        EXPECT_EQ(box->GetCustomParamInt("health"), c.as_int) << c.text << " (empty: the origin value)";
        EXPECT_FLOAT_EQ(box->GetCustomParamFloat("health"), c.as_float) << c.text;
    }
    EXPECT_FALSE(box->GetCustomParamBool("armed")) << "\"True\" is not \"true\"";
    // An unknown name gives -1, 0 or null depending on the type asked for. For numbers the caller
    // cannot tell this from a stored value of the same size.
    EXPECT_EQ(box->GetCustomParamInt("missing"), -1);
    EXPECT_FLOAT_EQ(box->GetCustomParamFloat("missing"), 0.0f);
    EXPECT_EQ(box->GetCustomParamString("missing"), nullptr);
}

TEST_F(PrefabPositionTest, APlacementMovedInTheWorldTakesItsObjectsAlong)
{
    PrefabPosition* box = LoadBox();
    ASSERT_NE(box, nullptr);
    auto* base = Child<PrefabPart>(box, "base");
    // The base sits one unit above the placement: the level's (10, 0, 0) plus (0, 1, 0).
    ExpectNear(base->GetPosition(), VECTOR3(10, 1, 0));
    MATRIX4 turned;
    turned.SetRotationY(3.14159265f / 2);
    turned.SetTranslation(VECTOR3(20, 0, 0));
    box->SetCurrentMatrix(turned);
    ExpectNear(base->GetPosition(), VECTOR3(20, 1, 0));
    // The base lies on the axis of rotation and shows only the shift; the lamp stands beside it
    // and shows the quarter turn too. The tolerance covers the rounding of the float angle.
    ExpectNear(Child<FakeMeshObject>(box, "lamp")->GetPosition(), VECTOR3(20, 0, -1), 1e-5f);
    box->SetPosition(VECTOR3(0, 5, 0));
    // Relative to the level's placement, not to the last one.
    ExpectNear(base->GetPosition(), VECTOR3(0, 6, 0), 1e-5f);

    // The flag is static and shared by all objects, so it is cleared straight after the move.
    // While it is set, the placement moves but its children stay behind.
    BaseObject::SetIsReseting(true);
    box->SetPosition(VECTOR3(-50, 0, 0));
    BaseObject::SetIsReseting(false);
    ExpectNear(base->GetPosition(), VECTOR3(0, 6, 0), 1e-5f);  // not while the world resets
}

TEST_F(PrefabPositionTest, OnlyTheFirstMeshPlaysAnAnimation)
{
    PrefabPosition* box = LoadBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->PlayAnimation("open", 0, 1, false), -1.0f) << "a mesh without animations";
    Child<FakeMeshObject>(box, "lamp")->animation_lengths = {2.5f, 4.0f};
    EXPECT_EQ(box->PlayAnimation("open", 0, 1, false), 2.5f);
    // Two entries, because the earlier call that returned -1 had reached this mesh as well. The
    // length returned is the first in the mesh's list, 2.5.
    EXPECT_EQ(Child<FakeMeshObject>(box, "lamp", 0)->played.size(), 2u);
    EXPECT_TRUE(Child<FakeMeshObject>(box, "lamp", 1)->played.empty());

    PrefabPosition bare;
    EXPECT_EQ(bare.PlayAnimation("open", 0, 1, false), -1.0f) << "no mesh child";
}

TEST_F(PrefabPositionTest, TheScriptClassCallsThePlacementAndChecksItsArguments)
{
    PrefabPosition* box = LoadBox("  preset \"red\"\n");
    ASSERT_NE(box, nullptr);
    Child<FakeMeshObject>(box, "lamp")->animation_lengths = {1.5f};
    // The scripts reach the placement as "box", the name the level gives it. Valid child indexes
    // are 0 to 2, so 3 gives nil instead of an error.
    EXPECT_EQ(runtime.Eval("return box:ChildsCountByName('LAMP'), box:ChildObjectByName(1, 'lamp').ID == "
                           "box:GetChildObject(2).ID, box:GetChildObjectsCount(), box:GetChildObject(3)"),
              "2,true,3,nil");
    // Cut down to 32 bits, 4294967296 would become 0 and 4294967297 would become 1, and 0.5 would
    // round down to 0. Each of these is a real child, so nil shows that the number is checked
    // before it is converted.
    EXPECT_EQ(runtime.Eval("return box:GetChildObject(4294967296), box:GetChildObject(0.5), "
                           "box:ChildObjectByName(4294967297, 'lamp'), box:ChildObjectByName(1e300, 'lamp')"),
              "nil,nil,nil,nil")
        << "an index that is not a whole number of the signed range is outside the children";
    // The red preset sets "health" to 50 in place of the crate's 100, and all the typed getters
    // see the same value.
    EXPECT_EQ(runtime.Eval("return box:GetCustomParamInt('health'), box:GetCustomParamBool('armed'), "
                           "box:GetCustomParamFloat('health'), box:GetCustomParamString('health'), "
                           "box:GetCustomParamString('none')"),
              "50,false,50,50,nil");
    EXPECT_EQ(runtime.Eval("box:Hide() local h = box:GetChildObject(0) box:Show() return box.Preset_Name, "
                           "box:PlayAnimation('open', 0, 1, true)"),
              "red,1.5");
    EXPECT_EQ(runtime.Eval("box.Preset_Name = 'blue' return box.Preset_Name"), "blue");
    // A placement counts as its own owner prefab, so box.OwnerPrefab gives id 10 just as it does
    // for the lamp. The property also works through the BaseObject class.
    EXPECT_EQ(runtime.Eval("local lamp = box:GetChildObject(0) return lamp.OwnerPrefab.ID, lamp.IsPrefab, "
                           "box.OwnerPrefab.ID, BaseObject:cast(box).OwnerPrefab.Name"),
              "10,true,10,box");

    // Both the number and the types of the arguments are checked: a surplus third argument is
    // refused like a missing one, and values of the wrong type are not converted.
    const std::pair<const char*, const char*> errors[] = {
        {"box:ChildsCountByName()", "PrefabPosition:ChildsCountByName: Wrong param! Expected String!"},
        {"box:ChildObjectByName('lamp', 1)", "PrefabPosition:ChildObjectByName: Wrong param! Expected Integer and String!"},
        {"box:ChildObjectByName(0, 'lamp', 3)", "PrefabPosition:ChildObjectByName: Wrong param! Expected Integer and String!"},
        {"box:GetChildObject('x')", "PrefabPosition:GetChildObject: Wrong param! Expected Integer!"},
        {"box:GetCustomParamBool({})", "PrefabPosition:GetCustomParamBool: Wrong param! Expected String!"},
        {"box:GetCustomParamInt()", "PrefabPosition:GetCustomParamInt: Wrong param! Expected String!"},
        {"box:GetCustomParamFloat(nil)", "PrefabPosition:GetCustomParamFloat: Wrong param! Expected String!"},
        {"box:GetCustomParamString(true)", "PrefabPosition:GetCustomParamString: Wrong param! Expected String!"},
        {"box:PlayAnimation('open', 0, 1)", "PrefabPosition:PlayAnimation: Wrong params! Expected String, Number, Number and Boolean!"},
        {"box.Preset_Name = {}", "PrefabPosition.Preset_Name: Wrong param! Expected String!"},
    };
    for (const auto& [code, message] : errors) EXPECT_EQ(runtime.Eval(code), std::string("error: ") + message) << code;
    EXPECT_EQ(runtime.Eval("return outside"), "nil");
}

TEST_F(PrefabPositionTest, APlacementOrTemplateThatGoesLeavesNoPointerBehind)
{
    PrefabPosition* box = LoadBox();
    ASSERT_NE(box, nullptr);
    PrefabTemplate* crate = box->GetPrefabTemplate();
    auto* lamp = Child<FakeMeshObject>(box, "lamp");
    // The placement leaves the world before it is deleted. Its children are not deleted with it,
    // so the lamp can still be asked about its owner, which must now be null.
    world.RemoveObjectFromWorld(box, true);
    delete box;
    EXPECT_EQ(lamp->GetOwner(), nullptr);
    EXPECT_FALSE(lamp->IsPrefab());
    EXPECT_EQ(crate->GetScenePrefab(), nullptr);

    MATRIX4 place = MATRIX4::IdentityMatrix;
    PrefabPosition* later = PrefabPosition::CreatePrefabPositionEngine(place);
    later->SetPrefabTemplate(crate);
    // True here means that a template was there to work with, not that objects were made. With the
    // scene prefab gone, the placement ends up with no children.
    EXPECT_TRUE(later->CreateFromTemplate());
    EXPECT_EQ(later->GetChildObjectsCount(), 0) << "no scene prefab to copy from";
    // Destroying the templates also clears the pointers that placements hold to them. Only the
    // name hash remains, and CreateFromTemplate then returns false.
    PrefabTemplate::DestroyAll();
    EXPECT_EQ(later->GetPrefabTemplate(), nullptr);
    EXPECT_EQ(later->GetPrefabNameHash(), CRC32NoCase("props/crate.fab")) << "the name id stays";
    EXPECT_FALSE(later->CreateFromTemplate());
}

TEST_F(PrefabPositionTest, AChildsIdHandedOutAgainIsNoChild)
{
    PrefabPosition* box = LoadBox();
    ASSERT_NE(box, nullptr);
    auto* base = Child<PrefabPart>(box, "base");
    // The id is read before the part is deleted, so that the stranger can take it over.
    const uint32_t id = base->GetID();
    world.RemoveObjectFromWorld(base, true);
    delete base;
    auto* stranger = new PrefabPart();
    stranger->SetID(id);
    stranger->SetName("base");
    world.AddObjectToWorld(stranger, false);
    // The slot of the lost child is kept, so the count stays 3 and the other children keep their
    // indexes. The slot itself now gives null, although an object with the same id and name
    // exists.
    EXPECT_EQ(box->GetChildObjectsCount(), 3);
    EXPECT_EQ(box->GetChildObject(1), nullptr);
    EXPECT_EQ(box->ChildsCountByName("base"), 0);
    // Hiding and moving walk over the children, and neither may touch the stranger, which stays at
    // the origin.
    box->Hide();
    box->SetPosition(VECTOR3(50, 0, 0));
    ExpectExact(stranger->GetPosition(), VECTOR3(0, 0, 0));
}

TEST_F(PrefabPositionTest, ThePrefabsScriptsAttachWhereTheSessionRunsThem)
{
    // Each run adds one to a global, so the counters tell how often each script ran.
    runtime.files().Add("props/crate.lua", "_G.authority = (_G.authority or 0) + 1\n");
    runtime.files().Add("props/crate_client.lua", "_G.client = (_G.client or 0) + 1\n");
    PrefabPosition* box = LoadBox();
    ASSERT_NE(box, nullptr);
    box->SetName(nullptr);
    box->ResetLinkList();
    // Clears the mark so that the checks below show what Initialize does with it.
    box->SetScriptedPrefab(false);

    // During an internal reset both scripts still run, but the placement is not marked as
    // scripted. The flag is global and is cleared right after the call.
    g_world_internal_reset = true;
    box->Initialize();
    g_world_internal_reset = false;
    EXPECT_EQ(runtime.Eval("return authority, client"), "1,1");
    EXPECT_FALSE(box->IsScriptedPrefab()) << "an internal reset marks nothing";

    // The session type is global too and is put back before the checks. Only the client counter
    // rises, from 1 to 2.
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    box->Initialize();
    SessionManager::ResetSessionType();
    EXPECT_EQ(runtime.Eval("return authority, client"), "1,2") << "a client runs only the client script";
    EXPECT_TRUE(box->IsScriptedPrefab());

    g_is_editor_version = true;
    // The client run left the mark set, so it is cleared again to see whether the editor run sets
    // it. The client script is now empty and has no effect of its own.
    box->SetScriptedPrefab(false);
    runtime.files().Add("props/crate_client.lua", "");
    box->Initialize();
    ResetBuildSwitches();
    EXPECT_TRUE(box->IsScriptedPrefab()) << "loading a script marks the placement";
}

TEST_F(PrefabPositionTest, PostponedGrassUpdatesRunOnceThePlacementsAreBuilt)
{
    FakeMeshObject first_mesh, second_mesh;
    GeometricObject* first = &first_mesh;
    GeometricObject* second = &second_mesh;
    PrefabPosition::AddGrassMesh(first, 1);
    // The list holds pairs of mesh and number, so this repeat is dropped, while the same mesh with
    // 3 is a new entry: (first, 1), (second, 2), (first, 3).
    PrefabPosition::AddGrassMesh(first, 1);
    PrefabPosition::AddGrassMesh(second, 2);
    PrefabPosition::AddGrassMesh(first, 3);
    EXPECT_EQ(PrefabPosition::GetGrassMeshList().GetCount(), 3) << "a pair is kept once";
    // Removing goes by mesh alone and takes both of its pairs, leaving only the second mesh's.
    PrefabPosition::RemoveGrassMesh(first);
    ASSERT_EQ(PrefabPosition::GetGrassMeshList().GetCount(), 1);
    PrefabPosition::AddGrassMesh(first, 4);
    // The postponed updates run even without a file, in the order in which they were added, and
    // the list is emptied afterwards. It is static and holds pointers, so nothing may remain in it
    // once these local meshes are gone.
    PrefabPosition::LoadPrefabs(nullptr, 43, false);
    EXPECT_EQ(meshes.grass_updates, (std::vector<std::pair<GeometricObject*, int>>{{second, 2}, {first, 4}}));
    EXPECT_EQ(PrefabPosition::GetGrassMeshList().GetCount(), 0);
}

TEST_F(PrefabPositionTest, TheLevelNamesThePrefabFilesOfItsPlacementsOnce)
{
    // Placements 2 and 3 name the same file in different case and placement 4 names none, so two
    // names are expected from four placements.
    Write("version 43\nobject PrefabPosition 1\n  prefab \"props/b.fab\"\nend\nobject PrefabPosition 2\n  prefab "
          "\"props/a.fab\"\nend\nobject PrefabPosition 3\n  prefab \"PROPS/A.FAB\"\nend\nobject PrefabPosition 4\nend\n",
          "maps/list/list.qew");
    UChunkFile file("maps/list/list.qew", CFM_READ);
    ASSERT_TRUE(file.OpenChunk("PrefabNameList", UChunkFile::kAnyId, COT_NAME));
    std::vector<std::string> names;
    char* text = nullptr;
    // One array stands before the names and is skipped, then comes one array for each of the two
    // names.
    ASSERT_EQ(file.GetArraysCountInChunk(), 3);
    file.SkipNextArray();
    while (file.GetNextString(text)) {
        names.push_back(text);
        // Each string is allocated for the caller, who releases it with delete[].
        delete[] text;
    }
    std::vector<std::string> expected{"props/b.fab", "props/a.fab"};
    // The order depends on the hashes and not on the alphabet, so the expected list is arranged by
    // comparing them.
    if (CRC32NoCase("props/a.fab") < CRC32NoCase("props/b.fab")) std::swap(expected[0], expected[1]);
    EXPECT_EQ(names, expected) << "in ascending order of their name ids";

    // Clears the templates and closes the list's chunk, so that LoadPrefabs has to find and read
    // the list itself.
    PrefabTemplate::DestroyAll();
    file.CloseChunk();
    PrefabPosition::LoadPrefabs(&file, 43, false);
    // Reading the list enters the name under its hash even though this test wrote no such prefab;
    // a known name does not mean that a template exists.
    EXPECT_STREQ(PrefabTemplate::GetNameList().get(CRC32NoCase("props/a.fab")), "props/a.fab");
    EXPECT_EQ(PrefabTemplate::Find("props/a.fab"), nullptr);
    EXPECT_EQ(PrefabTemplate::GetNameList().getCount(), 2u) << "a name asked for is entered";
}

}  // namespace
}  // namespace tvk::test
