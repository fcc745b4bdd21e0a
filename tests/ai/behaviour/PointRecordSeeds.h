// PointRecordSeeds: action points' and covers' level records as the editor writes them, the seeds
// of the fuzz targets of those records (fuzz/corpus/action_point_record/, fuzz/corpus/cover_record/).
#pragma once

#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AICoverPoint.h"

namespace tvk::test {

// A placed point of the type at (4, 0, -2): the object's own properties, "Enabled", "Actions" 1,
// then `properties`.
inline std::vector<uint8_t> PointRecordFile(uint32_t type, uint32_t id, const std::string& name,
                                            const std::vector<PropertyRecord>& properties)
{
    ObjectRecord record;
    // The type is only stored; nothing here checks that the properties suit it. The caller has to
    // pair them, as the two seed functions below do.
    record.type = type;
    record.id = id;
    record.name = name;
    // Values are text whatever their type tag, so a number is written "7" and a bool "true". This
    // assignment replaces the whole list, so it has to come before the caller's properties are
    // added.
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""},
                         {"Enabled", ORRIM_PROPERTY_BOOL, "true"},
                         {"Actions", ORRIM_PROPERTY_U32, "1"}};
    // Added at the end without a search for equal names: a caller's "Actions" of "3" would follow
    // the "1" above, not overwrite it.
    record.properties.insert(record.properties.end(), properties.begin(), properties.end());
    return PlacedRecordFile(record, VECTOR3(4.0f, 0.0f, -2.0f));
}

// Pairs corpus file names with record bytes for action points; ids 90 and 91 keep the two records
// distinct from each other and from the covers' 95 and 96.
inline std::vector<NamedInput> ActionPointRecordSeeds()
{
    // The first seed turns flags off and gives an offset, an alert and a usage; the second turns
    // flags on and leaves those numbers out, so a loader meets both a present and an absent
    // property.
    return {
        {"patrol.qew", PointRecordFile(OT_AI_ACTION_POINT, 90, "patrol_1",
                                       {{"Path Point", ORRIM_PROPERTY_BOOL, "false"},
                                        {"Loop", ORRIM_PROPERTY_BOOL, "false"},
                                        {"Animation", ORRIM_PROPERTY_STRING, "Anims/AI/Look_Around.ani"},
                                        {"Animation offset", ORRIM_PROPERTY_FLOAT, "0.5"},
                                        {"Alert", ORRIM_PROPERTY_INT, "1"},
                                        {"Animation XML", ORRIM_PROPERTY_STRING, "*.xml"},
                                        {"Usage", ORRIM_PROPERTY_INT, "2"}})},
        {"dynamic.qew", PointRecordFile(OT_AI_ACTION_POINT, 91, "sit",
                                        {{"Animation", ORRIM_PROPERTY_STRING, "none.ani"},
                                         {"Dynamic load", ORRIM_PROPERTY_BOOL, "true"},
                                         {"Turn to player", ORRIM_PROPERTY_BOOL, "true"},
                                         {"Pathgraph connection", ORRIM_PROPERTY_BOOL, "true"}})},
    };
}

// Does the same for static covers, through the same builder, so they carry the same five leading
// properties as the action points.
inline std::vector<NamedInput> CoverRecordSeeds()
{
    // The first cover has a range of 4 to 30 and angles of -30 and 30; the second names neither,
    // so the point's own values for them stay in force.
    return {
        {"rock.qew", PointRecordFile(OT_AI_COVER_STATIC, 95, "cover_rock",
                                     {{"Spawn", ORRIM_PROPERTY_BOOL, "false"},
                                      {"Attacks", ORRIM_PROPERTY_U32, "3"},
                                      {"Range Inner", ORRIM_PROPERTY_FLOAT, "4"},
                                      {"Range Outer", ORRIM_PROPERTY_FLOAT, "30"},
                                      {"Angle 1", ORRIM_PROPERTY_FLOAT, "-30"},
                                      {"Angle 2", ORRIM_PROPERTY_FLOAT, "30"},
                                      {"Use Leave", ORRIM_PROPERTY_BOOL, "false"}})},
        {"plain.qew", PointRecordFile(OT_AI_COVER_STATIC, 96, "cover_plain",
                                      {{"Shoot", ORRIM_PROPERTY_BOOL, "false"},
                                       {"Enter Shoot Propab.", ORRIM_PROPERTY_FLOAT, "0"},
                                       {"NotValid-EnemyFar", ORRIM_PROPERTY_INT, "4"}})},
    };
}

}  // namespace tvk::test
