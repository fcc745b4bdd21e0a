// Level files: the objects of "Object" chunks loaded in two phases, merged with re-numbering,
// filtered by platform, saved; the level's script sources; the level description; damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BuildSwitches.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "objects/BaseObject.h"
#include "objects/ObjectFactory.h"
#include "objects/TransformObject.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/ScriptFixture.h"
#include "support/TestSupport.h"
#include "world/LevelDescription.h"
#include "world/World.h"
#include "world/WorldSeam.h"

using tvk::test::ChunkContent;
using tvk::test::ObjectChunk;
using tvk::test::ObjectRecord;
using tvk::test::TestObject;
using tvk::test::VersionChunk;

namespace {

constexpr uint32_t kType = tvk::test::kTestObjectType;
constexpr uint32_t kPcOnlyType = 201;

// A class whose objects start exported to the PC only.
class PcOnlyObject : public TestObject {
public:
    // The constructor sets the export flags, so an object whose record carries no property arrays
    // is still exported to the PC only. The version test relies on this for levels up to version
    // 36.
    PcOnlyObject()
    {
        SetType(kPcOnlyType);
        SetExportFlags(EXPORT_PC);
    }
    static BaseObject* createNew() { return new PcOnlyObject(); }
};

constexpr uint32_t kPlacedType = 202;

// A level object whose record cannot be written.
class UnsavableObject : public TestObject {
public:
    // Fails without writing anything, so that a test can see whether the world passes on the
    // failure of a single object.
    int Save(UChunkFile*, uint32_t, WorldSaveOptions*) override { return -1; }
};

// A creatable class with a placement.
class PlacedObject : public TransformObject {
public:
    PlacedObject() { SetType(kPlacedType); }
    static BaseObject* createNew() { return new PlacedObject(); }
};

// The level description of the sample level of the fixture builder.
const char kSampleDescription[] = R"(# the fixture builder's sample level
version 43
object TestObject 10 "gate"
  property "0 ExportPlatform" 31
  property "Authority Script" "scripts/gate.lua"
  link 11 out
  link 12 in helper 12
end
object TestObject 11 "lever"
end
object TestObject 12            # unnamed
  property "0 ExportPlatform" 1
end
script 10 "gate_logic"
Script = {}
endscript
)";

// Fixture for loading levels from memory or disk into one world. The world is declared last and so
// is destroyed first, while the object statics, the file roots and the script files still stand.
class LevelFileTest : public ::testing::Test {
protected:
    // Loads the chunks as a level named `name` into the world; the level's version as the map
    // loader reads it.
    uint32_t Load(const std::vector<ChunkContent>& chunks, const char* name = "maps/m1/m1.qew",
                  WorldLoadOptions* options = nullptr)
    {
        // The chunk file is given a pointer to these bytes, so the vector has to live until the
        // load is done. The name is only the path the level goes by; nothing is read from disk
        // here.
        const std::vector<uint8_t> bytes = tvk::test::LevelFile(chunks);
        UChunkFile file(name, bytes.data(), uint32_t(bytes.size()));
        EXPECT_TRUE(file.IsValid());
        const uint32_t version = tvk::ReadLevelVersion(&file);
        world.Load(&file, version, options);
        return version;
    }

    // Null both for an id nobody holds and for an object of another class, so tests can use it to
    // check that an object is absent.
    TestObject* Object(uint32_t id) { return dynamic_cast<TestObject*>(BaseObject::GetObjectFromID(id)); }

    tvk::test::ObjectStatics statics;
    tvk::test::FileRoots roots;
    tvk::test::TestScriptFiles scripts;
    World world{true};
};

// Parses a description, writes the level to disk and reads the raw bytes back. A parse or write
// failure returns no bytes and leaves the reason in error. A failed close or read back sets error
// but still returns bytes, so a caller that needs certainty has to look at error too.
std::vector<uint8_t> WrittenLevel(const std::string& description, const char* name, std::string& error)
{
    tvk::LevelSource source;
    if (!tvk::ParseLevelSource(description, source, error)) return {};
    FileObject::CreatePathRecursive(name, true);
    {
        // The inner scope ends the writer before the same file is opened for reading below.
        UChunkFile file(name, CFM_WRITE);
        if (!file.IsValid()) {
            error = "cannot create";
            return {};
        }
        if (!tvk::WriteLevel(source, file, error)) return {};
        // Closed by hand because the destructor could not report a failure.
        if (!file.CloseChunkFile()) error = "cannot close";
    }
    FileObject in(name, FOM_READ);
    std::vector<uint8_t> bytes(in.GetFileSize());
    if (in.Read(bytes.data(), uint32_t(bytes.size())) != int(bytes.size())) error = "cannot read back";
    return bytes;
}

}  // namespace

TEST_F(LevelFileTest, ALevelLoadsWithIdsNamesPropertiesAndLinks)
{
    EXPECT_EQ(Load(tvk::test::SampleLevel()), 43u);
    EXPECT_EQ(world.GetMapVersion(), 43u);
    EXPECT_STREQ(world.getMapPath(), "maps/m1/m1.qew");
    ASSERT_EQ(world.GetObjectList().GetCount(), 3);
    TestObject* gate = Object(10);
    TestObject* lever = Object(11);
    TestObject* lamp = Object(12);
    ASSERT_TRUE(gate && lever && lamp);
    EXPECT_EQ(world.GetObjectList()[0], gate);
    EXPECT_STREQ(gate->GetName(), "gate");
    EXPECT_STREQ(lever->GetName(), "lever");
    // A record without a name gives a null name, not an empty one, and counting by a null name
    // below finds nothing although this object has none.
    EXPECT_EQ(lamp->GetName(), nullptr);
    EXPECT_EQ(lamp->GetExportFlags(), 1u);
    EXPECT_TRUE(gate->IsInWorld());
    EXPECT_EQ(world.ObjectByName(0, "lever"), lever);
    EXPECT_EQ(world.CountByName(nullptr), 0);

    // The gate's record names the lever as outgoing (1) and the lamp as incoming (-1). Each
    // partner must show the same link with the opposite sign, and the helper id 12 must have
    // become a pointer to the lamp.
    ASSERT_EQ(gate->GetLinkedObjectsCount(), 2);
    EXPECT_EQ(gate->GetLinkList()[0].linked_object, lever);
    EXPECT_EQ(gate->GetLinkDirection(0), 1);
    EXPECT_EQ(gate->GetLinkList()[1].linked_object, lamp);
    EXPECT_EQ(gate->GetLinkDirection(1), -1);
    EXPECT_EQ(gate->GetLinkList()[1].helper_object, lamp);
    EXPECT_EQ(lever->GetLinkDirection(0), -1);
    EXPECT_EQ(lamp->GetLinkDirection(0), 1);

    // The loader's id generator continues after the level's ids.
    EXPECT_EQ(BaseObject::GetLastObjectID(), 12u);
    EXPECT_EQ(world.GetDataCRC(), tvk::test::BuildChunkFile(tvk::test::SampleLevel()).dataCRC);
}

TEST_F(LevelFileTest, TheVersionDecidesThePropertyArraysAndTheWiiBit)
{
    // The loader makes objects through the factory by type id, so the class has to be known there
    // before the first load.
    ObjectFactory::getInstance().RegisterFactoryMethod("PcOnlyObject", kPcOnlyType, &PcOnlyObject::createNew);
    struct Case {
        bool with_chunk;
        uint32_t version;
        uint32_t expected_version;
        bool wii_bit;
    };
    // No version chunk means 42. Version 32 is the one case here that gains the Wii bit, and 33 is
    // the first without it; 36 and 37 lie on either side of the version where property arrays
    // begin.
    const Case cases[] = {{false, 0, 42, false}, {true, 32, 32, true}, {true, 33, 33, false}, {true, 36, 36, false},
                          {true, 37, 37, false}};
    // All cases load into the same world, so each object needs an id of its own.
    uint32_t id = 1;
    for (const Case& c : cases) {
        // Versions above 36 carry the property arrays: the export byte read says PC only.
        ObjectRecord record{kPcOnlyType, id, "", {}, {}, c.expected_version > 36};
        if (record.with_properties) record.properties.push_back({"0 ExportPlatform", 7, "1"});
        std::vector<ChunkContent> chunks{ObjectChunk(record)};
        if (c.with_chunk) chunks.insert(chunks.begin(), VersionChunk(c.version));
        EXPECT_EQ(Load(chunks), c.expected_version);
        TestObject* object = Object(id);
        ASSERT_NE(object, nullptr) << c.expected_version;
        EXPECT_EQ(object->IsSet(World::WII_EXPORT_FLAG), c.wii_bit) << c.expected_version;
        // The export flags sit in the top byte of the object's flags, so the PC's value 1 shows up
        // as 0x01000000. Up to version 36 it comes from the constructor, from 37 on from the
        // property.
        EXPECT_TRUE(object->IsSet(0x01000000)) << c.expected_version;
        ++id;
    }
    // A "Version" chunk that does not hold one u32 reads as the default.
    const std::vector<uint8_t> bytes = tvk::test::LevelFile({{"Version", 0, {{1, 2}}}});
    UChunkFile file("v.qew", bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(tvk::ReadLevelVersion(&file), 42u);
}

TEST_F(LevelFileTest, AMergeRenumbersFromTheFirstFreeIdAndDropsLinksLeavingTheFile)
{
    Load(tvk::test::SampleLevel());
    SimpleListDynamic<BaseObject*, 4, 0> created;
    WorldLoadOptions options;
    // The file's lowest id is 100, so its objects move by 400: 100, 101 and 102 become 500, 501
    // and 502.
    options.first_free_id = 500;
    options.loaded_objects = &created;
    // Ids of the prefab file are only stored while it loads, as the prefab loader does.
    BaseObject::SetHasValidID(false);
    tvk::test::LogCapture log;
    // The first object links to 101, which is in this file, and to 10, which belongs to the level
    // already loaded. Only the first link may survive, since ids in a merged file refer to that
    // file alone.
    Load({ObjectChunk({kType, 100, "p1", {{101, -1, 1}, {10, -1, 1}}, {}}), ObjectChunk({kType, 101, "p2", {{100, -1, -1}}, {}}),
          ObjectChunk({kType, 102, "p3", {}, {}})},
         "maps/prefab.fab", &options);
    // The load changes the caller's options: the first free id goes in as 500 and comes back as
    // the offset, 500 - 100 = 400.
    EXPECT_EQ(options.first_free_id, 400);
    ASSERT_EQ(created.GetCount(), 3);
    EXPECT_EQ(created[0]->GetID(), 500u);
    EXPECT_EQ(created[1]->GetID(), 501u);
    EXPECT_EQ(created[2]->GetID(), 502u);
    EXPECT_EQ(BaseObject::GetObjectFromID(500), created[0]);
    EXPECT_TRUE(log.contains("Removing dead link. Object: 100 -> 10"));
    ASSERT_EQ(created[0]->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(created[0]->GetLinkList()[0].linked_object, created[1]);
    EXPECT_EQ(Object(10)->FindLinkedObject(500), -1) << "the level's object never hears of the dropped link";
    EXPECT_STREQ(world.getMapPath(), "maps/m1/m1.qew") << "a merge leaves the level's path alone";
    EXPECT_EQ(world.GetObjectList().GetCount(), 6);
}

// The seams hear a level's path before its objects read their records (the actors take the
// level's skin replacements from it), once per level; a prefab merged into the level is not a
// level of its own.
TEST_F(LevelFileTest, TheSeamsHearTheLevelsPathBeforeItsObjectsAndNotAMergesPath)
{
    // Writes down the seam calls in the order they arrive. It installs itself when built and
    // uninstalls itself when destroyed, which happens before the fixture's world goes.
    struct PathWatch : tvk::WorldSeam {
        explicit PathWatch(World& w) : world(w) { Install(this); }
        ~PathWatch() override { Uninstall(this); }
        void OnLevelLoadBegin(World&) override { heard.push_back("begin"); }
        void OnLevelPathKnown(World& loading, const char* path) override
        {
            // The object count at the moment of the call is what proves the order: 0 means that
            // the path came before any object was in the world.
            heard.push_back(std::string(path) + (&loading == &world ? "" : " (another world)") + " with " +
                            std::to_string(loading.GetObjectList().GetCount()) + " objects");
        }
        World& world;
        std::vector<std::string> heard;
    } watch(world);
    Load(tvk::test::SampleLevel());
    EXPECT_EQ(watch.heard, (std::vector<std::string>{"begin", "maps/m1/m1.qew with 0 objects"}));
    watch.heard.clear();
    WorldLoadOptions options;
    options.first_free_id = 500;
    BaseObject::SetHasValidID(false);
    Load({ObjectChunk({kType, 100, "p1", {}, {}})}, "maps/prefab.fab", &options);
    EXPECT_EQ(watch.heard, (std::vector<std::string>{"begin"}));
}

TEST_F(LevelFileTest, AMergeWhoseIdsCannotMoveIntoTheValidRangeIsRefusedWhole)
{
    // Moved to start at 1000, the largest id would pass the valid range: nothing of the file is
    // merged, and every object of it counts as refused.
    SimpleListDynamic<BaseObject*, 4, 0> created;
    WorldLoadOptions options;
    options.first_free_id = 1000;
    options.loaded_objects = &created;
    BaseObject::SetHasValidID(false);
    // Compared after the load, this shows that the refusal leaves no object alive that the world
    // does not know about.
    const int live = TestObject::s_live;
    tvk::test::LogCapture log;
    // The ids span 1 to 0x7FFFFFFF. Starting at 1000 would add 999 to each, and the top one is
    // already the largest valid id.
    Load({ObjectChunk({kType, 1, "low", {{0x7FFFFFFF, 0x7FFFFFFF, 1}}, {}}),
          ObjectChunk({kType, 0x7FFFFFFF, "high", {{1, -1, -1}}, {}})},
         "maps/prefab.fab", &options);
    EXPECT_EQ(created.GetCount(), 0);
    EXPECT_EQ(options.refused_records, 2);
    EXPECT_EQ(TestObject::s_live, live);
    EXPECT_EQ(world.GetObjectList().GetCount(), 0);
    EXPECT_EQ(BaseObject::FindObject("high", nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("do not fit"));

    // The same ids with room behind the first free id merge.
    options = WorldLoadOptions();
    // With 1 as the first free id the offset is 0, so both ids stay as they are and the top one
    // just fits.
    options.first_free_id = 1;
    options.loaded_objects = &created;
    BaseObject::SetHasValidID(false);
    Load({ObjectChunk({kType, 1, "low", {{0x7FFFFFFF, -1, 1}}, {}}), ObjectChunk({kType, 0x7FFFFFFF, "high", {{1, -1, -1}}, {}})},
         "maps/prefab.fab", &options);
    ASSERT_EQ(created.GetCount(), 2);
    EXPECT_EQ(created[1]->GetID(), 0x7FFFFFFFu);
    EXPECT_EQ(created[0]->GetLinkList()[0].linked_object, created[1]);
}

TEST_F(LevelFileTest, RecordsWithIdsBeyondTheValidRangeAreRefused)
{
    tvk::test::LogCapture log;
    // 0x7FFFFFFF is the last valid id and 0x80000000 the first beyond it. The two sound records
    // stand on either side of the refused ones, so a refusal must not end the load.
    Load({ObjectChunk({kType, 1, "low", {}, {}}), ObjectChunk({kType, 0x80000000u, "beyond", {}, {}}),
          ObjectChunk({kType, 0xFFFFFFFFu, "none", {}, {}}), ObjectChunk({kType, 0x7FFFFFFF, "top", {}, {}})});
    ASSERT_EQ(world.GetObjectList().GetCount(), 2);
    EXPECT_NE(Object(1), nullptr);
    EXPECT_NE(Object(0x7FFFFFFF), nullptr);
    EXPECT_EQ(BaseObject::FindObject("beyond", nullptr, 0), nullptr);
    EXPECT_EQ(BaseObject::FindObject("none", nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("id outside the valid range"));
}

TEST_F(LevelFileTest, ObjectsForOtherPlatformsAreDeletedAfterLoading)
{
    SimpleListDynamic<BaseObject*, 4, 0> created;
    WorldLoadOptions options;
    options.loaded_objects = &created;
    const int live = TestObject::s_live;
    // The two objects are linked to each other, and the second is exported to another platform
    // only. It therefore has to exist while links are resolved, and deleting it has to clean up
    // the first object's link.
    Load({VersionChunk(43), ObjectChunk({kType, 1, "pc", {{2, -1, 1}}, {{"0 ExportPlatform", 7, "1"}}}),
          ObjectChunk({kType, 2, "wii", {{1, -1, -1}}, {{"0 ExportPlatform", 7, "8"}}})},
         "maps/m1/m1.qew", &options);
    // One more live object than before, not two: the second was really destroyed and not just left
    // out of the world.
    EXPECT_EQ(TestObject::s_live, live + 1);
    ASSERT_EQ(created.GetCount(), 1) << "the caller's list keeps no deleted object";
    EXPECT_EQ(created[0], Object(1));
    EXPECT_EQ(Object(2), nullptr);
    EXPECT_EQ(Object(1)->GetLinkedObjectsCount(), 0) << "the deleted partner took its link back";
    EXPECT_EQ(world.GetObjectList().GetCount(), 1);
}

TEST_F(LevelFileTest, DamagedRecordsAreSkippedAndTheSoundOnesLoad)
{
    // The sound record links to a partner that is loaded from behind the damaged chunk. The link
    // can only resolve if the loader goes on past the damage.
    const ObjectRecord sound{kType, 1, "sound", {{2, -1, 1}}, {{"0 ExportPlatform", 7, "1"}}};
    const ObjectRecord partner{kType, 2, "partner", {{1, -1, -1}}, {}};
    struct Case {
        const char* what;
        ChunkContent damaged;
    };
    std::vector<Case> cases;
    ChunkContent cut = ObjectChunk({kType, 7, "cut", {}, {}});
    // Keeps the first four arrays, which end with the name, so that the link count and all that
    // follows is gone.
    cut.arrays.resize(4);
    cases.push_back({"record cut after its name", cut});
    ChunkContent empty{"Object", 0, {}};
    cases.push_back({"chunk without arrays", empty});
    ChunkContent links = ObjectChunk({kType, 7, "links", {{1, -1, 1}}, {}});
    // Claims 7 links where the record holds one. Array 4 is the link count.
    links.arrays[4] = tvk::test::U32Array(7);
    cases.push_back({"link count above its links", links});
    ChunkContent props = ObjectChunk({kType, 7, "props", {}, {{"Client Script", 9, ""}}});
    // With no links in the record, array 6 is the property count. The huge value must be checked
    // against what the chunk holds before it is used as a loop bound or a size.
    props.arrays[6] = tvk::test::U32Array(0x55555555);
    cases.push_back({"property count beyond the chunk", props});
    cases.push_back({"unknown type id", ObjectChunk({12345, 7, "unknown", {}, {}})});
    cases.push_back({"type id of a class not built", ObjectChunk({OT_GP_RAIL_CAMERA, 7, "rail", {}, {}})});
    ChunkContent short_type = ObjectChunk({kType, 7, "short", {}, {}});
    // One byte where the type id needs four.
    short_type.arrays[0] = {1};
    cases.push_back({"type array of one byte", short_type});
    // A very long name is the one case here that is not refused: the object still loads, which the
    // loop below allows for.
    cases.push_back({"over-long name", ObjectChunk({kType, 7, std::string(70000, 'n'), {}, {}})});

    for (const Case& c : cases) {
        // Every case uses the ids 1, 2 and 7 again, so each gets a world of its own that takes its
        // objects with it at the end of the round.
        World level(true);
        const int live = TestObject::s_live;
        const std::vector<uint8_t> bytes =
            tvk::test::LevelFile({VersionChunk(43), ObjectChunk(sound), c.damaged, ObjectChunk(partner)});
        UChunkFile file("maps/d.qew", bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(file.IsValid()) << c.what;
        level.Load(&file, 43, nullptr);
        // The case is picked by its label, so this text has to stay the same as the one in the
        // table.
        const bool over_long = std::string(c.what) == "over-long name";
        EXPECT_EQ(level.GetObjectList().GetCount(), over_long ? 3 : 2) << c.what;
        // Each live object must be in the world's list; a record given up halfway may not leave
        // its object behind.
        EXPECT_EQ(TestObject::s_live, live + level.GetObjectList().GetCount()) << c.what;
        ASSERT_NE(Object(1), nullptr) << c.what;
        ASSERT_NE(Object(2), nullptr) << c.what;
        EXPECT_EQ(Object(1)->GetLinkList()[0].linked_object, Object(2)) << c.what;
        EXPECT_EQ(Object(7) != nullptr, over_long) << c.what;
    }
}

TEST_F(LevelFileTest, ScriptSourcesAreRegisteredInMemoryUnderTheLevelsScriptFolder)
{
    const std::string too_long_name(300, 'x');
    // The chunk is a run of triples: object id, script name, source text. After one good triple
    // come a missing object, a name of 300 characters and names that hold a path, a drive or a
    // dot. The last id stands alone, without name and text, so the reader also meets a run that
    // ends inside a triple.
    ChunkContent sources{"LuaScriptSources",
                         0,
                         {tvk::test::U32Array(10), tvk::test::StringArray("gate_logic"), tvk::test::StringArray("Script = {}\n"),
                          tvk::test::U32Array(99), tvk::test::StringArray("nobody"), tvk::test::StringArray("x = 1"),
                          tvk::test::U32Array(11), tvk::test::StringArray(too_long_name), tvk::test::StringArray("y = 2"),
                          tvk::test::U32Array(11), tvk::test::StringArray("../../../profiles/p"), tvk::test::StringArray("z"),
                          tvk::test::U32Array(11), tvk::test::StringArray(".."), tvk::test::StringArray("z"),
                          tvk::test::U32Array(11), tvk::test::StringArray("c:x"), tvk::test::StringArray("z"),
                          tvk::test::U32Array(11), tvk::test::StringArray("a.b"), tvk::test::StringArray("z"),
                          tvk::test::U32Array(11), tvk::test::StringArray("sub/dir"), tvk::test::StringArray("z"),
                          tvk::test::U32Array(11)}};
    std::vector<ChunkContent> chunks = tvk::test::SampleLevel();
    // The sample level's last chunk is its script sources, and this one takes its place.
    chunks.back() = sources;
    tvk::test::LogCapture log;
    // The level's name carries a drive here, but the script path expected below starts at maps, so
    // the drive has to be taken off first.
    Load(chunks, "C:\\maps\\m1\\m1.qew");

    const std::string path = "maps\\m1\\scripts\\gate_logic.lua";
    EXPECT_EQ(Object(10)->getAuthorityScriptFile(), baseString(path.c_str()));
    SPtrReference<luaScriptFile> registered = scripts.get(path.c_str());
    ASSERT_TRUE(registered);
    // Compared by the buffer's size, so the check also catches extra bytes at the end and needs no
    // terminator.
    EXPECT_EQ(std::string(registered->GetBuffer(), registered->GetBufferSize()), "Script = {}\n");
    EXPECT_FALSE(scripts.get("maps\\m1\\scripts\\nobody.lua")) << "a source of a missing object is skipped";
    EXPECT_EQ(Object(11)->getAuthorityScriptFile(), baseString()) << "only plain script names are taken";
    // Nothing reaches the disk: not beside the data, not in the user root, not outside it.
    EXPECT_FALSE(std::filesystem::exists(roots.user().path() / "maps"));
    EXPECT_FALSE(std::filesystem::exists(roots.data().path() / "maps"));
    // Three steps up from maps/m1/scripts would lead to this folder, so it would exist if the
    // first of the path names had been followed.
    EXPECT_FALSE(std::filesystem::exists(roots.user().path() / "profiles"));
    EXPECT_TRUE(log.contains("refused"));
}

TEST_F(LevelFileTest, AScriptSourceThatCannotBeRegisteredLeavesItsObjectWithItsOwnScript)
{
    // No script files to take the source: the object keeps the script its record names.
    tvk::SetScriptFileSource(nullptr);
    tvk::test::LogCapture log;
    Load(tvk::test::SampleLevel());
    // The fixture's script files go back in before the checks, so a failing check cannot leave the
    // source unset.
    tvk::SetScriptFileSource(&scripts);
    EXPECT_EQ(Object(10)->getAuthorityScriptFile(), baseString("scripts/gate.lua")) << "the record's own script stays";
    EXPECT_TRUE(log.contains("could not be registered"));
}

TEST_F(LevelFileTest, TheDescriptionWritesWhatTheFixtureBuilderLaysOut)
{
    std::string error;
    const std::vector<uint8_t> written = WrittenLevel(kSampleDescription, "maps/m1/m1.qew", error);
    ASSERT_EQ(error, "");
    // Byte for byte the same file, so the order of the chunks, the arrays and their lengths are
    // all pinned, not just the values.
    EXPECT_EQ(written, tvk::test::LevelFile(tvk::test::SavedLevel(tvk::test::SampleLevel())));
    EXPECT_EQ(TestObject::s_live, 0) << "the writer's objects are gone with it";
    EXPECT_EQ(BaseObject::EnumObjectCount(), 0);
}

TEST_F(LevelFileTest, AWrittenLevelLoadsBackAndSavesTheSameRecords)
{
    std::string error;
    ASSERT_EQ(WrittenLevel(kSampleDescription, "maps/m1/m1.qew", error).size() > 0, true) << error;
    {
        // The scope ends the reader before the copy is written.
        UChunkFile file("maps/m1/m1.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
    }
    ASSERT_EQ(world.GetObjectList().GetCount(), 3);
    EXPECT_EQ(Object(10)->getAuthorityScriptFile(), baseString("maps\\m1\\scripts\\gate_logic.lua"))
        << "the level's script source replaced the property's file";

    // Saving the loaded objects gives the records the level holds (apart from that script file).
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    for (BaseObject* object : world.GetObjectList()) {
        // A save takes only objects that have an editor object, and loading does not set one that
        // this test could count on, so each object stands in as its own.
        object->SetEditorObject(object);
        objects.Add(object);
    }
    // Puts back the file the record named, because the script source replaced it during the load.
    // Without this the saved property would differ from the sample's.
    Object(10)->setAuthorityScriptFile("scripts/gate.lua");
    {
        UChunkFile out("maps/m1/copy.qew", CFM_WRITE);
        // The version chunk is written by the caller, ahead of what the world saves, and the
        // expected file has it in front as well.
        ASSERT_TRUE(tvk::WriteLevelVersion(&out, 43));
        WorldSaveOptions options;
        options.objects = &objects;
        ASSERT_EQ(world.Save(&out, 43, &options), 0);
        ASSERT_TRUE(out.CloseChunkFile());
    }
    std::vector<ChunkContent> expected = tvk::test::SampleLevel();
    expected.pop_back();  // no script sources
    FileObject copy("maps/m1/copy.qew", FOM_READ);
    std::vector<uint8_t> bytes(copy.GetFileSize());
    copy.Read(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(bytes, tvk::test::LevelFile(tvk::test::SavedLevel(expected)));
    // The save sets the platform for its own time only; 0 means that it was put back.
    EXPECT_EQ(g_saving_platform, 0u);
}

TEST_F(LevelFileTest, PlacementsLoadBackAndAMovedObjectResetsToItsLevelPlacement)
{
    ObjectFactory::getInstance().RegisterFactoryMethod("PlacedObject", kPlacedType, &PlacedObject::createNew);
    const char description[] = R"(version 43
object PlacedObject 1 "crate"
  matrix 0 0 -1 0  0 1 0 0  1 0 0 0  4 0 -2.5 1
end
object PlacedObject 2 "barrel"
  position 1 2 3
end
object TestObject 3
  position 1 2 3
end
)";
    std::string error;
    EXPECT_TRUE(WrittenLevel(description, "maps/m1/m1.qew", error).empty());
    EXPECT_EQ(error, "line 8: class 'TestObject' has no placement");

    // Cuts the text off before the third object, which leaves the two that can be placed.
    const std::string placeable(description, std::strstr(description, "object TestObject") - description);
    ASSERT_FALSE(WrittenLevel(placeable, "maps/m1/m1.qew", error).empty()) << error;
    {
        UChunkFile file("maps/m1/m1.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
    }
    auto* crate = dynamic_cast<TransformObject*>(BaseObject::GetObjectFromID(1));
    auto* barrel = dynamic_cast<TransformObject*>(BaseObject::GetObjectFromID(2));
    ASSERT_TRUE(crate && barrel);
    // The sixteen numbers of the description fill the matrix row by row, so the last row holds the
    // position 4, 0, -2.5.
    const float crate_rows[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {4, 0, -2.5f, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(crate->GetCurrentMatrix().m[row][column], crate_rows[row][column]) << row << "," << column;
    EXPECT_EQ(barrel->GetCurrentMatrix().m[3][0], 1.0f);
    EXPECT_EQ(barrel->GetCurrentMatrix().m[3][1], 2.0f);
    EXPECT_EQ(barrel->GetCurrentMatrix().m[3][2], 3.0f);
    EXPECT_EQ(barrel->GetCurrentMatrix().m[0][0], 1.0f) << "a position alone keeps the identity axes";

    crate->SetPosition(VECTOR3(9, 9, 9));
    // Confirms that the move took effect, since otherwise the comparison after the reset would
    // pass without a reset.
    EXPECT_EQ(crate->GetCurrentMatrix().m[3][0], 9.0f);
    crate->Reset();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(crate->GetCurrentMatrix().m[row][column], crate_rows[row][column]) << row << "," << column;
}

TEST_F(LevelFileTest, SavingTakesInWorldObjectsWithAnEditorObjectForThePlatform)
{
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    struct Case {
        uint32_t id;
        bool in_world;
        bool editor;
        uint32_t flags;
    };
    // Each case after the first lacks one thing: object 2 is not in the world, object 3 has no
    // editor object and object 4 has just the lowest of the export bits.
    const Case cases[] = {{1, true, true, 0x1F000000}, {2, false, true, 0x1F000000}, {3, true, false, 0x1F000000},
                          {4, true, true, 0x01000000}};
    for (const Case& c : cases) {
        auto* object = new TestObject();
        object->SetID(c.id);
        // The table gives the flags as they stand in the object's flag word, while the setter
        // takes the export byte alone: 0x1F000000 becomes 0x1F.
        object->SetExportFlags(c.flags >> 24);
        if (c.editor) object->SetEditorObject(object);
        if (c.in_world) world.AddObjectToWorld(object, true);
        else world.AddToResetBin(object);  // owned by the world all the same
        objects.Add(object);
    }
    // Saves the list for one platform, reads the file back and returns the ids of the objects in
    // it, in file order. The writer's scope ends before the file is opened again.
    const auto saved_ids = [&](int32_t platform) {
        std::vector<uint32_t> ids;
        {
            UChunkFile out("save.qew", CFM_WRITE);
            WorldSaveOptions options;
            options.objects = &objects;
            options.platform = platform;
            world.Save(&out, 43, &options);
            out.CloseChunkFile();
        }
        UChunkFile in("save.qew", CFM_READ);
        for (bool open = in.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME); open; open = in.OpenNextChunk()) {
            uint8_t bytes[4];
            // Array 2 of an object's record is its id, stored low byte first. The ids here are
            // below 256, so the first byte is enough.
            in.GetArray(2, bytes, 4);
            ids.push_back(bytes[0]);
        }
        EXPECT_TRUE(in.ChunkExists("SoundBank"));
        return ids;
    };
    // Platform 0 takes both objects that may be saved, 1 leaves out object 4 with its single flag,
    // and 2 takes none, not even object 1. The world's own chunks are written in all three cases.
    EXPECT_EQ(saved_ids(0), (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(saved_ids(1), (std::vector<uint32_t>{1}));
    EXPECT_EQ(saved_ids(2), (std::vector<uint32_t>{}));
}

TEST_F(LevelFileTest, ASaveAnswersFailureWhenAnObjectsRecordOrItsChunkIsNotWritten)
{
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    const auto add = [&](TestObject* object, uint32_t id) {
        object->SetID(id);
        object->SetEditorObject(object);
        world.AddObjectToWorld(object, true);
        objects.Add(object);
    };
    add(new TestObject(), 1);
    const auto save = [&](bool with_unsavable) {
        // The object joins the list and the world for good, so each save after this one would fail
        // too. That is why the call with true comes last.
        if (with_unsavable) add(new UnsavableObject(), 2);
        UChunkFile out("save.qew", CFM_WRITE);
        WorldSaveOptions options;
        options.objects = &objects;
        const int result = world.Save(&out, 43, &options);
        EXPECT_EQ(g_saving_platform, 0u) << "the platform goes back whatever the answer";
        return result;
    };
    // A save without any fault has to succeed first, or the failures below would prove nothing.
    ASSERT_EQ(save(false), 0);
    {
        // Only the write of the object's chunk fails (the file's head is written first); the
        // chunks after it are written.
        tvk::test::FileFaults faults(tvk::test::FileStep::Write, 1, 1);
        EXPECT_EQ(save(false), -1);
        // Shows that the fault was really met, so the -1 comes from the failed write and not from
        // something else.
        EXPECT_EQ(faults.failures(), 1);
    }
    // The injected fault ended with its scope, so this failure can only come from the object that
    // refuses to write its record.
    EXPECT_EQ(save(true), -1);
}

TEST_F(LevelFileTest, ALevelWhoseScriptChunkIsNotWrittenIsNotReportedWritten)
{
    std::string error;
    const std::vector<uint8_t> written = WrittenLevel(kSampleDescription, "maps/m1/m1.qew", error);
    ASSERT_FALSE(written.empty()) << error;
    // The file's head, then every chunk holding data, is one write each: the scripts' chunk comes
    // after those written before it.
    UChunkFile in("m1.qew", written.data(), uint32_t(written.size()));
    // Starts at 1 for the file's head. The loop then adds one for each chunk with data that comes
    // before the scripts' chunk, so the total is the number of writes that must succeed first.
    int writes = 1;
    bool open = in.OpenChunk(nullptr, UChunkFile::kAnyId, COT_ALL);
    for (; open && std::strcmp(in.GetChunkName(), "LuaScriptSources") != 0; open = in.OpenNextChunk())
        writes += in.GetCurrentChunkDataSize() > 0 ? 1 : 0;
    // The loop also ends when the chunks run out. If open is still true, it stopped at the
    // scripts' chunk and the count can be used.
    ASSERT_TRUE(open);
    tvk::LevelSource source;
    ASSERT_TRUE(tvk::ParseLevelSource(kSampleDescription, source, error)) << error;
    // Lets that many writes through and fails the next one, which is the scripts' chunk. The count
    // was taken from an intact copy of the same level, so both runs write the same chunks in the
    // same order.
    tvk::test::FileFaults faults(tvk::test::FileStep::Write, writes, 1);
    UChunkFile file("maps/m1/m1.qew", CFM_WRITE);
    EXPECT_FALSE(tvk::WriteLevel(source, file, error));
    EXPECT_EQ(faults.failures(), 1);
    // The error has to name the chunk that was not written, so a failure at some other place would
    // not pass here.
    EXPECT_NE(error.find("LuaScriptSources"), std::string::npos) << error;
}

TEST_F(LevelFileTest, DescriptionNumbersAreDecimal)
{
    tvk::LevelSource source;
    std::string error;
    // Read as octal, 010 would be 8 and 0020 would be 16, and 09 would be no number at all. Object
    // 20 and object 9 do not exist, yet parsing succeeds: whether a link's target is in the level
    // is checked later, when the level is written.
    ASSERT_TRUE(tvk::ParseLevelSource("version 010\nobject TestObject 010\n link 0020\nend\nscript 09 \"s\"\nendscript\n",
                                      source, error))
        << error;
    EXPECT_EQ(source.version, 10u);
    EXPECT_EQ(source.objects[0].id, 10u);
    EXPECT_EQ(source.objects[0].links[0].id, 20u);
    EXPECT_EQ(source.scripts[0].id, 9u);
}

TEST_F(LevelFileTest, DescriptionErrorsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Some of these errors come from parsing and some from writing, and both must name a line. The
    // top id 2147483647 is refused here although the loader accepts it in a file. A property the
    // class lacks is reported at the object's line, but a value it does not keep at the property's
    // own: 300 does not fit the export byte and comes back as 300 - 256 = 44.
    const Case cases[] = {
        {"object TestObject 1\nend\nobject TestObject 1\nend\n", "line 3: object id 1 used twice"},
        {"object Mesh 1\nend\n", "line 1: unknown class 'Mesh'"},
        {"object TestObject 1\n link 2\nend\n", "line 2: link to an object id 2 that the level does not hold"},
        {"object TestObject 1\n link 2 out\nend\nobject TestObject 2\n link 1 out\nend\n",
         "line 5: the link between 2 and 1 is given two directions"},
        {"object TestObject 1\n property \"Speed\" 3\nend\n", "line 1: class 'TestObject' has no property 'Speed'"},
        {"object TestObject 1\n position 1 2 3\nend\n", "line 1: class 'TestObject' has no placement"},
        {"object TestObject 0\nend\n", "line 1: bad object id '0'"},
        {"object TestObject 2147483647\nend\n", "line 1: bad object id '2147483647'"},
        {"object TestObject 1\n matrix 1 2 3\nend\n", "line 2: matrix takes 16 numbers"},
        {"object TestObject 1\n position 1 two 3\nend\n", "line 2: bad number 'two'"},
        {"object TestObject 1 \"open\n", "line 1: unterminated quoted text"},
        {"object TestObject 1\n", "line 1: object without end"},
        {"script 1 \"s\"\nx = 1\n", "line 1: script without endscript"},
        {"version -3\n", "line 1: bad version number"},
        {"levels 3\n", "line 1: unknown statement 'levels'"},
        {"object TestObject 1\n link 1 sideways\nend\n", "line 2: unexpected 'sideways' in a link"},
        {"object TestObject 1\n link 1\nend\n", "line 2: link to an object id 1 that the level does not hold"},
        {"script 1 \"s\"\nendscript\n", "line 1: script text"},  // filled in below: too long
        // Numbers are decimal: no octal, no hexadecimal.
        {"object TestObject 0x10\nend\n", "line 1: bad object id '0x10'"},
        {"version 0x2B\n", "line 1: bad version number"},
        // Script names as the loader takes them: a plain name of the level's script folder.
        {"script 1 \"../profiles/p\"\nendscript\n", "line 1: script name '../profiles/p' is not a plain script name"},
        {"script 1 \"..\"\nendscript\n", "line 1: script name '..' is not a plain script name"},
        {"script 1 \"c:x\"\nendscript\n", "line 1: script name 'c:x' is not a plain script name"},
        // A value the class does not keep as given.
        {"object TestObject 1\n property \"0 ExportPlatform\" 300\nend\n",
         "line 2: class 'TestObject' does not keep '300' as property '0 ExportPlatform' (it holds '44')"},
        {"object TestObject 1\n\n property \"Client Script\" \"scripts/c.lua\"\nend\n",
         "line 3: class 'TestObject' does not keep 'scripts/c.lua' as property 'Client Script' (it holds '')"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // This row's text and error only mark the case. The real text is built here, with 70000
        // characters in one script, as that is too long to put in the table.
        if (std::string(c.error) == "line 1: script text") text = "script 1 \"s\"\n" + std::string(70000, 'x') + "\nendscript\n";
        std::string error;
        WrittenLevel(text, "errors.qew", error);
        // Compares the start of the message only, so the table may leave out the end of a long
        // one.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
        // The writer makes real objects to fill the records, and a description refused halfway
        // must not leave any of them alive.
        EXPECT_EQ(TestObject::s_live, 0) << c.text;
    }
}

// The fuzz target's seeds are the fixture builder's files (TVK_WRITE_FUZZ_SEEDS=1 writes them
// anew), and each committed file loads the objects the builder put in it: the damaged records are
// skipped and the sound one loads.
TEST(LevelFuzzSeeds, TheFuzzCorpusHoldsTheBuildersFilesAndTheyLoadTheirObjects)
{
    // The call returns a list of names, and an empty list means that the committed seeds and the
    // builder's files agree.
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("level", tvk::test::LevelFuzzSeeds()), std::vector<std::string>{});
    // This test has no fixture, so it sets up the object statics and the file roots itself, before
    // the first world is made.
    tvk::test::ObjectStatics statics;
    tvk::test::FileRoots roots;
    struct Case {
        const char* name;
        int objects;
    };
    // The ids at the top of the range ("top_ids.qew") are the merge's concern, tested with it.
    for (const Case& c : {Case{"sample.qew", 3}, Case{"chain.qew", 6}, Case{"version36.qew", 2}, Case{"damaged.qew", 1}}) {
        const std::vector<uint8_t> bytes = tvk::test::CommittedSeed("level", c.name);
        UChunkFile file(c.name, bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(file.IsValid()) << c.name;
        // A new world for each file, so the count below is that file's alone and ids used in more
        // than one seed do not meet.
        World world(true);
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
        EXPECT_EQ(world.GetObjectList().GetCount(), c.objects) << c.name;
    }
}

TEST_F(LevelFileTest, ADescriptionOfNothingButTheVersionWritesTheVersionAlone)
{
    std::string error;
    const std::vector<uint8_t> bytes = WrittenLevel("version 43\n", "maps/empty/empty.qew", error);
    ASSERT_FALSE(bytes.empty()) << error;
    UChunkFile file("maps/empty/empty.qew", bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(file.IsValid());
    // The version chunk must be there exactly once, even though the level has no objects or
    // scripts to write.
    EXPECT_EQ(file.GetChunkTypeCount("Version", UChunkFile::kAnyId), 1);
    EXPECT_EQ(file.GetChunkTypeCount("SoundBank", UChunkFile::kAnyId), 0) << "no empty chunks of the world's";
    EXPECT_EQ(tvk::ReadLevelVersion(&file), 43u);
    world.Load(&file, 43, nullptr);
    // Initialising from the same open file must also work when the file holds none of the chunks
    // it could look for.
    world.Initialize(&file, 43);
    EXPECT_TRUE(world.GetInitialized());
    EXPECT_EQ(world.GetObjectList().GetCount(), 0);
}
