// Fuzz target: arbitrary bytes as a soldier's saved properties record (health, base health, night
// vision) in a saved part.
#include "actors/ActorProperties.h"
#include "actors/PropertiesRecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPropertiesRecord<ActorProperties>(data, size, false);
}
