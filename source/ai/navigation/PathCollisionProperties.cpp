// The editor properties of path-collision volumes.
#include "ai/navigation/PathCollision.h"

#include "objects/OrrimProperty.h"

namespace {

// Declared ahead because the registry takes this function's address while the function body uses
// the registry.
void ReleasePathCollisionProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_path_collision_registry{&ReleasePathCollisionProperty};

void ReleasePathCollisionProperty(OrrimBaseProperty* property) { s_path_collision_registry.Remove(property); }

// The pointer must have been a BaseObject pointer when it became void. Casting back through that
// type lets the compiler apply any offset between the base and the derived class.
AIPathCollision& AsPathCollision(void* object)
{
    return *static_cast<AIPathCollision*>(static_cast<BaseObject*>(object));
}

// The writers set the plain field only; radius and world box keep their old values until the next
// Init.
void WriteCollisionX(void* object, const float* value) { AsPathCollision(object).SetHalfExtentX(*value); }
float ReadCollisionX(void* object) { return AsPathCollision(object).GetHalfExtentX(); }
void WriteCollisionY(void* object, const float* value) { AsPathCollision(object).SetHalfExtentY(*value); }
float ReadCollisionY(void* object) { return AsPathCollision(object).GetHalfExtentY(); }
void WriteCollisionZ(void* object, const float* value) { AsPathCollision(object).SetHalfExtentZ(*value); }
float ReadCollisionZ(void* object) { return AsPathCollision(object).GetHalfExtentZ(); }
void WriteCollisionMode(void* object, const uint32_t* value) { AsPathCollision(object).SetMode(*value); }
// Uses the lower-case getter, whose uint32_t matches the declared property type.
uint32_t ReadCollisionMode(void* object) { return AsPathCollision(object).getMode(); }
void WriteCollisionDensity(void* object, const float* value) { AsPathCollision(object).SetDensity(*value); }
float ReadCollisionDensity(void* object) { return AsPathCollision(object).GetDensity(); }

}  // namespace

// Runs from the constructor, after the object type is set.
void AIPathCollision::DeclarePathCollisionProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_path_collision_registry;
    // The three base values are half extents: 3 here reaches 3 axis lengths to either side of the
    // centre.
    r.Declare<float>(table, "XBase", ORRIM_PROPERTY_FLOAT, &WriteCollisionX, &ReadCollisionX);
    r.Declare<float>(table, "YBase", ORRIM_PROPERTY_FLOAT, &WriteCollisionY, &ReadCollisionY);
    r.Declare<float>(table, "ZBase", ORRIM_PROPERTY_FLOAT, &WriteCollisionZ, &ReadCollisionZ);
    r.Declare<uint32_t>(table, "Mode", ORRIM_PROPERTY_U32, &WriteCollisionMode, &ReadCollisionMode);
    r.Declare<float>(table, "Pathgraph density", ORRIM_PROPERTY_FLOAT, &WriteCollisionDensity, &ReadCollisionDensity);
}
