// ObjectTypes.h: the object type ids of level objects and the one table that names them.
//
// Level files store the class of each object as a type id (the first array of an "Object" chunk),
// scripts name the same numbers through the OT_ constants of the class "BaseObject", and every
// level object keeps its id in its type field. The table below lists every id in ascending
// order with its script constant, the class it belongs to, whether the object factory creates
// that class from level files, and the class's factory function once the class exists in the
// engine. Ids that are not in the table name no class; ids whose class is not built yet, or
// that belong to abstract bases and run-time objects, have no factory function and create
// nothing.
//
// A class that lands fills in its row's factory function (its static `createNew`) in
// ObjectTypes.cpp; `ObjectFactory::registerObjects` registers exactly the rows that have one.
#pragma once

#include <span>

#include "base/Types.h"

class BaseObject;

enum ObjectType : uint32_t {
    OT_MESH = 1,
    OT_CAMERA = 2,
    OT_AI_LOCAL_OBSTACLE = 3,
    OT_AI_SPAWNER = 4,
    OT_AI_ACTION_POINT = 5,
    OT_AI_HINT_POINT = 6,
    OT_ACTOR = 7,
    OT_AMBIENT_LIGHT = 8,
    OT_DIRECTIONAL_LIGHT = 9,
    OT_TARGET_POSITION = 10,
    OT_FOG = 11,
    OT_POINT_LIGHT = 12,
    OT_BULLET = 16,
    OT_ITEM = 17,
    OT_ANIMAL = 18,
    OT_AI_ZONE = 19,
    OT_RADIAL_TRIGGER = 20,
    OT_AI_ANIMATION_POINT = 23,
    OT_AI_SWITCHABLE_OBSTACLE = 24,
    OT_PARTICLE_EMITTER = 25,
    OT_TRACKOBJECT = 28,
    OT_AMBIENT_SOUND = 29,
    OT_SPOT_LIGHT = 32,
    OT_CORONA = 34,
    OT_VIEW_TRIGGER = 40,
    OT_SPAWNPOINT = 46,
    OT_WEAPON = 49,
    OT_ITEM_SPAWNER = 50,
    OT_PREFAB_POSITION = 52,
    OT_ACTOR_SPAWNER = 54,
    OT_GRASS_COLLECTION = 55,
    OT_BOX_TRIGGER = 56,
    OT_SPLINE = 60,
    OT_SPLINE_CONTROL_POINT = 61,
    OT_SPLINE_SPEED_POINT = 62,
    OT_SPLINE_SYNC_POINT = 63,
    OT_SPLINE_TRIGGER_POINT = 64,
    OT_SPLINE_ROTATION_POINT = 65,
    OT_MOUNTED_WEAPON = 67,
    OT_MPFLAG = 69,
    OT_ORBIT_CAMERA = 70,
    OT_MPBOMB = 71,
    OT_RENDER_PARAM = 72,
    OT_WSRECHARGE_STATION = 73,
    OT_AI_PATH_COLLISION = 76,
    OT_AI_COVER_STATIC = 77,
    OT_DEAD_BODY = 83,
    OT_AUDIO_ITEM = 84,
    OT_AI_PLAYER_ZONE = 86,
    OT_DAMAGE_ZONE = 87,
    OT_COVER_SCORING = 91,
    OT_HS_CHECK_POINT = 92,
    OT_BIRD_SPAWNER = 93,
    OT_BIRD = 94,
    OT_BIRD_POINT = 95,
    OT_HS_ANIMAL_SIGN = 96,
    OT_HS_PICKUP = 97,
    OT_BASE_OBJECT = 98,
    OT_CLIP_OBJECT = 99,
    OT_GEOMETRIC_OBJECT = 100,
    OT_COLLIDABLE_OBJECT = 101,
    OT_BASE_LIGHT = 102,
    OT_BASE_TRIGGER = 103,
    OT_FLASHLIGHT = 104,
    OT_HEALTH_PACK = 105,
    OT_GP_RAIL_CAMERA = 106,
    OT_TARGET = 107,
    OT_BONUS_ICON = 108,
    OT_VLCH_POINT = 109,
    OT_SKULL = 110,
    OT_SHOT_TRIGGER = 111,
    OT_FAKE_ITEM_SPAWNER = 112,
    OT_RESOURCE_LOAD_HELPER = 113,
};

// A factory function: a new object of its class (default-constructed), or null when the
// allocation fails.
using ObjectFactoryMethod = BaseObject* (*)();

struct ObjectTypeEntry {
    int32_t id;                  // the type id (an int: scripts read the constants through it)
    const char* constant;        // the script constant, "OT_..."
    const char* class_name;      // the class, as the factory registers it by name; null for none
    bool factory;                // the factory creates this class from level files
    ObjectFactoryMethod create;  // the class's factory function once the class exists; else null
};

// Every type id, ascending (73 rows).
std::span<const ObjectTypeEntry> GetObjectTypeTable();
// The row of a type id; null for an id that names no class.
const ObjectTypeEntry* FindObjectType(uint32_t type);
