// AnimationPointSeeds: animation points' level records as the editor writes them, and the seeds of
// the fuzz target of the animation point's record (fuzz/corpus/animation_point_record/).
#pragma once

#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "ai/behaviour/AIAnimationPoint.h"

namespace tvk::test {

// Builds the bytes of one placed record: five shared properties come first, then the caller's in
// the order given, and the object stands at (4, 0, -2). AnimationPointRecordSeeds calls it once
// per seed, so a seed lists only what sets it apart.
inline std::vector<uint8_t> AnimationPointRecordFile(uint32_t id, const std::vector<PropertyRecord>& properties)
{
    ObjectRecord record;
    record.type = OT_AI_ANIMATION_POINT;
    record.id = id;
    // The name is derived from the id, so id 80 gives animation_point_80 and seeds with different
    // ids get different names.
    record.name = "animation_point_" + std::to_string(id);
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""},
                         {"Enabled", ORRIM_PROPERTY_BOOL, "true"},
                         {"Actions", ORRIM_PROPERTY_U32, "1"}};
    // Appended, not merged: passing "Enabled" again would leave two entries of that name, the
    // shared one first.
    record.properties.insert(record.properties.end(), properties.begin(), properties.end());
    return PlacedRecordFile(record, VECTOR3(4.0f, 0.0f, -2.0f));
}

inline std::vector<NamedInput> AnimationPointRecordSeeds()
{
    // The two seeds differ in which properties are present, not just in values: the first gives
    // move start, move end and speed as numbers, the second omits them and sets two flags instead.
    return {
        {"kneel.qew", AnimationPointRecordFile(80, {{"Use physics", ORRIM_PROPERTY_BOOL, "false"},
                                                    {"Animation", ORRIM_PROPERTY_STRING, "Anims/AI/Kneel.ani"},
                                                    {"Anim Move Start", ORRIM_PROPERTY_FLOAT, "0.1"},
                                                    {"Anim Move End", ORRIM_PROPERTY_FLOAT, "0.8"},
                                                    {"Animation speed", ORRIM_PROPERTY_FLOAT, "1.5"}})},
        {"dynamic.qew", AnimationPointRecordFile(81, {{"Animation", ORRIM_PROPERTY_STRING, "none.ani"},
                                                      {"Dynamic load", ORRIM_PROPERTY_BOOL, "true"},
                                                      {"Disable IK", ORRIM_PROPERTY_BOOL, "true"}})},
    };
}

}  // namespace tvk::test
