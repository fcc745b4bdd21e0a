/*
 * A record description becomes a list of byte arrays, then an "Object" chunk, then one entry in a
 * chunk list that LevelFile turns into file bytes. The sample, chain and damaged levels all go
 * through that path, and the damaged ones are made by editing the arrays of a finished chunk, so
 * they depend on its array positions. TestObject only counts and records the calls it gets, and
 * ObjectStatics puts the global state it relies on back to a known start before and after a test.
 */
#include "support/LevelFixture.h"

#include <algorithm>

#include "foundation/BuildSwitches.h"
#include "files/FileObject.h"
#include "base/ByteOrder.h"
#include "foundation/SessionManager.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "script/ScriptBinding.h"
#include "support/ClipFixtures.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace tvk::test {

// Raised by the constructor and lowered by the destructor, so it returns to its earlier value once
// a test's objects are gone. It is a plain int: objects must not be made or destroyed on several
// threads at once.
int TestObject::s_live = 0;

TestObject::TestObject()
{
    SetType(kTestObjectType);
    ++s_live;
}

TestObject::~TestObject() { --s_live; }

// Answers for its own type id first and leaves other ids to the base, so casts to base types still
// work.
BaseObject* TestObject::DynamicCast(uint32_t type) { return type == kTestObjectType ? this : BaseObject::DynamicCast(type); }

// The counters change before the callback runs, so a callback sees its own call included: advances
// is 1 inside the first one. The base's version is not called.
void TestObject::AdvanceTime(float seconds)
{
    ++advances;
    last_step = seconds;
    if (on_advance) on_advance(*this);
}

void TestObject::AfterAdvanceTime()
{
    ++after_advances;
    if (on_after_advance) on_after_advance(*this);
}

void TestObject::postLoadUpdate() { ++post_load_updates; }

// This is the engine's hook and not the C++ destructor: it leaves s_live alone, so the two counts
// can be compared.
void TestObject::Destructor()
{
    ++destructors;
    if (on_destructor) on_destructor(*this);
}

// The name is copied, so the caller's pointer need not last, but it must not be null. It is
// recorded before the base runs, so events raised during that handling come later in the list.
bool TestObject::OnEvent(const char* event, scClass* sender)
{
    events.push_back(event);
    return BaseObject::OnEvent(event, sender);
}

BaseObject* TestObject::createNew() { return new TestObject(); }

void RegisterTestObjectClass()
{
    ObjectFactory::getInstance().RegisterFactoryMethod(kTestObjectClass, kTestObjectType, &TestObject::createNew);
    // Bound like every engine class, so that scripts may take its objects as BaseObjects.
    ScriptBinding<TestObject>::Register<BaseObject>(kTestObjectClass);
}

namespace {

// Prefab templates and positions go first, while the object statics and the factory are still
// there. The test class must be registered after the factory is destroyed, or its registration
// would go with the old factory.
void ResetObjectStatics()
{
    PrefabTemplate::DestroyAll();
    PrefabPosition::DestroyAll();
    PrefabTemplate::SetOldPrefabsCount(0);
    PrefabInterface::SetPrefabInterface(nullptr);
    BaseObject::ResetStatics();
    ObjectFactory::destroy();
    RegisterTestObjectClass();
    SessionManager::ResetSessionType();
    ResetBuildSwitches();
    g_is_creating_stream = false;
    g_saving_platform = 0;
    g_world = nullptr;
    g_world_internal_reset = false;
    World::ResetStatics();
    tvk::WorldCells::SetCurrentWorld(nullptr);
    BaseObject::InstallScriptOwnerHooks();
}

}  // namespace

// Make it before the test's objects and let it go after them. Two alive at once would reset each
// other's state.
ObjectStatics::ObjectStatics() { ResetObjectStatics(); }
ObjectStatics::~ObjectStatics()
{
    ResetObjectStatics();
    // The reset has just built a new factory to register the test class, so it is destroyed once
    // more to leave none behind.
    ObjectFactory::destroy();
}

// All links share one array, present even when empty, while each property adds three arrays of its
// own. A record with no links and two properties thus gives 6 + 2 * 3 = 12 arrays.
std::vector<std::vector<uint8_t>> ObjectRecordArrays(const ObjectRecord& record)
{
    std::vector<std::vector<uint8_t>> arrays;
    arrays.push_back(U32Array(record.type));
    arrays.push_back(U32Array(record.id));
    arrays.push_back(StringArray(record.name));
    arrays.push_back(U32Array(uint32_t(record.links.size())));
    std::vector<uint8_t> links;
    // A link takes 12 bytes: id, helper, one direction byte and three zero bytes of padding.
    // Negative values keep their bit pattern, so helper -1 becomes 0xFFFFFFFF and direction -1
    // becomes 0xFF.
    for (const LinkRecord& link : record.links) {
        ByteWriter out;
        out.u32(link.id);
        out.u32(uint32_t(link.helper));
        out.u8(uint8_t(link.direction));
        out.u8(0);
        out.u8(0);
        out.u8(0);
        links.insert(links.end(), out.buffer().begin(), out.buffer().end());
    }
    arrays.push_back(links);
    if (!record.with_properties) return arrays;
    arrays.push_back(U32Array(uint32_t(record.properties.size())));
    for (const PropertyRecord& property : record.properties) {
        arrays.push_back(StringArray(property.name));
        arrays.push_back(U32Array(property.type));
        arrays.push_back(StringArray(property.text));
    }
    return arrays;
}

// The type appears twice, once for the world and once in the record, which moves each record array
// up by one: the name is at index 3 and the link count at index 4.
ChunkContent ObjectChunk(const ObjectRecord& record)
{
    ChunkContent chunk{"Object", 0, {U32Array(record.type)}};
    for (auto& array : ObjectRecordArrays(record)) chunk.arrays.push_back(std::move(array));
    return chunk;
}

ChunkContent VersionChunk(uint32_t version) { return {"Version", 0, {U32Array(version)}}; }

std::vector<uint8_t> LevelFile(const std::vector<ChunkContent>& chunks) { return BuildChunkFile(chunks).bytes; }

namespace {

// The three properties every level object carries, in the order the engine writes them.
std::vector<PropertyRecord> BaseProperties(uint32_t exportFlags, const std::string& authority)
{
    return {{"0 ExportPlatform", 7, std::to_string(exportFlags)}, {"Authority Script", 9, authority}, {"Client Script", 9, ""}};
}

}  // namespace

std::vector<ChunkContent> SampleLevel()
{
    // Each link is stored at both ends with opposite directions: gate has 1 towards lever and
    // lever has -1 back, while lamp has 1 towards gate and gate has -1 back.
    ObjectRecord gate{kTestObjectType, 10, "gate", {{11, -1, 1}, {12, 12, -1}}, BaseProperties(31, "scripts/gate.lua")};
    ObjectRecord lever{kTestObjectType, 11, "lever", {{10, -1, -1}}, BaseProperties(31, "")};
    ObjectRecord lamp{kTestObjectType, 12, "", {{10, -1, 1}}, BaseProperties(1, "")};
    ChunkContent scripts{"LuaScriptSources", 0, {U32Array(10), StringArray("gate_logic"), StringArray("Script = {}\n")}};
    // The level writer names the prefab files of the level's placements: none here.
    ChunkContent prefabs{"PrefabNameList", 0, {U32Array(0)}};
    return {VersionChunk(43), ObjectChunk(gate), ObjectChunk(lever), ObjectChunk(lamp), {"SoundBank", 0, {}}, prefabs, scripts};
}

std::vector<ChunkContent> SavedLevel(std::vector<ChunkContent> level)
{
    // The save activates the clipper for its chunk.
    ClipperRecord clipper;
    clipper.active = true;
    auto prefabs = std::find_if(level.begin(), level.end(), [](const ChunkContent& c) { return c.name == "PrefabNameList"; });
    // Without a prefab list the clipper goes at the end. In SampleLevel the list is at index 5, so
    // the clipper lands at 6, ahead of the scripts.
    level.insert(prefabs == level.end() ? level.end() : prefabs + 1, ChunkContent{"WorldClipper", 0, ClipperChunkArrays(clipper)});
    return level;
}

// With a count of 3, object 1 links out to 2, object 2 back to 1 and then out to 3, and object 3
// back to 2. A count of 1 gives no links, and 0 leaves only the version chunk.
std::vector<ChunkContent> ChainLevel(int count, bool named)
{
    std::vector<ChunkContent> chunks{VersionChunk(43)};
    for (int i = 1; i <= count; ++i) {
        ObjectRecord record{kTestObjectType, uint32_t(i), named ? "obj" + std::to_string(i) : "", {}, BaseProperties(31, "")};
        if (i > 1) record.links.push_back({uint32_t(i - 1), -1, -1});
        if (i < count) record.links.push_back({uint32_t(i + 1), -1, 1});
        chunks.push_back(ObjectChunk(record));
    }
    return chunks;
}

std::vector<NamedFile> LevelFuzzSeeds()
{
    std::vector<NamedFile> seeds;
    seeds.push_back({"sample.qew", LevelFile(SampleLevel())});
    seeds.push_back({"chain.qew", LevelFile(ChainLevel(6))});

    ObjectRecord old{kTestObjectType, 3, "old", {{4, -1, 1}}, {}, false};
    ObjectRecord partner{kTestObjectType, 4, "partner", {{3, -1, -1}}, {}, false};
    seeds.push_back({"version36.qew", LevelFile({VersionChunk(36), ObjectChunk(old), ObjectChunk(partner)})});

    // A record cut after its name, one whose link count exceeds its links, an unknown type.
    ChunkContent cut = ObjectChunk({kTestObjectType, 5, "cut", {}, {}});
    // Keeps the world's type, the type, the id and the name; the link count and all after it are
    // gone.
    cut.arrays.resize(4);
    ChunkContent miscounted = ObjectChunk({kTestObjectType, 6, "miscounted", {{5, -1, 1}}, {}});
    // Index 4 is the link count, which now claims 1000 while the next array still holds a single
    // link of 12 bytes.
    miscounted.arrays[4] = U32Array(1000);
    ChunkContent unknown = ObjectChunk({77777, 7, "unknown", {}, {}});
    ObjectRecord sound{kTestObjectType, 8, "sound", {}, {{"0 ExportPlatform", 7, "1"}}};
    seeds.push_back({"damaged.qew", LevelFile({cut, miscounted, unknown, ObjectChunk(sound)})});

    // Ids at the top of the signed range: merging moves them past it.
    ObjectRecord low{kTestObjectType, 1, "low", {{0x7FFFFFFF, 0x7FFFFFFF, 1}}, {}};
    ObjectRecord high{kTestObjectType, 0x7FFFFFFF, "high", {{1, -1, -1}}, {}};
    seeds.push_back({"top_ids.qew", LevelFile({ObjectChunk(low), ObjectChunk(high)})});
    return seeds;
}

}  // namespace tvk::test
