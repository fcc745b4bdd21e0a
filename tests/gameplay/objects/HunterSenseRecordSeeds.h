// HunterSenseRecordSeeds: the level records of the hunter-sense points (the object record with the
// editor properties of the base object and the point's own, then the placement) as level files,
// and the seeds of the fuzz target (fuzz/corpus/hunter_sense_record/).
#pragma once

#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "objects/ObjectTypes.h"

namespace tvk::test {

inline ObjectRecord HunterSenseRecord(uint32_t type, uint32_t id, const std::string& name,
                                      std::vector<PropertyRecord> own)
{
    ObjectRecord record;
    record.type = type;
    record.id = id;
    record.name = name;
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""}};
    record.properties.insert(record.properties.end(), own.begin(), own.end());
    return record;
}

// The woods' check point, a cover point by a rock, an animal sign, a pickup point, and a cover
// record cut inside its Score text.
inline std::vector<NamedInput> HunterSenseRecordSeeds()
{
    std::vector<NamedInput> seeds;
    seeds.push_back({"check_point.qew", PlacedRecordFile(HunterSenseRecord(OT_HS_CHECK_POINT, 130, "clearing_point",
                                                                           {{"Range", ORRIM_PROPERTY_FLOAT, "3"},
                                                                            {"Score", ORRIM_PROPERTY_INT, "60"},
                                                                            {"Type", ORRIM_PROPERTY_INT, "2"}}))});
    seeds.push_back({"cover.qew", PlacedRecordFile(HunterSenseRecord(OT_COVER_SCORING, 131, "rock_cover",
                                                                     {{"Score", ORRIM_PROPERTY_STRING, "130"},
                                                                      {"Range", ORRIM_PROPERTY_FLOAT, "1.5"},
                                                                      {"lerted range mul", ORRIM_PROPERTY_FLOAT, "0.25"}}))});
    seeds.push_back({"animal_sign.qew", PlacedRecordFile(HunterSenseRecord(OT_HS_ANIMAL_SIGN, 132, "tracks",
                                                                           {{"Range", ORRIM_PROPERTY_FLOAT, "2"},
                                                                            {"Score", ORRIM_PROPERTY_INT, "40"}}))});
    seeds.push_back({"pickup.qew", PlacedRecordFile(HunterSenseRecord(OT_HS_PICKUP, 133, "feather",
                                                                      {{"Range", ORRIM_PROPERTY_FLOAT, "1"},
                                                                       {"Score", ORRIM_PROPERTY_INT, "20"}}))});
    std::vector<uint8_t> cut = PlacedRecordFile(HunterSenseRecord(
        OT_COVER_SCORING, 134, "cut_cover", {{"Score", ORRIM_PROPERTY_STRING, std::string(300, '1')}}));
    cut.resize(cut.size() - 200);
    seeds.push_back({"cut.qew", cut});
    return seeds;
}

}  // namespace tvk::test
