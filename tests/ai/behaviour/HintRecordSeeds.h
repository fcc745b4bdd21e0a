// HintRecordSeeds: hint points' level records as the editor writes them, and the seeds of the fuzz
// target of the hint point's record (fuzz/corpus/hint_record/).
#pragma once

#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "ai/behaviour/AIHintPoint.h"

namespace tvk::test {

inline std::vector<uint8_t> HintRecordFile(uint32_t id, const std::vector<PropertyRecord>& properties)
{
    ObjectRecord record;
    record.type = OT_AI_HINT_POINT;
    record.id = id;
    record.name = "hint_" + std::to_string(id);
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""}};
    record.properties.insert(record.properties.end(), properties.begin(), properties.end());
    return PlacedRecordFile(record, VECTOR3(6.0f, 1.0f, -3.0f));
}

inline std::vector<NamedInput> HintRecordSeeds()
{
    return {
        {"lookout.qew", HintRecordFile(70, {{"Type", ORRIM_PROPERTY_INT, "1"}, {"Use direction", ORRIM_PROPERTY_BOOL, "true"}})},
        {"plain.qew", HintRecordFile(71, {{"Type", ORRIM_PROPERTY_INT, "0"}})},
    };
}

}  // namespace tvk::test
