// AnimalRecordSeeds: an animal's level record (the object record with the editor properties of
// the base object, the controllable object, the base actor and the animal) as a level file, and the
// seeds of the fuzz target (fuzz/corpus/animal_record/).
#pragma once

#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "actors/Animal.h"

namespace tvk::test {

// An animal of the demo woods as the editor writes it: the base object's three properties, then
// those of the animal's classes that differ from their first values.
inline ObjectRecord AnimalRecord(uint32_t id, const std::string& template_name, const std::string& rack,
                                 const std::string& age)
{
    ObjectRecord record;
    record.type = OT_ANIMAL;
    record.id = id;
    record.name = template_name + "_" + std::to_string(id);
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""},
                         {"ActorInput", ORRIM_PROPERTY_INT, "2"},
                         {"TeamID", ORRIM_PROPERTY_UNSIGNED_INT, "1"},
                         {"XMLTemplate", ORRIM_PROPERTY_STRING, template_name},
                         {"ActorSkin", ORRIM_PROPERTY_STRING, template_name == "deer" ? "deer_brown" : "wolf_grey"},
                         {"Hidden", ORRIM_PROPERTY_BOOL, "false"},
                         {"ShootingRange", ORRIM_PROPERTY_FLOAT, "25.5"},
                         {"Rack", ORRIM_PROPERTY_STRING, rack},
                         {"Age", ORRIM_PROPERTY_STRING, age}};
    return record;
}

inline std::vector<NamedInput> AnimalRecordFuzzSeeds()
{
    std::vector<NamedInput> seeds;
    seeds.push_back({"stag.qew", PlacedRecordFile(AnimalRecord(110, "deer", "royal", "old"))});
    seeds.push_back({"wolf.qew", PlacedRecordFile(AnimalRecord(121, "wolf", "", "young"))});
    seeds.push_back({"cut.qew", CutPlacedRecordFile(AnimalRecord(112, "deer", "none", "young"))});
    return seeds;
}

}  // namespace tvk::test
