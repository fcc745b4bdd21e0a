/*
 * Ties each object type id to its script constant, class name and factory function in one constant
 * table, and hands that table out whole as a span or one row at a time by id. The lookup is a
 * binary search, so it depends on the strict id order of the rows; the compile-time checks on
 * order, row count and factory flags stop the build when an edit breaks them. A row's factory flag
 * and its function are separate facts, so code that creates objects has to test the function
 * itself.
 */
#include "objects/ObjectTypes.h"

#include <algorithm>

#include "actors/Actor.h"
#include "actors/Animal.h"
#include "actors/DeadBody.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathCollision.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "ai/navigation/Zone.h"
#include "controllers/OrbitCamera.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/BirdSpawner.h"
#include "gameplay/objects/BonusIcon.h"
#include "gameplay/objects/CoverScoring.h"
#include "gameplay/objects/FakeItemSpawner.h"
#include "gameplay/objects/HSAnimalSign.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/HSPickup.h"
#include "gameplay/objects/ItemSpawner.h"
#include "gameplay/objects/MountedWeapon.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPosition.h"
#include "materials/GrassCollection.h"
#include "objects/BoxTrigger.h"
#include "objects/DamageZone.h"
#include "objects/PrefabPosition.h"
#include "objects/RadialTrigger.h"
#include "objects/ResourceLoadHelper.h"
#include "particles/Emitter.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "scene/RenderParam.h"
#include "scene/Spline.h"
#include "scene/SplinePoints.h"
#include "scene/SpawnPoint.h"
#include "scene/SpotLight.h"
#include "scene/TrackObject.h"
#include "scene/VLCHPoint.h"
#include "scene/ShotTrigger.h"
#include "scene/ViewTrigger.h"
#include "sound/AmbientSound.h"

namespace {

// The object type ids, ascending. Columns: id, script constant, class, created by the factory
// from level files, factory function (filled in as each class lands in the engine). A factory
// function may be given as a lambda calling the class's: its address is a constant in the checks
// below even under the undefined-behaviour sanitizer, which keeps the compiler from folding the
// address of a library's exported function.
constexpr ObjectTypeEntry kObjectTypes[] = {
    {OT_MESH, "OT_MESH", "Mesh", true, [] { return Mesh::createNew(); }},
    {OT_CAMERA, "OT_CAMERA", "Camera", true, [] { return Camera::createNew(); }},
    {OT_AI_LOCAL_OBSTACLE, "OT_AI_LOCAL_OBSTACLE", "AILocalObstacle", true, [] { return AILocalObstacle::createNew(); }},
    {OT_AI_SPAWNER, "OT_AI_SPAWNER", "AISpawner", true, [] { return AISpawner::createNew(); }},
    {OT_AI_ACTION_POINT, "OT_AI_ACTION_POINT", "AIActionPoint", true, [] { return AIActionPoint::createNew(); }},
    {OT_AI_HINT_POINT, "OT_AI_HINT_POINT", "AIHintPoint", true, [] { return AIHintPoint::createNew(); }},
    {OT_ACTOR, "OT_ACTOR", "Actor", true, [] { return Actor::createNew(); }},
    {OT_AMBIENT_LIGHT, "OT_AMBIENT_LIGHT", "AmbientLight", true, [] { return AmbientLight::createNew(); }},
    {OT_DIRECTIONAL_LIGHT, "OT_DIRECTIONAL_LIGHT", "DirectionalLight", true, [] { return DirectionalLight::createNew(); }},
    {OT_TARGET_POSITION, "OT_TARGET_POSITION", "TargetPosition", true, &TargetPosition::createNew},
    {OT_FOG, "OT_FOG", "Fog", true, [] { return Fog::createNew(); }},
    {OT_POINT_LIGHT, "OT_POINT_LIGHT", "PointLight", true, [] { return PointLight::createNew(); }},
    {OT_BULLET, "OT_BULLET", "wsBullet", false, nullptr},
    {OT_ITEM, "OT_ITEM", "wsItem", false, nullptr},
    {OT_ANIMAL, "OT_ANIMAL", "Animal", true, [] { return Animal::createNew(); }},
    {OT_AI_ZONE, "OT_AI_ZONE", "AIZone", true, [] { return AIZone::createNew(); }},
    {OT_RADIAL_TRIGGER, "OT_RADIAL_TRIGGER", "RadialTrigger", true, &RadialTrigger::createNew},
    {OT_AI_ANIMATION_POINT, "OT_AI_ANIMATION_POINT", "AIAnimationPoint", true,
     [] { return AIAnimationPoint::createNew(); }},
    {OT_AI_SWITCHABLE_OBSTACLE, "OT_AI_SWITCHABLE_OBSTACLE", "AISwitchableObstacle", true,
     [] { return AISwitchableObstacle::createNew(); }},
    {OT_PARTICLE_EMITTER, "OT_PARTICLE_EMITTER", "Emitter", true, [] { return Emitter::createNew(); }},
    {OT_TRACKOBJECT, "OT_TRACKOBJECT", "TrackObject", true, [] { return TrackObject::createNew(); }},
    {OT_AMBIENT_SOUND, "OT_AMBIENT_SOUND", "AmbientSound", true, [] { return AmbientSound::createNew(); }},
    {OT_SPOT_LIGHT, "OT_SPOT_LIGHT", "SpotLight", true, [] { return SpotLight::createNew(); }},
    {OT_CORONA, "OT_CORONA", "Corona", true, [] { return Corona::createNew(); }},
    {OT_VIEW_TRIGGER, "OT_VIEW_TRIGGER", "ViewTrigger", true, [] { return ViewTrigger::createNew(); }},
    {OT_SPAWNPOINT, "OT_SPAWNPOINT", "SpawnPoint", true, [] { return SpawnPoint::createNew(); }},
    {OT_WEAPON, "OT_WEAPON", "wsWeapon", false, nullptr},
    {OT_ITEM_SPAWNER, "OT_ITEM_SPAWNER", "ItemSpawner", true, [] { return ItemSpawner::createNew(); }},
    {OT_PREFAB_POSITION, "OT_PREFAB_POSITION", "PrefabPosition", true, &PrefabPosition::createNew},
    {OT_ACTOR_SPAWNER, "OT_ACTOR_SPAWNER", nullptr, false, nullptr},
    {OT_GRASS_COLLECTION, "OT_GRASS_COLLECTION", "GrassCollection", true, &GrassCollection::createNew},
    {OT_BOX_TRIGGER, "OT_BOX_TRIGGER", "BoxTrigger", true, &BoxTrigger::createNew},
    {OT_SPLINE, "OT_SPLINE", "Spline", true, [] { return Spline::createNew(); }},
    {OT_SPLINE_CONTROL_POINT, "OT_SPLINE_CONTROL_POINT", "spControlPoint", true, [] { return spControlPoint::createNew(); }},
    {OT_SPLINE_SPEED_POINT, "OT_SPLINE_SPEED_POINT", "spSpeedPoint", true, [] { return spSpeedPoint::createNew(); }},
    {OT_SPLINE_SYNC_POINT, "OT_SPLINE_SYNC_POINT", "spSyncPoint", true, [] { return spSyncPoint::createNew(); }},
    {OT_SPLINE_TRIGGER_POINT, "OT_SPLINE_TRIGGER_POINT", "spTriggerPoint", true, [] { return spTriggerPoint::createNew(); }},
    {OT_SPLINE_ROTATION_POINT, "OT_SPLINE_ROTATION_POINT", "spRotationPoint", true,
     [] { return spRotationPoint::createNew(); }},
    {OT_MOUNTED_WEAPON, "OT_MOUNTED_WEAPON", "MountedWeapon", true, &MountedWeapon::createNew},
    {OT_MPFLAG, "OT_MPFLAG", "mpFlag", false, nullptr},
    {OT_ORBIT_CAMERA, "OT_ORBIT_CAMERA", "OrbitCamera", true, [] { return OrbitCamera::createNew(); }},
    {OT_MPBOMB, "OT_MPBOMB", "mpBomb", false, nullptr},
    {OT_RENDER_PARAM, "OT_RENDER_PARAM", "RenderParam", true, [] { return RenderParam::createNew(); }},
    {OT_WSRECHARGE_STATION, "OT_WSRECHARGE_STATION", "wsRechargeStation", false, nullptr},
    {OT_AI_PATH_COLLISION, "OT_AI_PATH_COLLISION", "AIPathCollision", true,
     [] { return AIPathCollision::createNew(); }},
    {OT_AI_COVER_STATIC, "OT_AI_COVER_STATIC", "AICoverStatic", true, [] { return AICoverStatic::createNew(); }},
    {OT_DEAD_BODY, "OT_DEAD_BODY", "DeadBody", true, [] { return DeadBody::createNew(); }},
    {OT_AUDIO_ITEM, "OT_AUDIO_ITEM", "wsAudioItem", false, nullptr},
    {OT_AI_PLAYER_ZONE, "OT_AI_PLAYER_ZONE", "AIPlayerZone", true, [] { return AIPlayerZone::createNew(); }},
    {OT_DAMAGE_ZONE, "OT_DAMAGE_ZONE", "DamageZone", true, &DamageZone::createNew},
    {OT_COVER_SCORING, "OT_COVER_SCORING", "CoverScoring", true, &CoverScoring::createNew},
    {OT_HS_CHECK_POINT, "OT_HS_CHECK_POINT", "HSCheckPoint", true, &HSCheckPoint::createNew},
    {OT_BIRD_SPAWNER, "OT_BIRD_SPAWNER", "BirdSpawner", true, &BirdSpawner::createNew},
    {OT_BIRD, "OT_BIRD", "Bird", true, &Bird::createNew},
    {OT_BIRD_POINT, "OT_BIRD_POINT", "BirdPoint", true, &BirdPoint::createNew},
    {OT_HS_ANIMAL_SIGN, "OT_HS_ANIMAL_SIGN", "HSAnimalSign", true, &HSAnimalSign::createNew},
    {OT_HS_PICKUP, "OT_HS_PICKUP", "HSPickup", true, &HSPickup::createNew},
    {OT_BASE_OBJECT, "OT_BASE_OBJECT", "BaseObject", false, nullptr},
    {OT_CLIP_OBJECT, "OT_CLIP_OBJECT", "ClipObject", false, nullptr},
    {OT_GEOMETRIC_OBJECT, "OT_GEOMETRIC_OBJECT", "GeometricObject", false, nullptr},
    {OT_COLLIDABLE_OBJECT, "OT_COLLIDABLE_OBJECT", "CollidableObject", false, nullptr},
    {OT_BASE_LIGHT, "OT_BASE_LIGHT", "BaseLight", false, nullptr},
    {OT_BASE_TRIGGER, "OT_BASE_TRIGGER", "BaseTrigger", false, nullptr},
    {OT_FLASHLIGHT, "OT_FLASHLIGHT", "wsFlashlight", false, nullptr},
    {OT_HEALTH_PACK, "OT_HEALTH_PACK", "wsHealthPack", false, nullptr},
    {OT_GP_RAIL_CAMERA, "OT_GP_RAIL_CAMERA", "gpRailCamera", true, nullptr},
    {OT_TARGET, "OT_TARGET", "Target", true, &Target::createNew},
    {OT_BONUS_ICON, "OT_BONUS_ICON", "BonusIcon", true, &BonusIcon::createNew},
    {OT_VLCH_POINT, "OT_VLCH_POINT", "VLCHPoint", true, [] { return VLCHPoint::createNew(); }},
    {OT_SKULL, "OT_SKULL", "wsSkull", false, nullptr},
    {OT_SHOT_TRIGGER, "OT_SHOT_TRIGGER", "ShotTrigger", true, [] { return ShotTrigger::createNew(); }},
    {OT_FAKE_ITEM_SPAWNER, "OT_FAKE_ITEM_SPAWNER", "FakeItemSpawner", true,
     [] { return FakeItemSpawner::createNew(); }},
    {OT_RESOURCE_LOAD_HELPER, "OT_RESOURCE_LOAD_HELPER", "ResourceLoadHelper", true, &ResourceLoadHelper::createNew},
};

// Compares each row with the one before it. Equal ids fail as well as falling ones, so one pass
// proves both the order that FindObjectType searches by and that no id has two rows.
constexpr bool Ascending()
{
    // Starts at 1 because row 0 has no row before it. Gaps between ids are allowed: OT_POINT_LIGHT
    // (12) followed by OT_BULLET (16) passes, since 12 >= 16 is false, while a second row with id
    // 12 would fail, since 12 >= 12 is true.
    for (size_t i = 1; i < std::size(kObjectTypes); ++i)
        if (kObjectTypes[i - 1].id >= kObjectTypes[i].id) return false;
    return true;
}
// A new row therefore goes where its id places it; appending it at the end builds only when its id
// is the highest.
static_assert(Ascending(), "the table is ordered by type id, each id once");
// Counts the rows whose factory flag is set, whether or not their function is filled in: the
// OT_GP_RAIL_CAMERA row counts although its function is null.
constexpr size_t FactoryRows()
{
    size_t n = 0;
    // The flag is a bool, so it adds 1 when set and 0 otherwise.
    for (const ObjectTypeEntry& e : kObjectTypes) n += e.factory;
    return n;
}
// A class the factory does not create never gets a factory function.
constexpr bool FunctionsOnlyForFactoryRows()
{
    // Of the four pairs of flag and function only one fails, a function on an unflagged row.
    // OT_BULLET (false, null) passes, and so does OT_GP_RAIL_CAMERA (true, null), whose class is
    // flagged but has no function.
    for (const ObjectTypeEntry& e : kObjectTypes)
        if (e.create && !e.factory) return false;
    return true;
}
// Adding or removing a row means changing this number, and with it the row count written in the
// header's comment, which no check covers.
static_assert(std::size(kObjectTypes) == 73);
// 17 of the 73 rows have the flag off, which leaves 56. Filling in the function of a flagged row
// does not change this number; switching a flag does.
static_assert(FactoryRows() == 56);
// The undefined-behaviour sanitizer keeps null tests of function addresses for run time, so the
// sanitized builds leave this check to the normal build.
#ifndef TVK_SANITIZED
static_assert(FunctionsOnlyForFactoryRows());
#endif

}  // namespace

// The span views the static array without copying it, so it stays valid for the whole run and its
// rows can't be changed through it. It includes the rows that have no function, and
// OT_ACTOR_SPAWNER, whose class name is null, so a caller walking it must test both fields before
// using them.
std::span<const ObjectTypeEntry> GetObjectTypeTable() { return kObjectTypes; }

// The result points into the static table, so the caller neither frees it nor has to copy it. It
// must be tested for null before use, and a row that is found can still have a null factory
// function.
const ObjectTypeEntry* FindObjectType(uint32_t type)
{
    // One past the last row. It bounds the search and is also what the search returns when every
    // id is below the wanted one.
    const auto* end = std::end(kObjectTypes);
    // Finds the first row whose id is not below the wanted one. The row's id is signed and the
    // argument unsigned, so the cast puts both in one order. That order matches the signed one
    // checked by Ascending only while ids are not negative: a negative id would pass the check at
    // the front of the table but count as a huge number here.
    const auto* it = std::lower_bound(std::begin(kObjectTypes), end, type,
                                      [](const ObjectTypeEntry& e, uint32_t t) { return uint32_t(e.id) < t; });
    // The search gives the nearest row at or above the id, which need not be a match. For 13 it
    // stops at OT_BULLET, and 16 == 13 is false, so the answer is null; for 16 the same row is
    // returned. The end test has to come first: for 114, above the last id 113, there is no row to
    // read.
    return it != end && uint32_t(it->id) == type ? it : nullptr;
}
