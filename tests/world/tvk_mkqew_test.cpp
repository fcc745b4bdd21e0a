// Runs the built tvk-mkqew tool and reads its levels back through the engine; runs tvk-chunkdump
// on a level written by the engine to see the records laid out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "files/UChunkFile.h"
#include "objects/BoxTrigger.h"
#include "objects/DamageZone.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/RadialTrigger.h"
#include "objects/ResourceLoadHelper.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"
#include "world/LevelDescription.h"
#include "world/World.h"

namespace fs = std::filesystem;

namespace {

// Runs a tool of this build; its exit status, and its standard output and error in `output`.
int RunTool(const char* tool, const std::vector<std::string>& args, std::string* output = nullptr)
{
    // Quoting the program and its arguments one by one keeps paths with spaces, and names with
    // shell characters, in one piece.
    std::string command = tvk::test::ShellQuote((tvk::test::BinaryDir() / tool).string());
    for (const std::string& arg : args) command += " " + tvk::test::ShellQuote(arg);
    // The redirection is added outside the quotes so that the shell acts on it. It puts error
    // messages into `output`, where the tests look for them.
    return tvk::test::RunCommand(command + " 2>&1", output);
}

}  // namespace

TEST(TvkMkqew, WritesTheVersionAndScriptSourcesOfADescription)
{
    tvk::test::TempDir dir;
    // Script 7 has an indented body line, to check that the text is carried over as it stands.
    const fs::path description = dir.write("level.txt", std::string("# no objects yet\nversion 45\n"
                                                                    "script 7 \"intro\"\n  print(\"hi\")\nendscript\n"));
    // Nothing in the test creates "out", so the tool has to make the folder itself.
    const fs::path level = dir.path() / "out" / "level.qew";
    std::string output;
    ASSERT_EQ(RunTool("tvk-mkqew", {description.string(), level.string()}, &output), 0) << output;

    // Both roots point at the output folder, because the engine opens the level by a name relative
    // to them.
    tvk::platform::SetDataRoot(level.parent_path().string());
    tvk::platform::SetUserRoot(level.parent_path().string());
    {
        // The file lives in a block of its own so that it is closed before ResetRoots.
        UChunkFile file("level.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(tvk::ReadLevelVersion(&file), 45u);
        ASSERT_TRUE(file.OpenChunk("LuaScriptSources", UChunkFile::kAnyId, COT_NAME));
        // The id is stored in four bytes with the lowest first, so script 7 shows up as 7 in
        // id[0].
        uint8_t id[4];
        ASSERT_TRUE(file.GetNextArray(id, 4));
        EXPECT_EQ(id[0], 7);
        // GetNextString hands over a buffer that the caller must release with delete[], hence the
        // two calls below.
        char* name = nullptr;
        char* text = nullptr;
        ASSERT_TRUE(file.GetNextString(name));
        ASSERT_TRUE(file.GetNextString(text));
        EXPECT_STREQ(name, "intro");
        // The body keeps its indentation and its final line break; the "endscript" line is not
        // part of it.
        EXPECT_STREQ(text, "  print(\"hi\")\n");
        delete[] name;
        delete[] text;
        // Without objects no "Object" chunk is written, while "SoundBank" is there even though the
        // description names none.
        EXPECT_FALSE(file.ChunkExists("Object"));
        EXPECT_TRUE(file.ChunkExists("SoundBank"));
    }
    tvk::platform::ResetRoots();
    // No partial output may remain beside the finished level.
    EXPECT_FALSE(fs::exists(level.string() + ".part"));
}

TEST(TvkMkqew, RefusesClassesTheEngineDoesNotCreateAndLeavesNoFile)
{
    tvk::test::TempDir dir;
    const fs::path description = dir.write("bad.txt", std::string("version 43\nobject gpRailCamera 1 \"rail\"\nend\n"));
    const fs::path level = dir.path() / "bad.qew";
    std::string output;
    // Exit status 1 means the description was refused; a wrong command line, as in the last check
    // of this test, gives 2.
    EXPECT_EQ(RunTool("tvk-mkqew", {description.string(), level.string()}, &output), 1);
    EXPECT_NE(output.find("line 2: unknown class 'gpRailCamera'"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(level));
    EXPECT_FALSE(fs::exists(level.string() + ".part"));

    const fs::path broken = dir.write("broken.txt", std::string("object\n"));
    EXPECT_EQ(RunTool("tvk-mkqew", {broken.string(), level.string()}, &output), 1);
    EXPECT_NE(output.find("line 1: object takes a class"), std::string::npos) << output;
    EXPECT_EQ(RunTool("tvk-mkqew", {}, &output), 2);
}

TEST(TvkMkqew, WritesTriggersAndDamageZonesThatLoadBack)
{
    tvk::test::TempDir dir;
    // Three classes with typed properties: booleans, whole numbers and fractions, one object
    // without a name, and a link from the damage zone to the gate. In the damage zone the type is
    // written before the interval, and that order matters to the checks below.
    const fs::path description = dir.write(
        "triggers.txt", std::string("version 43\n"
                                    "object BoxTrigger 1 \"gate\"\n property \"TriggerOnce\" true\n"
                                    " property \"ZBase\" 4\n position 1 0 0\nend\n"
                                    "object RadialTrigger 2\n property \"Range\" 2.5\n property \"Exclusive\" true\nend\n"
                                    "object DamageZone 3 \"fire\"\n property \"Damage Type\" 1\n"
                                    " property \"Time Interval\" 0.5\n link 1 out\nend\n"));
    const fs::path level = dir.path() / "triggers.qew";
    std::string output;
    ASSERT_EQ(RunTool("tvk-mkqew", {description.string(), level.string()}, &output), 0) << output;

    tvk::test::ObjectStatics statics;
    // World::Load makes objects by class, so the classes have to be registered before the level is
    // read.
    ObjectFactory::getInstance().registerObjects();
    tvk::platform::SetDataRoot(dir.path().string());
    tvk::platform::SetUserRoot(dir.path().string());
    {
        // World and file are confined to this block, so both are gone before the roots are reset.
        World world(true);
        UChunkFile file("triggers.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
        // The cast gives null both for a missing id and for an object of another class, so the
        // null checks below cover both.
        auto* gate = dynamic_cast<BoxTrigger*>(BaseObject::GetObjectFromID(1));
        auto* ring = dynamic_cast<RadialTrigger*>(BaseObject::GetObjectFromID(2));
        auto* fire = dynamic_cast<DamageZone*>(BaseObject::GetObjectFromID(3));
        ASSERT_NE(gate, nullptr);
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(fire, nullptr);
        EXPECT_TRUE(gate->GetTriggerOnce());
        // "ZBase" 4 comes back as a half extent of 4, not as a full height to be halved.
        EXPECT_FLOAT_EQ(gate->GetHalfExtentZ(), 4.0f);
        EXPECT_FLOAT_EQ(gate->GetPosition().x, 1.0f);
        EXPECT_FLOAT_EQ(ring->GetRange(), 2.5f);
        EXPECT_TRUE(ring->GetExclusive());
        EXPECT_EQ(fire->GetDamageType(), 1u);
        // The description does not give this value: choosing damage type 1 fills it in. The
        // interval line follows the type line, so its 0.5 stands and the preset does not replace
        // it.
        EXPECT_FLOAT_EQ(fire->GetMaxDamage(), 10.0f) << "the fire preset";
        EXPECT_FLOAT_EQ(fire->GetTimeInterval(), 0.5f) << "written after the type";
        EXPECT_EQ(fire->GetLinkedObject(0), gate);
    }
    tvk::platform::ResetRoots();
}

TEST(TvkMkqew, DropLeavesOutANamedObjectItsScriptsAndTheLinksToIt)
{
    tvk::test::TempDir dir;
    // Links run from ring to gate, from fire to ring and, through "link 1 in", from gate to fire.
    // With the gate gone only the one from fire to ring can remain. The first script belongs to
    // the gate by its id 1, not by its name.
    const fs::path description = dir.write(
        "variant.txt", std::string("version 43\n"
                                   "object BoxTrigger 1 \"gate\"\nend\n"
                                   "object RadialTrigger 2 \"ring\"\n link 1 out\nend\n"
                                   "object DamageZone 3 \"fire\"\n link 2 out\n link 1 in\nend\n"
                                   "script 1 \"gate_script\"\nprint(1)\nendscript\n"
                                   "script 3 \"fire_script\"\nprint(3)\nendscript\n"));
    const fs::path level = dir.path() / "variant.qew";
    std::string output;
    ASSERT_EQ(RunTool("tvk-mkqew", {"-drop", "gate", description.string(), level.string()}, &output), 0) << output;

    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    tvk::platform::SetDataRoot(dir.path().string());
    tvk::platform::SetUserRoot(dir.path().string());
    {
        World world(true);
        UChunkFile file("variant.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
        EXPECT_EQ(BaseObject::GetObjectFromID(1), nullptr);
        BaseObject* ring = BaseObject::GetObjectFromID(2);
        BaseObject* fire = BaseObject::GetObjectFromID(3);
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(fire, nullptr);
        // The one link left is the incoming end of fire's "link 2 out"; ring's own "link 1 out"
        // went with the gate. A link counts at both of its ends.
        ASSERT_EQ(ring->GetLinkedObjectsCount(), 1) << "the link to the gate is gone on both sides";
        ASSERT_EQ(fire->GetLinkedObjectsCount(), 1);
        EXPECT_EQ(fire->GetLinkedObject(0), ring);
        ASSERT_TRUE(file.OpenChunk("LuaScriptSources", UChunkFile::kAnyId, COT_NAME));
        uint8_t id[4];
        ASSERT_TRUE(file.GetNextArray(id, 4));
        // The gate's script came first in the description, so finding 3 in the first record shows
        // that it was left out.
        EXPECT_EQ(id[0], 3) << "the gate's script is left out";
    }
    tvk::platform::ResetRoots();

    const fs::path refused = dir.path() / "refused.qew";
    // "gate" can be dropped but "lamp" does not exist. One unknown name refuses the whole run, and
    // no file is written.
    EXPECT_EQ(RunTool("tvk-mkqew", {"-drop", "gate", "-drop", "lamp", description.string(), refused.string()}, &output), 1);
    EXPECT_NE(output.find("no object named 'lamp' to leave out"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(refused));
    // The option takes the description's path as its name, which leaves a single path where the
    // tool needs two.
    EXPECT_EQ(RunTool("tvk-mkqew", {"-drop", description.string(), refused.string()}, &output), 2) << "a drop without its name";
}

// An actor's weapon is one of the names the data root's weapon list gives: without that list it
// keeps no name and the description is refused; with it the level holds the weapon's name.
TEST(TvkMkqew, TheDataRootsWeaponListLetsAnActorKeepItsWeapon)
{
    tvk::test::TempDir dir;
    // The entry has no field for a name: "rifle" comes from the path of the weapon's definition
    // file.
    dir.write("data/models/weapons/weapons.def",
              "#weapons\n{\n    file = \"models\\weapons\\rifle\\rifle.def\";\n}\n");
    const fs::path description =
        dir.write("armed.txt", std::string("version 43\nobject Actor 1 \"gunner\"\n  property \"Weapon\" \"rifle\"\nend\n"));
    const fs::path level = dir.path() / "armed.qew";
    std::string output;
    // Without a data root the actor drops the unknown name. The tool reports this and does not
    // write a level that has lost its weapon.
    EXPECT_EQ(RunTool("tvk-mkqew", {description.string(), level.string()}, &output), 1);
    EXPECT_NE(output.find("class 'Actor' does not keep 'rifle' as property 'Weapon'"), std::string::npos) << output;
    // A data root that does not exist adds a message about the missing list, and the description
    // is still refused.
    EXPECT_EQ(RunTool("tvk-mkqew", {"-data", (dir.path() / "nowhere").string(), description.string(), level.string()}, &output),
              1);
    EXPECT_NE(output.find("no weapon list"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(level));
    ASSERT_EQ(RunTool("tvk-mkqew", {"-data", (dir.path() / "data").string(), description.string(), level.string()}, &output), 0)
        << output;

    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    // The list is looked up under the data root, so the root points at "data" while the list is
    // read and moves to the level's folder afterwards.
    tvk::platform::SetDataRoot((dir.path() / "data").string());
    // The names have to be in place before the level is loaded, because an actor keeps only a
    // weapon that the list gives.
    ASSERT_TRUE(Actor::LoadWeaponsDef(Actor::kWeaponsDefinition));
    tvk::platform::SetDataRoot(dir.path().string());
    tvk::platform::SetUserRoot(dir.path().string());
    {
        World world(true);
        UChunkFile file("armed.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
        auto* gunner = dynamic_cast<Actor*>(BaseObject::GetObjectFromID(1));
        ASSERT_NE(gunner, nullptr);
        EXPECT_STREQ(gunner->GetWeaponByName().c_str(), "rifle");
    }
    // The names belong to the Actor class and not to the world, so they outlive it and are
    // released here, before the next test.
    Actor::DestroyNames();
    tvk::platform::ResetRoots();
}

// An AI point's "Animations Pack" names a stage of the action-point definitions, which a data root
// may hold among files of another folder: each list is read from the first root that has it.
TEST(TvkMkqew, TheStagesOfALaterDataRootLetACoverKeepItsPack)
{
    tvk::test::TempDir dir;
    // An empty list is enough: the file has to be found, while no weapon is needed from it.
    dir.write("data/models/weapons/weapons.def", "#weapons\n{\n}\n");
    // This root holds the stages but no weapon list and the other root the reverse, so neither
    // will do alone.
    dir.write("loose/animations/animations_actionpoint.def",
              "#stages\n{\nname = upright, upright\nname = crouch, crouch\n}\n#action_pos_names\n{\n}\n"
              "#attack_pos_names\n{\n}\n");
    const fs::path description = dir.write(
        "cover.txt", std::string("version 43\nobject AICoverStatic 1 \"cover\"\n  property \"Animations Pack\" \"crouch\"\nend\n"));
    const fs::path level = dir.path() / "cover.qew";
    std::string output;
    // With the first root alone the output has both the cause, the missing stages, and its effect,
    // the property that is not kept.
    EXPECT_EQ(RunTool("tvk-mkqew", {"-data", (dir.path() / "data").string(), description.string(), level.string()}, &output),
              1);
    EXPECT_NE(output.find("no action-point stages"), std::string::npos) << output;
    EXPECT_NE(output.find("does not keep 'crouch' as property 'Animations Pack'"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(level));
    ASSERT_EQ(RunTool("tvk-mkqew", {"-data", (dir.path() / "data").string(), "-data", (dir.path() / "loose").string(),
                                    description.string(), level.string()},
                      &output),
              0)
        << output;
    // The second root has no weapon list, and that must not hide the one already found in the
    // first.
    EXPECT_EQ(output.find("no weapon list"), std::string::npos) << "the weapons come from the first root: " << output;
    // The level is searched as raw bytes, not loaded: the pack's name has to be in the file,
    // wherever it stands.
    const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(level);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("crouch"), std::string::npos);
}

TEST(TvkChunkdump, ShowsTheLevelObjectRecordsArrayByArray)
{
    tvk::test::ObjectStatics statics;
    tvk::test::FileRoots roots;
    tvk::LevelSource source;
    std::string error;
    // The gate has one outgoing link and one incoming link with a helper, while objects 11 and 12
    // declare none themselves. A link recorded at one end only would therefore show up in their
    // link counts.
    ASSERT_TRUE(tvk::ParseLevelSource("version 43\nobject TestObject 10 \"gate\"\n link 11 out\n link 12 in helper 12\nend\n"
                                      "object TestObject 11\nend\nobject TestObject 12\nend\n",
                                      source, error))
        << error;
    {
        // The block ends the file object before the tool opens the same level.
        UChunkFile file("level.qew", CFM_WRITE);
        ASSERT_TRUE(tvk::WriteLevel(source, file, error)) << error;
        ASSERT_TRUE(file.CloseChunkFile());
    }
    std::string output;
    // "-p 4" limits the bytes shown to four per array, so the lines below give an array's full
    // size but just its beginning.
    ASSERT_EQ(RunTool("tvk-chunkdump", {"-p", "4", (roots.user().path() / "level.qew").string()}, &output), 0) << output;
    // The gate's "Object" chunk: type (world), type, id, name, link count, links, property count,
    // then name, type code and text of each property.
    const char* expected[] = {
        "chunk 1 \"Object\" id 0, 16 arrays",
        "  [0] 4 bytes   c8 00 00 00",
        "  [1] 4 bytes   c8 00 00 00",
        "  [2] 4 bytes   0a 00 00 00",
        "  [3] 5 bytes   67 61 74 65",
        "  [4] 4 bytes   02 00 00 00",
        "  [5] 24 bytes   0b 00 00 00",
        "  [6] 4 bytes   03 00 00 00",
        "  [7] 17 bytes   30 20 45 78",
        "  [8] 4 bytes   07 00 00 00",
        "  [9] 3 bytes   33 31 00",
        "  [10] 17 bytes   41 75 74 68",
        "  [11] 4 bytes   09 00 00 00",
        "  [12] 1 bytes   00",
        "chunk 2 \"Object\" id 0, 16 arrays",
        "  [4] 4 bytes   01 00 00 00",
    };
    size_t at = 0;
    for (const char* line : expected) {
        // Each search starts where the last match began, so the lines must appear in this order,
        // though others may lie between them. Two equal entries in a row would match the same
        // place; here they all differ.
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing: " << line << "\n" << output;
        at = found;
    }
}

TEST(TvkMkqew, WritesPrefabAndSceneFilesThatTheEngineLoads)
{
    tvk::test::TempDir dir;
    // The root stands at (0, 5, 0) and the loader at (1, 5, 0), so the loader's offset from the
    // root is (1, 0, 0). The preset changes the custom parameter, removes a property value and
    // gives "lamp" two materials.
    const fs::path prefab = dir.write("box.txt", std::string(R"(kind prefab
version 44
scenefile "scenes/box.scn"
object PrefabPosition 1 "root"
  link 2 out
  position 0 5 0
end
object ResourceLoadHelper 2 "loader"
  property "+ Load Resources" false
  position 1 5 0
end
custom "health" int "100" "data" "50" "100"
preset "weak"
  value "~Custom Param~" "health" int "10"
  remove "loader" "+ Load Resources" bool "true"
  material "lamp" 2 "materials/a.mtl"
  material "lamp" 5 "materials/b.mtl"
endpreset
)"));
    const fs::path scene = dir.write("yard.txt", std::string("kind scene\nprefab \"props/box.fab\"\n  instance \"box_1\" 7 0 0\n"));
    // The level holds no objects of its own. Whatever the world contains below has come by way of
    // the scene it names and the prefab that scene names.
    const fs::path level = dir.write("level.txt", std::string("version 43\nscenefile \"scenes/yard.scn\"\n"));
    std::string output;
    // The output paths have to match the names used inside the descriptions, because the engine
    // follows those names from the level to the scene and on to the prefab.
    ASSERT_EQ(RunTool("tvk-mkqew", {prefab.string(), (dir.path() / "props/box.fab").string()}, &output), 0) << output;
    ASSERT_EQ(RunTool("tvk-mkqew", {scene.string(), (dir.path() / "scenes/yard.scn").string()}, &output), 0) << output;
    ASSERT_EQ(RunTool("tvk-mkqew", {level.string(), (dir.path() / "maps/yard.qew").string()}, &output), 0) << output;

    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    tvk::platform::SetDataRoot(dir.path().string());
    tvk::platform::SetUserRoot(dir.path().string());
    {
        UChunkFile version_check("props/box.fab", CFM_READ);
        ASSERT_TRUE(version_check.IsValid());
        EXPECT_EQ(tvk::ReadLevelVersion(&version_check), 44u) << "the prefab carries the version the engine checks";
    }
    {
        World world(true);
        UChunkFile file("maps/yard.qew", CFM_READ);
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
        EXPECT_EQ(world.GetMapVersion(), 43u) << "merging the prefab (version 44) leaves the level's own";
        // The same holds for the checksum: it stays that of the level file, although other files
        // are read during the load.
        EXPECT_EQ(world.GetDataCRC(), file.GetDataCRC());
        EXPECT_STREQ(world.getMapPath(), "maps/yard.qew");
        auto* box = dynamic_cast<PrefabPosition*>(BaseObject::FindObject("box_1", nullptr, 0));
        ASSERT_NE(box, nullptr) << "the scene's instance";
        // The prefab's root does not appear as a child: box_1 takes its place, and the loader is
        // the one child left.
        ASSERT_EQ(box->GetChildObjectsCount(), 1);
        auto* loader = dynamic_cast<ResourceLoadHelper*>(box->GetChildObject(0));
        ASSERT_NE(loader, nullptr);
        EXPECT_FALSE(loader->IsLoaded());
        // The instance stands at x 7 and the loader 1 to the right of the root, so 7 + (1 - 0) =
        // 8.
        EXPECT_FLOAT_EQ(loader->GetPosition().x, 8.0f) << "placed relative to the root";
        // The root's "link 2 out" now belongs to the instance, and it is looked up by the id the
        // loader has in this world, not by the description's 2.
        EXPECT_GE(box->FindLinkedObject(loader->GetID()), 0);
        PrefabTemplate* prefab_template = box->GetPrefabTemplate();
        ASSERT_NE(prefab_template, nullptr);
        EXPECT_STREQ(prefab_template->GetSceneFileName(), "scenes/box.scn");
        // Preset names are found ignoring case: the description says "weak".
        ASSERT_NE(prefab_template->GetPreset("WEAK"), nullptr);
        const auto& materials = prefab_template->GetPreset("weak")->getMaterialList();
        ASSERT_EQ(materials.GetCount(), 1) << "the overrides of one object form one record";
        EXPECT_EQ(materials[0]->GetSubMaterials().GetCount(), 2);
        // The materials keep the order of the description, key 2 before key 5.
        EXPECT_EQ(materials[0]->GetSubMaterials()[1]->GetMaterialKey(), 5u);
        EXPECT_FALSE(prefab_template->GetPreset("weak")->getPrefabParamRemoveList().isEmpty());
        PrefabCustomParam* health = prefab_template->GetCustomParam("health");
        ASSERT_NE(health, nullptr);
        // After the name and kind, the custom line gives the default "100", this data text, and
        // then the two values "50" and "100".
        EXPECT_STREQ(health->GetData(), "data");
        EXPECT_EQ(health->GetValueCount(), 2);
        // No preset is applied yet, so this is the default. Once "weak" is applied, its value for
        // "~Custom Param~" brings it down to 10.
        EXPECT_EQ(box->GetCustomParamInt("health"), 100);
        EXPECT_TRUE(box->ApplyPreset("weak"));
        EXPECT_EQ(box->GetCustomParamInt("health"), 10);
    }
    tvk::platform::ResetRoots();
}

TEST(TvkMkqew, RefusesPrefabsAndScenesTheEngineWouldNotRead)
{
    tvk::test::TempDir dir;
    // One character over the 255 that names may have. Value texts have a lower limit of 254, so
    // their case in the table uses 255 digits.
    const std::string long_name(256, 'x');
    // Pairs a description with the start of the message it must cause. The line reported is that
    // of the statement at fault: a preset that is not closed is reported where it opens, not at
    // the end of the text.
    const std::pair<std::string, std::string> cases[] = {
        {"kind prefab\nversion 36\n", "line 1: the engine refuses prefab files of version 36 and below"},
        {"version 36\nobject PrefabPosition 1\nend\n", "line 2: placed prefabs of levels of version 36"},
        {"version 43\nobject ResourceLoadHelper 1\n  prefab \"a.fab\"\nend\n", "line 3: class 'ResourceLoadHelper' is not a placed prefab"},
        {"version 43\nobject PrefabPosition 1\n  prefab \"" + long_name + "\"\nend\n", "line 3: a prefab file name longer than 255"},
        {"version 43\nobject PrefabPosition 1\n  value \"\" \"p\" nosuchtype \"1\"\nend\n", "line 3: unknown property type 'nosuchtype'"},
        {"version 43\nobject PrefabPosition 1\n  value \"\" \"p\" int \"" + std::string(255, '1') + "\"\nend\n",
         "line 3: a value text longer than 254"},
        {"kind prefab\npreset \"a\"\n  value \"x\" \"p\" int \"1\"\n", "line 2: preset without endpreset"},
        {"kind prefab\npreset \"a\"\nobject PrefabPosition 1\nend\nendpreset\n", "line 3: object inside a preset"},
        {"kind prefab\npreset \"a\"\n  material \"" + long_name + "\" 1 \"m\"\nendpreset\n", "line 3: an object name longer than 255"},
        {"kind prefab\ncustom \"c\" sometimes \"1\"\n", "line 2: custom takes a name, a kind"},
        {"version 43\nkind prefab\n", "line 2: kind must be the first statement"},
        {"kind level\npreset \"a\"\nendpreset\n", "line 2: 'preset' belongs to a prefab description"},
        {"kind scene\ninstance \"a\" 1 2 3\n", "line 2: instance before its prefab or mesh group"},
        {"kind scene\nmesh \"m.msh\"\n  instance \"" + long_name + "\" 1 2 3\n", "line 3: an instance name longer than 255"},
        {"kind scene\nmesh \"m.msh\"\n  instance \"a\" 1 2\n", "line 3: instance takes a name and a position"},
        {"kind scene\nobject PrefabPosition 1\nend\n", "line 2: a scene holds prefab and mesh groups only"},
    };
    int n = 0;
    for (const auto& [description, message] : cases) {
        const fs::path text = dir.write("bad" + std::to_string(n) + ".txt", description);
        // The number goes up here and not in the line above, so a description and its output share
        // one number.
        const fs::path out = dir.path() / ("bad" + std::to_string(n++) + ".out");
        std::string output;
        // Status 1 and not 2: the command line is right and the description is what gets refused.
        EXPECT_EQ(RunTool("tvk-mkqew", {text.string(), out.string()}, &output), 1) << description;
        EXPECT_NE(output.find(message), std::string::npos) << description << "\n" << output;
        EXPECT_FALSE(fs::exists(out));
    }
}
