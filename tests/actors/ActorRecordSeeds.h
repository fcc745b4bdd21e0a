// ActorRecordSeeds: an actor's level record (the object record with the editor properties of the
// base object, the base actor and the actor) as a level file, and the seeds of the fuzz target
// (fuzz/corpus/actor_record/); the placed record's level file and its reader serve the dead body's
// record as well (DeadBodyRecordSeeds.h).
#pragma once

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "base/ByteOrder.h"
#include "files/UChunkFile.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace tvk::test {

// A soldier of the demo yard as the editor writes it: the base object's three properties, then
// the actor's that differ from their first values.
inline ObjectRecord ActorRecord(uint32_t id, const std::string& template_name, int32_t kind, const std::string& weapon)
{
    ObjectRecord record;
    record.type = OT_ACTOR;
    record.id = id;
    record.name = template_name + "_" + std::to_string(id);
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""},
                         {"XMLTemplate", ORRIM_PROPERTY_STRING, template_name},
                         {"ActorSkin", ORRIM_PROPERTY_STRING, template_name},
                         {"TeamID", ORRIM_PROPERTY_UNSIGNED_INT, kind == INPUT_AI ? "1" : "0"},
                         {"Hidden", ORRIM_PROPERTY_BOOL, "false"},
                         {"Accuracy", ORRIM_PROPERTY_FLOAT, "75"},
                         {"AccuracyDistance", ORRIM_PROPERTY_FLOAT, "35.5"},
                         {"GenerateFriendlyFire", ORRIM_PROPERTY_BOOL, "true"},
                         {"Weapon", ORRIM_PROPERTY_STRING, weapon},
                         {"Weapon PS2", ORRIM_PROPERTY_STRING, ""}};
    return record;
}

// The level file of the record, placed at the position (the placement matrix follows the record).
inline std::vector<uint8_t> PlacedRecordFile(const ObjectRecord& record, const VECTOR3& position = VECTOR3(2.0f, 0.0f, 5.0f))
{
    ChunkContent chunk = ObjectChunk(record);
    std::vector<uint8_t> matrix(64, 0);
    for (int i = 0; i < 4; ++i) StoreLEFloat(matrix.data() + 4 * (i * 5), 1.0f);
    StoreLEFloat(matrix.data() + 48, position.x);
    StoreLEFloat(matrix.data() + 52, position.y);
    StoreLEFloat(matrix.data() + 56, position.z);
    chunk.arrays.push_back(matrix);
    return LevelFile({chunk});
}

// Reads the first "Object" chunk of the image into the object as a record of the current level
// version; the record's result, or -100 when the image holds no such chunk.
inline int LoadPlacedRecordFile(BaseObject& object, const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return -100;
    UChunkFile file("placed.qew", data, uint32_t(size));
    if (!file.IsValid() || !file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME)) return -100;
    uint8_t type[4];
    if (!file.GetNextArray(type, sizeof type)) return -100;
    return object.LoadPhase1(&file, World::DEFAULT_MAP_VERSION);
}

// The record's level file cut short inside its last property (a long text, cut by 40 bytes).
inline std::vector<uint8_t> CutPlacedRecordFile(ObjectRecord record)
{
    record.properties.back().text = std::string(300, 'w');
    std::vector<uint8_t> bytes = PlacedRecordFile(record);
    bytes.resize(bytes.size() - 40);
    return bytes;
}

inline std::vector<NamedInput> ActorRecordFuzzSeeds()
{
    std::vector<NamedInput> seeds;
    seeds.push_back({"soldier.qew", PlacedRecordFile(ActorRecord(11, "soldier", INPUT_AI, "rifle_bolt"))});
    seeds.push_back({"player.qew", PlacedRecordFile(ActorRecord(12, "player", INPUT_LOCAL_PLAYER, "pistol"))});
    seeds.push_back({"cut.qew", CutPlacedRecordFile(ActorRecord(13, "soldier", INPUT_AI, "rifle_bolt"))});
    return seeds;
}

}  // namespace tvk::test
