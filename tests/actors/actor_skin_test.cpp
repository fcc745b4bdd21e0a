// Actor skins: reading skin, body and accessory files, the cache and the level's replacements, the
// custom parameters, loading as one resource, and the random, rack- and age-chosen combinations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "actors/ActorSkin.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/RenderBlock.h"
#include "foundation/CRC32.h"
#include "materials/RenderableObject.h"
#include "support/SkinFixture.h"

namespace tvk::test {
namespace {

// A drawn body wearing the skin's body mesh, and the target that records what applying binds.
struct DrawnBody {
    // The skin's resources must be loaded first: GetBodyMesh() is dereferenced at once, and it is
    // null for a skin whose resources have been unloaded. The tests get such a skin from
    // fixture.LoadedSkin.
    explicit DrawnBody(ActorSkin& skin)
    {
        GeometrySet* set = skin.GetBodyMesh()->GetGeometrySet();
        // The skin's mesh goes on using this set, so a reference is added for the drawn object
        // before the set is handed to it.
        set->AddReference();
        drawn.SetGeometrySet(set);
        recorder.body = &drawn;
    }
    // The recorder holds a pointer to this object's own drawn member. A copied recorder would
    // still point at the body it was copied from, so copying is ruled out.
    DrawnBody(const DrawnBody&) = delete;
    DrawnBody& operator=(const DrawnBody&) = delete;

    // Declared before the recorder so that it is destroyed after it; recorder.body then stays
    // valid for the recorder's whole life.
    RenderableObject drawn;
    RecordingSkinTarget recorder;
};

class ActorSkinTest : public ::testing::Test {
protected:
    // Needs skin_body_mesh, which each test that calls this sets from its loaded skin. The index
    // also holds in the drawn body after applying, because accessory blocks are added behind the
    // body's own.
    int32_t BlockOf(const char* name) const { return skin_body_mesh->GetRenderBlockIndex(name); }

    SkinFixture fixture;
    // Borrowed from the skin and null until a test sets it.
    MeshFile* skin_body_mesh = nullptr;
};

TEST_F(ActorSkinTest, TheFilesFillTheSkin)
{
    // The section Helmet_more names an accessory file that this test does not write. It must still
    // become a part of its own, and its name must not be taken for a further Helmet entry.
    fixture.WriteTestSkin("#Helmet_more\n{\nHelmet_missing = models\\actors\\parts\\none.def;\n}\n");
    ActorSkin* skin = ActorSkin::GetSkin(kTestSkin);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetFilePath(), kTestSkin);
    EXPECT_EQ(skin->GetBodyMeshPath(), "models\\actors\\tester.msh");
    EXPECT_EQ(skin->GetHeadMeshPaths(), (std::vector<std::string>{"models\\actors\\head_a.msh", "models\\actors\\head_b.msh"}));

    ASSERT_EQ(skin->GetBodyMaterialVariations().size(), 1u);
    const ActorSkin::MaterialVariation& uniform = *skin->GetBodyMaterialVariations()[0];
    EXPECT_EQ(uniform.name, "Uniform");
    EXPECT_EQ(uniform.replaced, "materials\\actors\\uniform.mtl");
    ASSERT_EQ(uniform.paths.size(), 3u);
    EXPECT_EQ(uniform.paths[0], "materials\\actors\\uniform_green.mtl");
    EXPECT_EQ(uniform.paths[2], "materials\\actors\\uniform_sand.mtl");

    const auto& parts = skin->GetBodyParts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->name, "Helmet");
    ASSERT_EQ(parts[0]->accessories.size(), 3u);
    EXPECT_EQ(parts[0]->accessories[1]->mesh_path, "models\\actors\\cap.msh");
    // Pin 0 means no pin. Such a mesh is merged into the body as a render block, while the pack
    // below carries the CRC of its pin's name and is bound there instead.
    EXPECT_EQ(parts[0]->accessories[0]->pin, 0u);
    // The empty entry keeps its place in the list, so a random choice among three can land on
    // "wear nothing".
    EXPECT_TRUE(parts[0]->accessories[2]->empty);
    EXPECT_EQ(parts[1]->name, "Pack");
    ASSERT_EQ(parts[1]->accessories.size(), 1u);
    EXPECT_EQ(parts[1]->accessories[0]->pin, CalcStringCRC32("pin_back"));
    // Each hidden section sets the bit of its number: sections 2 and 1 give 4 | 2 = 6.
    EXPECT_EQ(parts[1]->accessories[0]->hidden_body_sections, (1u << 2) | (1u << 1));
    // An accessory file that cannot be read is skipped; its part stays.
    EXPECT_EQ(parts[2]->name, "Helmet_more");
    EXPECT_TRUE(parts[2]->accessories.empty());
}

TEST_F(ActorSkinTest, CustomParametersAndTheirDefaults)
{
    // The part of a section's name before _CustomParams becomes the parameter's name, here Size,
    // and its lines become entries. The bare #CustomParams section holds single values; its gender
    // = female is there to be replaced by the skin file's male.
    fixture.WriteTestSkin("", "#Size_CustomParams\n{\nsmall = 1, two;\nlarge;\n}\n#CustomParams\n{\ngender = female;\n}\n");
    ActorSkin* skin = ActorSkin::GetSkin(kTestSkin);
    ASSERT_NE(skin, nullptr);
    struct Case {
        const char* name;
        const char* text;
        float number;
        int32_t integer;
    };
    // No text reads as 0 for the float but -1 for the integer. A text that is no number, such as
    // male, gives 0 for both, so -1 tells "no value" from "not a number". The integer of 72.5 is
    // cut to 72.
    const Case cases[] = {
        {"missing", nullptr, 0.0f, -1},
        {"plain", nullptr, 0.0f, -1},
        {"weight", "72.5", 72.5f, 72},
        // The body file reads first; the skin file's value of the same parameter comes last.
        {"gender", "male", 0.0f, 0},
    };
    for (const Case& c : cases) {
        const char* text = skin->GetCustomParamString(c.name);
        if (c.text) {
            ASSERT_NE(text, nullptr) << c.name;
            EXPECT_STREQ(text, c.text) << c.name;
        } else {
            EXPECT_EQ(text, nullptr) << c.name;
        }
        EXPECT_FLOAT_EQ(skin->GetCustomParamFloat(c.name), c.number) << c.name;
        EXPECT_EQ(skin->GetCustomParamInt(c.name), c.integer) << c.name;
    }
    const ActorSkin::CustomParam* size = skin->GetCustomParam("Size");
    ASSERT_NE(size, nullptr);
    ASSERT_EQ(size->entries.size(), 2u);
    EXPECT_EQ(size->entries[0]->name, "small");
    // Both values are optional pointers. The line "small = 1, two" fills both, while "large" alone
    // leaves first null, so they are checked before second is read.
    ASSERT_TRUE(size->entries[0]->first && size->entries[0]->second);
    EXPECT_EQ(*size->entries[0]->second, "two");
    EXPECT_EQ(size->entries[1]->first, nullptr);
    // Creating a parameter under a name that exists returns the existing one, so its entries are
    // kept and pointers to it stay good.
    EXPECT_EQ(skin->CreateCustomParam("Size"), size);
}

TEST_F(ActorSkinTest, FilesThatCannotBeReadGiveNoSkin)
{
    fixture.WriteTestSkin();
    // This skin file can be read itself, but the body file it names is not written, which must
    // fail the whole skin.
    fixture.Write("models/actors/skins/nobody.def", "#General\n{\nBody = models\\actors\\bodies\\none.def;\n}\n");
    fixture.Write("models/actors/skins/empty.def", "");
    for (const char* path : {"models\\actors\\skins\\missing.def", "models\\actors\\skins\\nobody.def",
                             "models\\actors\\skins\\empty.def"})
        EXPECT_EQ(ActorSkin::GetSkin(path), nullptr) << path;
    // A failed read must leave nothing in the cache, or a later request for the path could be
    // given a half-filled skin.
    EXPECT_EQ(ActorSkin::GetSkinCount(), 0);
}

TEST_F(ActorSkinTest, OneSkinPerFileWhateverTheCase)
{
    fixture.WriteTestSkin();
    ActorSkin* skin = ActorSkin::GetSkin(kTestSkin);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(ActorSkin::GetSkin("MODELS\\Actors\\Skins\\TESTER.def"), skin);
    // The folder and the bare name are joined into the same path, with the skins folder and the
    // .def extension added, so the cached skin is found again.
    EXPECT_EQ(ActorSkin::GetSkinOf("models\\actors\\", "tester"), skin);
    EXPECT_EQ(ActorSkin::GetSkinCount(), 1);
    ActorSkin::DestroyAll();
    EXPECT_EQ(ActorSkin::GetSkinCount(), 0);
}

TEST_F(ActorSkinTest, ALevelReplacementGivesTheAlternativeFile)
{
    fixture.WriteTestSkin();
    fixture.Write("models/actors/skins/yard.def", "#AlternativeSkins\n{\nRookie = tester;\n}\n");
    ActorSkin::LoadReplacementTable("maps\\demo\\yard.qew");
    // The file rookie.def is never written. The request succeeds because the table, searched
    // without regard to case, turns it into tester.def.
    ActorSkin* skin = ActorSkin::GetSkin("models\\actors\\skins\\ROOKIE.def");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetFilePath(), kTestSkin);
    // The skin is cached under the alternative's path, so asking for either name gives one shared
    // object.
    EXPECT_EQ(ActorSkin::GetSkin(kTestSkin), skin);
    // Destroying the skins also clears the replacements. The last lookup then looks for the real
    // rookie.def and finds none.
    ActorSkin::DestroyAll();
    EXPECT_TRUE(ActorSkin::GetReplacements().empty());
    EXPECT_EQ(ActorSkin::GetSkin("models\\actors\\skins\\rookie.def"), nullptr);
}

TEST_F(ActorSkinTest, TheTableIsNamedAfterTheLevelFileLessItsExtension)
{
    // A table for a name with nothing left once the extension goes, which no level may read.
    fixture.Write("models/actors/skins/.def", "#AlternativeSkins\n{\nRookie = tester;\n}\n");
    fixture.Write("models/actors/skins/yard.def", "#AlternativeSkins\n{\nRookie = tester;\n}\n");
    struct Case {
        const char* level;
        size_t replacements;
    };
    // Either kind of slash ends the folder. Names as short as an extension must read no table:
    // taking four characters off "yard" would leave nothing and lead to the file .def, whose one
    // replacement would show up in the count.
    const Case cases[] = {
        {"maps\\demo\\yard.qew", 1}, {"maps/demo/yard.qew", 1}, {"yard.qew", 1}, {"yard", 0},
        {"abc", 0},                  {"", 0},                   {"maps\\", 0},   {"maps/a.q", 0},
    };
    for (const Case& c : cases) {
        // Drops the previous case's replacements, so the count belongs to this level alone.
        ActorSkin::DestroyAll();
        ActorSkin::LoadReplacementTable(c.level);
        EXPECT_EQ(ActorSkin::GetReplacements().size(), c.replacements) << '"' << c.level << '"';
    }
}

TEST_F(ActorSkinTest, AReplacementWithoutAnAlternativeIsIgnored)
{
    fixture.Write("models/actors/skins/yard.def", "#AlternativeSkins\n{\nGhost;\nRookie = tester;\n}\n");
    ActorSkin::LoadReplacementTable("maps\\demo\\yard.qew");
    ASSERT_EQ(ActorSkin::GetReplacements().size(), 1u);
    EXPECT_EQ(ActorSkin::GetReplacements()[0].skin, "models\\actors\\skins\\Rookie.def");
    EXPECT_EQ(ActorSkin::GetReplacements()[0].alternative, "models\\actors\\skins\\tester.def");
    // A skin without a replacement comes back as the path that was given, so callers can use the
    // result without a check.
    EXPECT_EQ(ActorSkin::GetAlternativeSkin("models\\actors\\skins\\Ghost.def"), "models\\actors\\skins\\Ghost.def");
}

TEST_F(ActorSkinTest, ResourcesLoadAsOneAndUnloadOnlyWhenReady)
{
    fixture.WriteTestSkin();
    ActorSkin* skin = ActorSkin::GetSkin(kTestSkin);
    ASSERT_NE(skin, nullptr);
    EXPECT_FALSE(skin->UnloadResources());
    // True means that loading has started, not that it is done. The meshes arrive during settle(),
    // and a second request is refused both while loading and once loaded.
    EXPECT_TRUE(skin->LoadResources(0));
    EXPECT_TRUE(skin->isLoading());
    EXPECT_FALSE(skin->LoadResources(0));
    fixture.meshes.settle();
    EXPECT_EQ(skin->state(), ResourceOwner::State::Loaded);
    ASSERT_NE(skin->GetBodyMesh(), nullptr);
    EXPECT_EQ(skin->GetHeadMeshes().size(), 2u);
    // All three materials are loaded and not just one, because the choice is made later, each time
    // the skin is applied.
    EXPECT_EQ(skin->GetBodyMaterialVariations()[0]->loaded.size(), 3u);
    EXPECT_NE(skin->GetBodyParts()[1]->accessories[0]->mesh, nullptr);
    EXPECT_FALSE(skin->LoadResources(0));

    EXPECT_TRUE(skin->UnloadResources());
    EXPECT_TRUE(skin->isEmpty());
    // Unloading drops the meshes and materials but keeps the descriptions read from the files: the
    // variation and its paths are still there for the next load.
    EXPECT_EQ(skin->GetBodyMesh(), nullptr);
    EXPECT_TRUE(skin->GetHeadMeshes().empty());
    EXPECT_TRUE(skin->GetBodyMaterialVariations()[0]->loaded.empty());
    EXPECT_FALSE(skin->UnloadResources());
    // And again, as a body unloaded by a script and loaded later.
    skin->LoadResources(0);
    fixture.meshes.settle();
    EXPECT_EQ(skin->state(), ResourceOwner::State::Loaded);
}

// The choices replayed from the same seed of the process-wide sequence.
struct Expected {
    // Index into Helmet's three accessories; 2 is the empty one, which adds no block.
    size_t helmet;
    size_t head;
    size_t uniform;
};

// Draws in the order Apply does: one number per body part, even for a part with a single
// accessory, then the head, then the material. This fits the plain test skin; a further part such
// as a rack takes a draw before the head and shifts the rest. It uses up the shared sequence, so
// callers must seed again before applying.
Expected Replay(unsigned seed)
{
    srand(seed);
    Expected e{};
    e.helmet = size_t(rand()) % 3;
    rand();  // the pack's single accessory
    e.head = size_t(rand()) % 2;
    e.uniform = size_t(rand()) % 3;
    return e;
}

TEST_F(ActorSkinTest, ASeededSequenceChoosesAccessoriesHeadAndMaterials)
{
    fixture.WriteTestSkin();
    ActorSkin* skin = fixture.LoadedSkin(kTestSkin);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->state(), ResourceOwner::State::Loaded);
    skin_body_mesh = skin->GetBodyMesh();
    const ActorSkin::Accessory& pack = *skin->GetBodyParts()[1]->accessories[0];
    const auto& uniform = *skin->GetBodyMaterialVariations()[0];
    const int32_t head_block = BlockOf("head");
    const int32_t torso_block = BlockOf("torso");
    ASSERT_GE(head_block, 0);
    // Marks the accessories that came up, so that the end of the test can show that the seeds
    // covered all three and not just one branch.
    std::vector<bool> seen(3, false);
    for (unsigned seed = 1; seed <= 24; ++seed) {
        // Applying adds blocks and changes sets and materials on the drawn body, so each seed
        // starts with a new one.
        DrawnBody body(*skin);
        RenderableObject& drawn = body.drawn;
        RecordingSkinTarget& recorder = body.recorder;
        const int32_t blocks = drawn.GetRenderBlockCount();
        const Expected e = Replay(seed);
        srand(seed);
        skin->Apply(recorder, nullptr);
        seen[e.helmet] = true;

        // Helmet and cap merge one block each; "Empty" adds none.
        EXPECT_EQ(drawn.GetRenderBlockCount(), blocks + (e.helmet == 2 ? 0 : 1)) << seed;
        if (e.helmet != 2) {
            MeshFile* merged = skin->GetBodyParts()[0]->accessories[e.helmet]->mesh;
            // Blocks are appended, so the index of the merged block is the block count from before
            // applying.
            EXPECT_EQ(drawn.GetGeometrySet(blocks), merged->GetGeometrySet()) << seed;
        }
        // The pack has a pin, so it reaches the target as a single bind and is not part of the
        // block count above.
        ASSERT_EQ(recorder.binds.size(), 1u);
        EXPECT_EQ(recorder.binds[0], std::make_pair(pack.mesh, CalcStringCRC32("pin_back")));
        EXPECT_EQ(drawn.GetGeometrySet(head_block), skin->GetHeadMeshes()[e.head]->GetGeometrySet()) << seed;
        EXPECT_EQ(drawn.GetRenderMaterial(torso_block), uniform.loaded[e.uniform].get()) << seed;
    }
    EXPECT_EQ(seen, std::vector<bool>(3, true));
}

TEST_F(ActorSkinTest, ARackListedOnTheSkinAlwaysGetsItsAccessory)
{
    // In a rack parameter the entry's name is the rack asked for and its second value names the
    // accessory. The case differs on purpose in Rack_SMALL here and in ROYAL below, since both
    // comparisons ignore it.
    fixture.WriteTestSkin("#Rack\n{\nRack_small = models\\actors\\parts\\helmet.def;\nRack_big = models\\actors\\parts\\cap.def;\n}\n"
                          "#Rack_CustomParams\n{\nspiker = 1, Rack_SMALL;\nroyal = 1, Rack_big;\n}\n");
    ActorSkin* skin = fixture.LoadedSkin(kTestSkin);
    ASSERT_NE(skin, nullptr);
    const auto& rack = skin->GetBodyParts()[2]->accessories;
    ASSERT_EQ(rack.size(), 2u);
    struct Case {
        const char* rack;
        int forced;  // -1: random
    };
    const Case cases[] = {{"spiker", 0}, {"ROYAL", 1}, {"unlisted", -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        std::vector<bool> seen(2, false);
        for (unsigned seed = 1; seed <= 16; ++seed) {
            DrawnBody body(*skin);
            RenderableObject& drawn = body.drawn;
            RecordingSkinTarget& recorder = body.recorder;
            const int32_t blocks = drawn.GetRenderBlockCount();
            srand(seed);
            // The rack is the third part, so its draw follows those of the helmet and the pack.
            // The helmet's draw is needed in forced cases too, because it decides where the rack's
            // block lands.
            const size_t helmet = size_t(rand()) % 3;
            rand();
            const size_t drawn_rack = size_t(rand()) % 2;
            const size_t expected = c.forced >= 0 ? size_t(c.forced) : drawn_rack;
            srand(seed);
            skin->Apply(recorder, c.rack);
            seen[expected] = true;
            // The rack's block follows the helmet's (none for "Empty").
            const int32_t at = blocks + (helmet == 2 ? 0 : 1);
            ASSERT_GT(drawn.GetRenderBlockCount(), at);
            EXPECT_EQ(drawn.GetGeometrySet(at), rack[expected]->mesh->GetGeometrySet()) << (c.rack ? c.rack : "none");
        }
        // A forced rack gives one accessory for every seed; only the random cases can be expected
        // to show both.
        if (c.forced < 0) {
            EXPECT_EQ(seen, std::vector<bool>(2, true));
        }
    }
}

TEST_F(ActorSkinTest, AnAgeListedOnTheSkinAlwaysGetsItsMaterial)
{
    // The age's second value names a material of the Uniform variation, again without regard to
    // case. It is the middle one of three, so index 1 is expected whatever the seed draws.
    fixture.WriteTestSkin("", "#Age_CustomParams\n{\nold = 1, UNIFORMMaterial_grey;\n}\n");
    ActorSkin* skin = fixture.LoadedSkin(kTestSkin);
    ASSERT_NE(skin, nullptr);
    skin_body_mesh = skin->GetBodyMesh();
    const auto& uniform = *skin->GetBodyMaterialVariations()[0];
    for (const char* age : {"old", "young"}) {
        std::vector<bool> seen(3, false);
        for (unsigned seed = 1; seed <= 24; ++seed) {
            DrawnBody body(*skin);
            RenderableObject& drawn = body.drawn;
            RecordingSkinTarget& recorder = body.recorder;
            recorder.age = age;
            const Expected e = Replay(seed);
            const size_t expected = std::string(age) == "old" ? 1 : e.uniform;
            seen[expected] = true;
            srand(seed);
            skin->Apply(recorder, nullptr);
            EXPECT_EQ(drawn.GetRenderMaterial(BlockOf("torso")), uniform.loaded[expected].get()) << age << seed;
        }
        // For "old" the other two materials must not come up in any of the 24 seeds, while "young"
        // must reach all three.
        const std::vector<bool> only_grey = {false, true, false};
        EXPECT_EQ(seen, std::string(age) == "old" ? only_grey : std::vector<bool>(3, true)) << age;
    }
}

TEST_F(ActorSkinTest, AHeadSwapNeedsTheHeadBlockOnBothSides)
{
    struct Case {
        const char* name;
        std::vector<std::string> body_blocks;
        std::vector<std::string> head_blocks;
    };
    const Case cases[] = {
        {"body without head", {"torso", "face"}, {"head"}},
        {"head without head", {"torso", "head"}, {"face"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the skin cached by the previous case, so that the files written below are read.
        ActorSkin::DestroyAll();
        fixture.WriteTestSkin();
        // Written after WriteTestSkin so that these meshes replace the ones it wrote under the
        // same paths.
        fixture.WriteMesh("models/actors/tester.msh", c.body_blocks, "materials\\actors\\uniform.mtl");
        fixture.WriteMesh("models/actors/head_a.msh", c.head_blocks, "materials\\actors\\uniform.mtl");
        fixture.WriteMesh("models/actors/head_b.msh", c.head_blocks, "materials\\actors\\uniform.mtl");
        ActorSkin* skin = fixture.LoadedSkin(kTestSkin);
        ASSERT_NE(skin, nullptr);
        {
            // The inner block ends the drawn body's life before the skins and meshes it uses are
            // destroyed below.
            DrawnBody body(*skin);
            RenderableObject& drawn = body.drawn;
            RecordingSkinTarget& recorder = body.recorder;
            srand(1);
            skin->Apply(recorder, nullptr);
            // Both heads are checked, since the seed decides which of them Apply tries to swap in.
            for (MeshFile* head : skin->GetHeadMeshes()) {
                const RENDER_BLOCK* block = head->GetGeometrySet()->GetRenderBlock(0);
                ASSERT_NE(block, nullptr);
                // Neither borrowed the body's morph targets nor took its bones.
                EXPECT_FALSE(block->morphTargetsBorrowed);
                EXPECT_FALSE(block->boneMapAdapted);
            }
            // Each body in the table has two blocks, and both must still show the body's own set.
            for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(drawn.GetGeometrySet(i), skin->GetBodyMesh()->GetGeometrySet()) << i;
        }
        ActorSkin::DestroyAll();
        // The next case writes different meshes under the same paths, so the loaded ones go too,
        // after the skins that use them.
        fixture.meshes.meshes->destroyAll();
    }
}

}  // namespace
}  // namespace tvk::test
