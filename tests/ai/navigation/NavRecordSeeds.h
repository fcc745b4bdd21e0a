// NavRecordSeeds: the level records of the placed navigation objects (local obstacles, zones,
// switchable obstacles, player zones, path-collision volumes) as the editor writes them, and the seeds of the fuzz target
// (fuzz/corpus/nav_record/): one byte naming the class, then the placed record's level file.
#pragma once

#include <iterator>
#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathCollision.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "ai/navigation/Zone.h"

namespace tvk::test {

// The classes in the order of the seed's first byte (taken modulo their count).
inline constexpr uint32_t kNavRecordTypes[] = {OT_AI_LOCAL_OBSTACLE, OT_AI_ZONE, OT_AI_SWITCHABLE_OBSTACLE,
                                               OT_AI_PLAYER_ZONE, OT_AI_PATH_COLLISION};
// Taken from the table, so a class appended there joins the modulo by itself. Putting one in
// earlier would change the class that existing seed bytes select.
inline constexpr uint8_t kNavRecordTypeCount = uint8_t(std::size(kNavRecordTypes));

// Accepts any byte, since the modulo brings it into the table: 7 % 5 is 2, a switchable obstacle.
inline BaseObject* NewNavRecordObject(uint8_t selector)
{
    switch (kNavRecordTypes[selector % kNavRecordTypeCount]) {
    case OT_AI_LOCAL_OBSTACLE: return AILocalObstacle::createNew();
    case OT_AI_ZONE: return AIZone::createNew();
    case OT_AI_SWITCHABLE_OBSTACLE: return AISwitchableObstacle::createNew();
    case OT_AI_PATH_COLLISION: return AIPathCollision::createNew();
    // Index 3, the player zone, has no case of its own and lands here; the default also gives
    // every path a return value.
    default: return AIPlayerZone::createNew();
    }
}

// Builds one seed: the selector byte, then the level file of a record of the class that byte
// selects. The type is looked up with the same modulo as in NewNavRecordObject, so the record and
// the object made from the byte agree.
inline std::vector<uint8_t> NavRecordSeed(uint8_t selector, const std::vector<PropertyRecord>& properties)
{
    ObjectRecord record;
    record.type = kNavRecordTypes[selector % kNavRecordTypeCount];
    record.id = 60 + selector;
    record.name = "nav_" + std::to_string(selector);
    // These three stand in every seed, ahead of the class's own properties, which are appended
    // below.
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""}};
    record.properties.insert(record.properties.end(), properties.begin(), properties.end());
    // The byte goes in as given, not reduced; whoever reads the seed has to take the modulo.
    std::vector<uint8_t> bytes{selector};
    const std::vector<uint8_t> file = PlacedRecordFile(record, VECTOR3(4.0f, 0.0f, 6.0f));
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

// One seed for each class, selectors 0 to 4 in the order of kNavRecordTypes, so reordering that
// table means renumbering these. Values are written as text beside their type, as a PropertyRecord
// holds them.
inline std::vector<NamedInput> NavRecordSeeds()
{
    return {
        {"log.qew", NavRecordSeed(0, {{"Enabled", ORRIM_PROPERTY_BOOL, "false"},
                                      {"Template XML", ORRIM_PROPERTY_STRING, "ai\\obstacles\\log.xml"},
                                      {"ClassMask", ORRIM_PROPERTY_U32, "5"}})},
        {"meadow.qew", NavRecordSeed(1, {{"Shape", ORRIM_PROPERTY_INT, "1"},
                                         {"Radius", ORRIM_PROPERTY_FLOAT, "12"},
                                         {"Height", ORRIM_PROPERTY_FLOAT, "3"},
                                         {"Type", ORRIM_PROPERTY_INT, "1"}})},
        {"gate.qew", NavRecordSeed(2, {{"XBase", ORRIM_PROPERTY_FLOAT, "2"},
                                       {"ZBase", ORRIM_PROPERTY_FLOAT, "0.5"},
                                       {"Obstacle mode", ORRIM_PROPERTY_BOOL, "false"}})},
        {"player_zone.qew", NavRecordSeed(3, {{"Damage multiplier", ORRIM_PROPERTY_FLOAT, "4"},
                                              {"Priority", ORRIM_PROPERTY_INT, "200"},
                                              {"Is cover", ORRIM_PROPERTY_BOOL, "false"}})},
        {"clearing.qew", NavRecordSeed(4, {{"XBase", ORRIM_PROPERTY_FLOAT, "6"},
                                           {"YBase", ORRIM_PROPERTY_FLOAT, "2"},
                                           {"ZBase", ORRIM_PROPERTY_FLOAT, "3"},
                                           {"Mode", ORRIM_PROPERTY_U32, "2"},
                                           {"Pathgraph density", ORRIM_PROPERTY_FLOAT, "4"}})},
    };
}

}  // namespace tvk::test
