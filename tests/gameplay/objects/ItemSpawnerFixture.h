// ItemSpawnerFixture: item spawners in an actor world with a box item template on disk
// ("items\box.xml", a plain item with a loaded quad mesh), a recording double of the title's rules
// and game state (`RecordingSpawnerHost`), spawners that record their own events, the spawner's
// save block written field by field as the spawner lays it out, and the seeds of the spawner's
// fuzz targets (fuzz/corpus/item_spawner_state/, each an encoded SavedPart;
// fuzz/corpus/item_spawner_record/, level files).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "actors/ActorTestWorld.h"
#include "foundation/scStream.h"
#include "gameplay/objects/ItemSpawner.h"
#include "gameplay/objects/RecordsEvents.h"
#include "gameplay/objects/ItemSpawnerHost.h"
#include "support/ItemFixtures.h"
#include "support/MeshFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "weapons/ItemSpawnerLink.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"

namespace tvk::test {

inline constexpr const char* kBoxItem = "items\\box.xml";
inline constexpr const char* kSpawnEvent = "OnItemSpawnerSpawn";

class RecordingSpawnerHost : public ItemSpawnerHost {
public:
    bool HasRules() override { return rules; }
    bool OnEvent(const char* name, void*) override
    {
        events.emplace_back(name);
        return false;
    }
    bool AddStat(const char* name, int32_t value) override
    {
        stats.push_back(std::string(name) + "=" + std::to_string(value));
        return true;
    }
    HighlightedList* GetObjectListHighlightedInHunterSense() override { return highlighted; }
    void SetFakeHunterSenseObjectList(DecoyList* list) override { decoy_lists.push_back(list); }
    bool IsItemTypeAllowed(int32_t type) override { return refused.count(type) == 0; }

    bool rules = true;
    HighlightedList* highlighted = nullptr;
    std::set<int32_t> refused;
    std::vector<std::string> events;
    std::vector<std::string> stats;
    std::vector<DecoyList*> decoy_lists;
};

// A spawner that records the events it sends itself, with their arguments.
using EventItemSpawner = RecordsEvents<ItemSpawner>;

class ItemSpawnerFixture {
public:
    static constexpr float kStep = 0.5f;

    ItemSpawnerFixture()
    {
        MeshFileDescription box;
        box.meshes = {QuadMesh("box", 0.25f)};
        files.Write("models/spawn_box.msh", box);
        mesh_ready = files.Load("models\\spawn_box.msh") != nullptr;
        files.write("items/box.xml", ItemXml("item", "text_name=\"Box\"",
                                             "<mesh><resource path=\"models\\spawn_box.msh\"/></mesh>"));
        ItemSpawnerHost::Install(&host);
        ItemSpawner::InstallItemLink(true);
    }
    ~ItemSpawnerFixture()
    {
        ItemSpawner::InstallItemLink(false);
        ItemSpawnerHost::Install(nullptr);
        wsItemTemplate::DestroyAll();
    }
    ItemSpawnerFixture(const ItemSpawnerFixture&) = delete;
    ItemSpawnerFixture& operator=(const ItemSpawnerFixture&) = delete;

    // A spawner of the world at the position, initialised.
    EventItemSpawner* Add(float respawn_time, const char* source = kBoxItem, const VECTOR3& at = VECTOR3(4.0f, 0.0f, 2.0f))
    {
        auto* spawner = new EventItemSpawner();
        spawner->SetID(next_id++);
        spawner->setSource(source);
        spawner->setRespawnTime(respawn_time);
        actors.world.AddObjectToWorld(spawner, true);
        spawner->Initialize();
        // Moved in the world after its initialisation: the placement before is its level backup.
        spawner->SetPosition(at);
        return spawner;
    }
    static void Step(ItemSpawner& spawner, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) spawner.AdvanceTime(kStep);
    }
    // The player takes the spawner's item as an item reports it (the item leaves the world for its
    // reset bin, as an item the inventory does not keep).
    static void TakeItem(ItemSpawner& spawner)
    {
        wsItem* item = spawner.GetSpawnedItem();
        if (!item) return;
        item->discard(true);
        ItemSpawnerLink::Get().PickUpItemCb(&spawner, true);
    }

    MeshFixture files;
    ActorTestWorld actors;
    RecordingSpawnerHost host;
    bool mesh_ready = false;
    uint32_t next_id = 300;
};

inline SavedPart SaveItemSpawner(ItemSpawner& spawner, bool* ok = nullptr)
{
    return SavePart([&](scStream& stream) { return spawner.SaveState(stream); }, ok);
}

inline bool LoadItemSpawner(ItemSpawner& spawner, const SavedPart& part)
{
    return LoadPart(part, [&](scStream& stream) { return spawner.LoadState(stream); });
}

// The spawner's block as it lays it out, after the transform object's.
struct ItemSpawnerRecord {
    bool spawning = true;
    float respawn_time = 10.0f;
    float timer = 2.5f;
    bool had_item = true;
    bool pickuped = false;

    SavedPart Write(ItemSpawner& spawner) const
    {
        return SavePart([&](scStream& s) {
            if (!spawner.TransformObject::SaveState(s)) return false;
            s.WriteFlag(spawning);
            if (!s.WriteFloat(respawn_time) || !s.WriteFloat(timer)) return false;
            s.WriteFlag(had_item);
            s.WriteFlag(pickuped);
            return true;
        });
    }
};

inline std::vector<NamedInput> ItemSpawnerStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        ObjectStatics statics;
        ItemSpawner spawner;
        seeds.push_back({"fresh.bin", EncodeSavedPart(SaveItemSpawner(spawner))});
    }
    {
        ObjectStatics statics;
        ItemSpawner spawner;
        seeds.push_back({"with_item.bin", EncodeSavedPart(ItemSpawnerRecord().Write(spawner))});
    }
    {
        ObjectStatics statics;
        ItemSpawner spawner;
        ItemSpawnerRecord taken;
        taken.spawning = false;
        taken.respawn_time = 0.0f;
        taken.had_item = false;
        taken.pickuped = true;
        seeds.push_back({"taken.bin", EncodeSavedPart(taken.Write(spawner))});
    }
    return seeds;
}

// A spawner's level record with the editor's properties.
inline std::vector<uint8_t> ItemSpawnerRecordFile(uint32_t id, const std::vector<PropertyRecord>& properties)
{
    ObjectRecord record;
    record.type = OT_ITEM_SPAWNER;
    record.id = id;
    record.name = "item_spawner_" + std::to_string(id);
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""}};
    record.properties.insert(record.properties.end(), properties.begin(), properties.end());
    return PlacedRecordFile(record, VECTOR3(6.0f, 0.0f, -3.0f));
}

inline std::vector<NamedInput> ItemSpawnerRecordSeeds()
{
    return {
        {"yard_ammo.qew", ItemSpawnerRecordFile(90, {{"Source", ORRIM_PROPERTY_STRING, "models\\items\\ammo_box.xml"},
                                                     {"Respawn time", ORRIM_PROPERTY_FLOAT, "10"},
                                                     {"Pickup", ORRIM_PROPERTY_U32, "1"}})},
        {"skull.qew", ItemSpawnerRecordFile(91, {{"Source", ORRIM_PROPERTY_STRING, "models\\items\\skull.xml"},
                                                 {"Respawn time", ORRIM_PROPERTY_FLOAT, "-1"},
                                                 {"Experience", ORRIM_PROPERTY_INT, "25"},
                                                 {"Dynamic", ORRIM_PROPERTY_BOOL, "false"},
                                                 {"Pickup", ORRIM_PROPERTY_U32, "3"},
                                                 {"Autorotate", ORRIM_PROPERTY_BOOL, "true"},
                                                 {"Force Pickup", ORRIM_PROPERTY_BOOL, "true"},
                                                 {"Locked", ORRIM_PROPERTY_BOOL, "true"},
                                                 {"HS Glow Type", ORRIM_PROPERTY_U32, "2"},
                                                 {"Size scale", ORRIM_PROPERTY_FLOAT, "0.5"}})},
    };
}

}  // namespace tvk::test
