// The level's checkpoint chunks: a save restored over the reloaded level saves the same bytes
// again; run-time objects come back under new ids; record lengths; the checks every chunk gets as
// outside input.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "files/SavedGame.h"
#include "base/ByteOrder.h"
#include "objects/BaseObject.h"
#include "objects/ControllableObject.h"
#include "script/GlobalState.h"
#include "script/StaticRegistrations.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "support/CheckpointFixture.h"
#include "support/ScriptFixture.h"
#include "support/TestSupport.h"
#include "support/WorldFakes.h"
#include "world/World.h"

using namespace tvk::test;

namespace {

// Saves a small level to a checkpoint image in memory, splits the image into named chunks and
// checks both what the save wrote and what a restore accepts. The fixture's LoadLevel builds a
// level and notes its script in a shared list; a test then changes the world, saves it and loads
// the image over a level built anew. Records turns the raw "Objects" chunk into id, type and
// length, so that order and sizes can be checked without restoring. Whoever ends a level before
// the test is over destroys the listed scripts and clears the list, or the next destroy would meet
// them again.
struct StateRegistrations {
    StateRegistrations() { tvk::RunStaticRegistrations(); }
};

class WorldStateTest : public ::testing::Test {
protected:
    WorldStateTest() { RegisterPaddedObjectClass(); }
    ~WorldStateTest() override
    {
        // The destructor body runs before the members go, so the script manager inside runtime
        // still exists here.
        for (luaScript* script : scripts) runtime.manager().destroyScript(script);
    }

    // The level as the map loader leaves it: objects 1..5, object 1 with a script.
    std::unique_ptr<World> LoadLevel()
    {
        auto world = std::make_unique<World>(true);
        BuildCheckpointLevel(*world, 5);
        // The script is appended, so scripts[0] belongs to the current level only if the list was
        // cleared after the previous one.
        scripts.push_back(runtime.manager().createNewScript(world->GetObjectByID(1)));
        return world;
    }
    // The level's checkpoint with `objects` added to the world first (given their ids); the level's
    // world and script are gone afterwards.
    std::vector<uint8_t> SaveLevelWith(std::initializer_list<BaseObject*> objects)
    {
        std::vector<uint8_t> image;
        std::unique_ptr<World> world = LoadLevel();
        for (BaseObject* object : objects) {
            // The world takes the objects over and deletes them when it goes, so a caller's
            // pointers are no longer valid once this method returns.
            object->GenerateID();
            world->AddObjectToWorld(object, false);
        }
        image = SaveCheckpoint(*world);
        for (luaScript* script : scripts) runtime.manager().destroyScript(script);
        // Without the clear, the fixture's destructor would destroy the same scripts a second
        // time.
        scripts.clear();
        return image;
    }

    ObjectStatics statics;
    StateRegistrations registrations;
    ScriptRuntime runtime;
    GlobalState global;
    WorldTrace trace;
    // Holds a reference to trace, so trace has to stay declared before it.
    RecordingWorldSeam seam{trace};
    std::vector<luaScript*> scripts;
};

// The id, type code and length fields of every record of an "Objects" chunk.
struct Record {
    uint32_t id;
    uint16_t code;
    uint32_t length;
};
// Walks the chunk record by record: 4 bytes of id, 2 of type code, 1 of length, then the state
// bytes, which are skipped. It takes the lengths as they stand and ignores a tail shorter than 7
// bytes, so a caller who wants to know that nothing is left over has to add up the sizes.
std::vector<Record> Records(const std::vector<uint8_t>& chunk)
{
    std::vector<Record> records;
    size_t at = 0;
    while (at + 7 <= chunk.size()) {
        Record r{tvk::LoadLE32(&chunk[at]), tvk::LoadLE16(&chunk[at + 4]), chunk[at + 6]};
        at += 7;
        // 255 in the length byte is an escape: the real length follows in 16 bits. A state of 254
        // bytes takes 7 + 254 = 261 bytes in the chunk, one of 255 takes 9 + 255 = 264.
        if (r.length == 255) {
            r.length = tvk::LoadLE16(&chunk[at]);
            at += 2;
        }
        at += r.length;
        records.push_back(r);
    }
    return records;
}

}  // namespace

TEST_F(WorldStateTest, ARestoredCheckpointSavesTheSameBytesAgain)
{
    // Every save counts itself in the global state: the level's second save is what the restored
    // level must save.
    std::vector<uint8_t> first;
    std::vector<uint8_t> expected;
    {
        std::unique_ptr<World> world = LoadLevel();
        world->AdvanceTime();
        auto* bullet = new PaddedObject();
        bullet->padding = 3;
        bullet->SetFlag(BaseObject::FLAG_RUNTIME);
        bullet->GenerateID();
        world->AddObjectToWorld(bullet, false);
        world->RegisterObjectToAdvanceTime(bullet);
        // The bullet joins the advance list and object 2 leaves it, so the saved list differs from
        // the plain set of level objects.
        world->UnregisterObjectFromAdvanceTime(world->GetObjectByID(2));
        world->TimerStart(30.0f);
        // 300 does not fit in one byte; a status cut to 8 bits would come back as 44.
        world->SetCrossHairStatus(300);
        global.SetGlobal("score", 12);
        EXPECT_EQ(runtime.Eval(scripts[0], "timer:Wait(5, 'Ping')"), "");
        seam.chunk_bytes = 3;  // every subsystem chunk carries a block
        first = SaveCheckpoint(*world);
        ASSERT_FALSE(first.empty());
        expected = SaveCheckpoint(*world);

        for (luaScript* script : scripts) runtime.manager().destroyScript(script);
        scripts.clear();
    }
    // With the score at 0 and the trace empty, the 12 and the "hud timer on" found below can only
    // come from the restore.
    global.SetGlobal("score", 0);
    trace.clear();

    std::unique_ptr<World> world = LoadLevel();
    world->AdvanceTime();
    ASSERT_TRUE(LoadCheckpoint(*world, first));
    ASSERT_EQ(world->GetObjectList().GetCount(), 6) << "the run-time object came back";
    // Objects 1 to 5 of the reloaded level fill the indexes 0 to 4, so the restored run-time
    // object is the last one.
    BaseObject* bullet = world->GetObjectList()[5];
    EXPECT_TRUE(bullet->IsRuntime());
    EXPECT_EQ(BaseObject::GetObjectFromID(bullet->GetID()), bullet) << "under an id of its own";
    EXPECT_EQ(static_cast<PaddedObject*>(bullet)->padding, 3u);
    EXPECT_FALSE(world->IsObjectInAdvanceTime(world->GetObjectByID(2)));
    EXPECT_TRUE(world->IsTimerRunning());
    EXPECT_NEAR(world->GetTimerTime(), 30.0f, 0.01f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "hud timer on"), 1) << "the running timer shows again";
    EXPECT_EQ(world->GetCrossHairStatus(), 300);
    int score = 0;
    EXPECT_TRUE(global.GetValue("score", score));
    EXPECT_EQ(score, 12);

    // The bullet's new id does not disturb the comparison, because run-time records are written
    // without their id. Comparing the whole image also covers state that the checks above do not
    // look at.
    EXPECT_EQ(SaveCheckpoint(*world), expected);
}

TEST_F(WorldStateTest, RecordsAreOrderedAndTheirLengthsAreOneOrThreeBytes)
{
    std::unique_ptr<World> world = LoadLevel();
    auto* short_record = static_cast<PaddedObject*>(world->GetObjectByID(3));
    // An object's state is kTestObjectStateSize bytes plus its padding, so this one comes to 254,
    // the longest that the single length byte can hold.
    short_record->padding = 254 - kTestObjectStateSize;
    auto* long_record = new PaddedObject();
    // One byte more reaches 255, the escape value, and forces the three-byte form.
    long_record->padding = 255 - kTestObjectStateSize;
    long_record->SetFlag(BaseObject::FLAG_RUNTIME);
    long_record->GenerateID();
    world->AddObjectToWorld(long_record, false);
    // The run-time object and a controllable object are in the list before a plain level object:
    // the save puts the controllable object after the plain ones and the run-time object last.
    auto* controllable = new ControllableObject();
    controllable->SetID(50);
    world->AddObjectToWorld(controllable, false);
    auto* level_object = new TestObject();
    level_object->SetID(100);
    world->AddObjectToWorld(level_object, false);

    CheckpointChunks chunks = SplitCheckpoint(SaveCheckpoint(*world));
    const std::vector<Record> records = Records(ChunkData(chunks, "Objects"));
    // Five level objects and the three added here. The list holds 1 to 5, the run-time object, 50,
    // 100; the records come out as 1 to 5, 100, 50, run-time.
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[2].id, 3u);
    EXPECT_EQ(records[2].length, 254u) << "one byte";
    EXPECT_EQ(records[5].id, 100u);
    EXPECT_EQ(records[6].id, 50u) << "controllable objects after the plain ones";
    EXPECT_EQ(records[7].id, 0xFFFFFFFFu) << "run-time objects last, without their id";
    EXPECT_EQ(records[7].length, 255u) << "255 and a 16-bit length";
    EXPECT_EQ(records[7].code, kPaddedObjectType);
    // 7 + 254 bytes for the short record, 9 + 255 for the long one.
    size_t total = 0;
    // The sum must match the chunk size exactly, which also shows that Records left no tail
    // unread.
    for (const Record& r : records) total += (r.length < 255 ? 7 : 9) + r.length;
    EXPECT_EQ(total, ChunkData(chunks, "Objects").size());
}

// A saveable object whose save writes nothing (as a health pack or skull lying in the level).
class StatelessObject : public PaddedObject {
public:
    // Reports success with nothing written, which the save has to tell apart from a failure. The
    // using line keeps the base's other overloads visible, since an override hides them by name.
    bool SaveState(scStream&) override { return true; }
    using PaddedObject::SaveState;
};

TEST_F(WorldStateTest, AnObjectThatSavesNothingHasNoRecordAndTheCheckpointStillSaves)
{
    auto* placed = new StatelessObject();
    auto* spawned = new StatelessObject();
    spawned->SetFlag(BaseObject::FLAG_RUNTIME);
    // One object is placed and one is run-time, so both kinds of record are tried.
    const std::vector<uint8_t> image = SaveLevelWith({placed, spawned});
    ASSERT_FALSE(image.empty()) << "the save went through";
    CheckpointChunks chunks = SplitCheckpoint(image);
    const std::vector<Record> records = Records(ChunkData(chunks, "Objects"));
    ASSERT_EQ(records.size(), 5u) << "the level's five objects, nothing for the silent ones";
    for (const Record& r : records) EXPECT_GT(r.length, 0u);
    std::unique_ptr<World> world = LoadLevel();
    // The reloaded level has no placed object, yet the restore passes because no record asks for
    // it.
    EXPECT_TRUE(LoadCheckpoint(*world, image));
}

// A padded object of a type no factory knows, as an item spawned by a spawner is.
class UnmadePaddedObject : public PaddedObject {
public:
    // The state is saved as for any padded object; the type code alone keeps a restore from making
    // it again.
    UnmadePaddedObject() { SetType(kPaddedObjectType + 1); }
};

TEST_F(WorldStateTest, ARunTimeObjectNoFactoryMakesHasNoRecordAndTheCheckpointRestores)
{
    auto* item = new UnmadePaddedObject();
    item->SetFlag(BaseObject::FLAG_RUNTIME);
    const std::vector<uint8_t> image = SaveLevelWith({item});
    ASSERT_FALSE(image.empty()) << "the save went through";
    CheckpointChunks chunks = SplitCheckpoint(image);
    const std::vector<Record> records = Records(ChunkData(chunks, "Objects"));
    ASSERT_EQ(records.size(), 5u) << "the level's five objects, nothing for the unmade one";
    // A run-time record of a type without a class makes the whole restore fail, so the save has to
    // leave such an object out.
    for (const Record& r : records) EXPECT_NE(r.id, 0xFFFFFFFFu);
    std::unique_ptr<World> world = LoadLevel();
    EXPECT_TRUE(LoadCheckpoint(*world, image));
}

TEST_F(WorldStateTest, AWorldWithoutSaveableObjectsRestoresAnEmptyObjectsChunk)
{
    std::vector<uint8_t> image;
    {
        World world(true);
        // The first world ends with the block, before the second full world is made.
        image = SaveCheckpoint(world);
    }
    CheckpointChunks chunks = SplitCheckpoint(image);
    EXPECT_TRUE(ChunkData(chunks, "Objects").empty());
    World world(true);
    EXPECT_TRUE(LoadCheckpoint(world, image));
}

TEST_F(WorldStateTest, DamagedChunksFailTheRestore)
{
    std::vector<uint8_t> image;
    {
        std::unique_ptr<World> world = LoadLevel();
        // Gives the subsystem chunks some bytes, so that the short-chunk case below has one to
        // take away.
        seam.chunk_bytes = 2;
        image = SaveCheckpoint(*world);
        ASSERT_FALSE(image.empty());
    }
    const CheckpointChunks good = SplitCheckpoint(image);
    struct Case {
        const char* what;
        // The lambdas capture nothing and so convert to a plain function pointer; they change the
        // chunks in place.
        void (*damage)(CheckpointChunks&);
    };
    const Case cases[] = {
        {"a record of a missing object", [](CheckpointChunks& c) { tvk::StoreLE32(ChunkData(c, "Objects").data(), 999); }},
        {"a record of another type", [](CheckpointChunks& c) { tvk::StoreLE16(ChunkData(c, "Objects").data() + 4, 1); }},
        {"a byte after the last record", [](CheckpointChunks& c) { ChunkData(c, "Objects").push_back(0); }},
        {"a record cut short", [](CheckpointChunks& c) { ChunkData(c, "Objects").pop_back(); }},
        {"a run-time record of a type without a class",
         [](CheckpointChunks& c) {
             std::vector<uint8_t>& objects = ChunkData(c, "Objects");
             // Run-time id, type code 99, length 1 and one state byte: the record is complete, so
             // only its type can be refused.
             const uint8_t record[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x63, 0x00, 1, 0};
             objects.insert(objects.end(), std::begin(record), std::end(record));
         }},
        {"a record longer than the stream",
         [](CheckpointChunks& c) {
             std::vector<uint8_t>& objects = ChunkData(c, "Objects");
             // Object 1, type code 200, then the escape and a length of 65535, far more than the
             // chunk holds. It goes in front so that it is the first record read.
             const uint8_t record[] = {1, 0, 0, 0, 200, 0, 255, 0xFF, 0xFF};
             objects.insert(objects.begin(), std::begin(record), std::end(record));
         }},
        {"another level version", [](CheckpointChunks& c) { tvk::StoreLE32(ChunkData(c, "World").data() + 2, 43); }},
        {"a chunk its consumer does not read whole", [](CheckpointChunks& c) { ChunkData(c, "AI").push_back(7); }},
        {"a chunk its consumer finds short", [](CheckpointChunks& c) { ChunkData(c, "DialogSystem").pop_back(); }},
        {"a string table with bytes left over", [](CheckpointChunks& c) { ChunkData(c, "Strings").push_back('x'); }},
        {"a flag table one byte long", [](CheckpointChunks& c) { ChunkData(c, "Flags").push_back(0); }},
        {"no flag table",
         [](CheckpointChunks& c) { std::erase_if(c, [](const auto& chunk) { return chunk.first == "Flags"; }); }},
    };
    for (const Case& c : cases) {
        // Damage is done to a copy, so the cases do not add up.
        CheckpointChunks chunks = good;
        c.damage(chunks);
        // A level of its own for each case, so that whatever a failed restore has changed does not
        // reach the next one.
        std::unique_ptr<World> world = LoadLevel();
        EXPECT_FALSE(LoadCheckpoint(*world, JoinCheckpoint(chunks))) << c.what;
        for (luaScript* script : scripts) runtime.manager().destroyScript(script);
        scripts.clear();
    }
    std::unique_ptr<World> world = LoadLevel();
    // The same split and join without damage, which shows that the failures above come from the
    // damage alone.
    EXPECT_TRUE(LoadCheckpoint(*world, JoinCheckpoint(good))) << "the undamaged chunks restore";
}

TEST(CheckpointFuzzSeeds, TheFuzzCorpusHoldsTheBuildersFilesAndOnlyTheWholeCheckpointRestores)
{
    EXPECT_EQ(SyncFuzzSeeds("checkpoint", CheckpointFuzzSeeds()), std::vector<std::string>{});
    // There is no fixture here, so the function sets up the statics, the class and a level for
    // each seed. The statics are declared first and so outlive the world.
    const auto restores = [](const std::vector<uint8_t>& bytes) {
        ObjectStatics statics;
        RegisterPaddedObjectClass();
        World world(true);
        BuildCheckpointLevel(world, 4);
        return LoadCheckpoint(world, bytes);
    };
    std::vector<std::string> names;
    for (const NamedFile& seed : CheckpointFuzzSeeds()) names.push_back(seed.name);
    EXPECT_EQ(SeedsAccepted("checkpoint", names, restores), (std::set<std::string>{"level.qes"}));
}
