// SpawnPoint.cpp: the spawn point's property table.
#include "scene/SpawnPoint.h"

#include <new>

#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"

namespace {

// Declared ahead of its body because the two need each other: the registry is built with this
// function's address, and the body calls the registry.
void ReleaseSpawnPointProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_spawn_point_registry{&ReleaseSpawnPointProperty};
void ReleaseSpawnPointProperty(OrrimBaseProperty* property) { s_spawn_point_registry.Remove(property); }

// The cast from void* is unchecked, so the pointer handed to the accessors below must be a
// SpawnPoint pointer.
SpawnPoint& SpawnPointOf(void* object) { return *static_cast<SpawnPoint*>(object); }

}  // namespace

SpawnPoint::SpawnPoint()
{
    SetType(OT_SPAWNPOINT);
    OrrimPropertyTable& table = GetPropertyTable();
    s_spawn_point_registry.Declare<int32_t>(
        table, "Team", ORRIM_PROPERTY_INT, [](void* o, const int32_t* v) { SpawnPointOf(o).SetTeam(*v); },
        [](void* o) { return SpawnPointOf(o).GetTeam(); });
    s_spawn_point_registry.Declare<uint32_t>(
        table, "Game mode", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { SpawnPointOf(o).SetGameMode(*v); },
        [](void* o) { return SpawnPointOf(o).GetGameMode(); });
}

SpawnPoint::~SpawnPoint() = default;

// The nothrow form yields null instead of an exception when there is no memory for the object, so
// callers must test the result.
BaseObject* SpawnPoint::createNew() { return new (std::nothrow) SpawnPoint(); }
