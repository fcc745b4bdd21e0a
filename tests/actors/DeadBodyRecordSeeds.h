// DeadBodyRecordSeeds: a dead body's level record (the object record with the editor properties of
// the base object and the dead body, then its placement) as a level file, and the seeds of the
// fuzz target (fuzz/corpus/dead_body_record/).
#pragma once

#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "actors/DeadBody.h"

namespace tvk::test {

// The pose clip of the demo's bodies.
inline constexpr const char* kDeadPoseClip = "anim\\actors\\dead_pose.ani";

// A body as the editor writes it: the base object's three properties, then the dead body's.
inline ObjectRecord DeadBodyRecord(uint32_t id, const std::string& name, uint32_t kind, const std::string& skin,
                                   const std::string& clip, bool load_resources)
{
    ObjectRecord record;
    record.type = DeadBody::kObjectType;
    record.id = id;
    record.name = name;
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""},
                         {"DeadBodyType", ORRIM_PROPERTY_U32, std::to_string(kind)},
                         {"ActorSkin", ORRIM_PROPERTY_STRING, skin},
                         {"Animation File", ORRIM_PROPERTY_STRING, clip},
                         {"+LoadResources", ORRIM_PROPERTY_BOOL, load_resources ? "true" : "false"}};
    return record;
}

// The yard's fallen soldier; an animal's body that waits for a script to load it; and a record cut
// inside its skin name.
inline std::vector<NamedInput> DeadBodyRecordFuzzSeeds()
{
    std::vector<NamedInput> seeds;
    seeds.push_back({"fallen_soldier.qew", PlacedRecordFile(DeadBodyRecord(40, "fallen_soldier", 0, "soldier", kDeadPoseClip, true))});
    seeds.push_back({"animal.qew", PlacedRecordFile(DeadBodyRecord(41, "dead_deer", 1, "deer", kDeadPoseClip, false))});
    ObjectRecord cut = DeadBodyRecord(42, "cut_body", 0, std::string(300, 's'), kDeadPoseClip, true);
    std::vector<uint8_t> bytes = PlacedRecordFile(cut);
    bytes.resize(bytes.size() - 200);
    seeds.push_back({"cut.qew", bytes});
    return seeds;
}

}  // namespace tvk::test
