// Fuzz target: arbitrary bytes as the local player's saved single-player properties (the base
// record, then the player's flags and compass, and the load's health bonus) in a saved part.
#include "actors/ActorProperties_SPBase.h"
#include "actors/PropertiesRecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPropertiesRecord<ActorProperties_SPBase>(data, size, true);
}
