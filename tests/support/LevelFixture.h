// LevelFixture: level objects and level files for tests, fuzz seeds and benchmarks.
//
// `TestObject` is a level object class of the tests' own, registered with the object factory
// under a type id that the engine's table leaves free, so that levels can hold objects before the
// engine's creatable classes exist. It counts the hooks the world calls and can run a test's
// code inside them.
//
// The record builder lays out "Object" chunks byte by byte from the record's description,
// independently of the engine's writer, so tests can compare the two and can make the records the
// engine never writes (cut short, wrong counts, over-long strings).
//
// `ObjectStatics` gives a test clean object statics: registry, names, change list, factory (with
// the test class registered), prefab templates and names, session, switches and the current world
// are reset when it is made and when it goes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objects/BaseObject.h"
#include "support/ChunkFileBuilder.h"

namespace tvk::test {

inline constexpr uint32_t kTestObjectType = 200;
inline constexpr const char* kTestObjectClass = "TestObject";

class TestObject : public BaseObject {
public:
    TestObject();
    ~TestObject() override;

    const char* getObjTypeName() override { return "BaseObject"; }
    BaseObject* DynamicCast(uint32_t type) override;
    void AdvanceTime(float seconds) override;
    void AfterAdvanceTime() override;
    void postLoadUpdate() override;
    void Destructor() override;
    // Records the event's name, then handles it as every level object does.
    bool OnEvent(const char* event, scClass* sender) override;

    static BaseObject* createNew();
    // Test objects alive right now.
    static int s_live;

    int advances = 0;
    int after_advances = 0;
    int post_load_updates = 0;
    int destructors = 0;
    float last_step = 0.0f;
    std::vector<std::string> events;
    std::function<void(TestObject&)> on_advance;
    std::function<void(TestObject&)> on_after_advance;
    std::function<void(TestObject&)> on_destructor;
};

// Registers TestObject with the object factory (name kTestObjectClass, id kTestObjectType) and
// declares its script class (kTestObjectClass, a BaseObject) unless it is declared.
void RegisterTestObjectClass();

class ObjectStatics {
public:
    ObjectStatics();
    ~ObjectStatics();
    ObjectStatics(const ObjectStatics&) = delete;
    ObjectStatics& operator=(const ObjectStatics&) = delete;
};

struct LinkRecord {
    uint32_t id = 0;
    int32_t helper = -1;
    int8_t direction = 1;
};
struct PropertyRecord {
    std::string name;
    uint32_t type = 0;
    std::string text;
};
struct ObjectRecord {
    uint32_t type = kTestObjectType;
    uint32_t id = 1;
    std::string name;
    std::vector<LinkRecord> links;
    std::vector<PropertyRecord> properties;
    bool with_properties = true;  // versions above 36 carry the property arrays
};

// The record's arrays in the order the engine reads them (type, id, name, link count, links,
// property count, properties), without the world's leading type array.
std::vector<std::vector<uint8_t>> ObjectRecordArrays(const ObjectRecord& record);
// An "Object" chunk: the world's type array, then the record.
ChunkContent ObjectChunk(const ObjectRecord& record);
ChunkContent VersionChunk(uint32_t version);
// A level file image of the chunks.
std::vector<uint8_t> LevelFile(const std::vector<ChunkContent>& chunks);

// A small sound level: three linked, named objects with properties, and a script source.
std::vector<ChunkContent> SampleLevel();
// The chunks a level save writes for a level: its own, with the world clipper's chunk (of a level
// without cells or clip objects) after its prefab list.
std::vector<ChunkContent> SavedLevel(std::vector<ChunkContent> level);
// `count` objects with ids 1..count, each linked out to the next; named "obj<id>" when `named`.
std::vector<ChunkContent> ChainLevel(int count, bool named = false);

// The seed corpus of the level fuzz target (fuzz/corpus/level/).
std::vector<NamedFile> LevelFuzzSeeds();

}  // namespace tvk::test
