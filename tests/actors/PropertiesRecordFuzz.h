// PropertiesRecordFuzz: the body of the save-block fuzz targets of actor properties. The input is
// a saved part (SavedPart.h); the properties of a soldier, or of the world's local player, load
// it, and a record that loads must hold finite values within the setters' limits.
#pragma once

#include <cmath>

#include "actors/ActorTestWorld.h"
#include "support/SavedPart.h"

namespace tvk::test {

template <class Properties>
int FuzzPropertiesRecord(const uint8_t* data, size_t size, bool local_player)
{
    SavedPart part;
    if (!DecodeSavedPart(data, size, part)) return 0;
    ActorTestWorld actors;
    Properties properties(local_player ? actors.AddPlayer(1) : actors.AddActor(1));
    if (!LoadPart(part, [&](scStream& stream) { return properties.LoadState(stream); })) return 0;
    const bool sound = std::isfinite(properties.GetHealth()) && std::isfinite(properties.GetNightVision()) &&
                       properties.GetHealth() >= 0.0f && properties.GetHealth() <= properties.GetBaseHealth();
    if (!sound) __builtin_trap();
    return 0;
}

}  // namespace tvk::test
