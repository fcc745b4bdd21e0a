/*
 * Turns the events a box trigger gets for the objects inside it into timed doses of damage.
 * OnEvent decides whether the sender gets a dose; GiveDose applies it, restarts the countdown,
 * pushes the actor and reports the dose. AdvanceTime runs the countdown down to exactly 0, the one
 * value at which OnEvent allows the next dose. The countdown belongs to the zone and not to an
 * actor, so several actors inside share one dose per interval. Initialize registers the zone with
 * the world for AdvanceTime, and Reset takes it out again.
 */
#include "objects/DamageZone.h"

#include <cmath>
#include <cstring>

#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/Transform.h"
#include "objects/ActorSeam.h"
#include "objects/ControllableObject.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

namespace {

// Declared ahead because the registry below takes its address while its body uses the registry.
void ReleaseDamageZoneProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_damage_zone_registry{&ReleaseDamageZoneProperty};

void ReleaseDamageZoneProperty(OrrimBaseProperty* property) { s_damage_zone_registry.Remove(property); }

// The pointer must have been made from a BaseObject pointer: it is cast back to that type first,
// since a void pointer carries no base class adjustment.
DamageZone& AsDamageZone(void* object) { return *static_cast<DamageZone*>(static_cast<BaseObject*>(object)); }

struct Preset {
    uint32_t type;
    float min_damage, max_damage, kick_distance, time_interval;
};
// The custom type has no row. Fire rolls 0 to 10 every 0.1 seconds, so it deals at most 100 damage
// a second, shared among the actors inside.
constexpr Preset kPresets[] = {
    {DamageZone::DAMAGE_TYPE_FIRE, 0.0f, 10.0f, 0.0f, 0.1f},
    {DamageZone::DAMAGE_TYPE_ELECTRIC, 250.0f, 500.0f, 0.8f, 1.0f},
    {DamageZone::DAMAGE_TYPE_SPIKE, 100.0f, 250.0f, 0.3f, 1.0f},
};

// The script constants of the damage types.
constexpr int32_t kDamageTypeCustom = DamageZone::DAMAGE_TYPE_CUSTOM;
constexpr int32_t kDamageTypeFire = DamageZone::DAMAGE_TYPE_FIRE;
constexpr int32_t kDamageTypeElectric = DamageZone::DAMAGE_TYPE_ELECTRIC;
constexpr int32_t kDamageTypeSpike = DamageZone::DAMAGE_TYPE_SPIKE;

// The sender as an actor or animal; null for anything else.
BaseObject* ActorOf(scClass* sender)
{
    // A null sender casts to null, and without an installed actor seam nobody counts as an actor,
    // so the zone gives no doses.
    auto* object = dynamic_cast<BaseObject*>(sender);
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    return object && actors && actors->IsBaseActor(object) ? object : nullptr;
}

}  // namespace

DamageZone::DamageZone()
{
    SetType(OT_DAMAGE_ZONE);
    OrrimPropertyTable& table = GetPropertyTable();
    s_damage_zone_registry.Declare<uint32_t>(table, "Damage Type", ORRIM_PROPERTY_U32, &SetDamageTypeProperty,
                                 &GetDamageTypeProperty);
    s_damage_zone_registry.Declare<float>(table, "Min Damage", ORRIM_PROPERTY_FLOAT, &SetMinDamageProperty, &GetMinDamageProperty);
    s_damage_zone_registry.Declare<float>(table, "Max Damage", ORRIM_PROPERTY_FLOAT, &SetMaxDamageProperty, &GetMaxDamageProperty);
    s_damage_zone_registry.Declare<float>(table, "Time Interval", ORRIM_PROPERTY_FLOAT, &SetTimeIntervalProperty,
                              &GetTimeIntervalProperty);
    s_damage_zone_registry.Declare<float>(table, "Kick Distance", ORRIM_PROPERTY_FLOAT, &SetKickDistanceProperty,
                              &GetKickDistanceProperty);
}

DamageZone::~DamageZone() = default;

BaseObject* DamageZone::createNew() { return new DamageZone(); }

void DamageZone::SetDamageTypeProperty(void* object, const uint32_t* value) { AsDamageZone(object).SetDamageType(*value); }
uint32_t DamageZone::GetDamageTypeProperty(void* object) { return AsDamageZone(object).m_damage_type; }
void DamageZone::SetMinDamageProperty(void* object, const float* value) { AsDamageZone(object).m_min_damage = *value; }
float DamageZone::GetMinDamageProperty(void* object) { return AsDamageZone(object).m_min_damage; }
void DamageZone::SetMaxDamageProperty(void* object, const float* value) { AsDamageZone(object).m_max_damage = *value; }
float DamageZone::GetMaxDamageProperty(void* object) { return AsDamageZone(object).m_max_damage; }
void DamageZone::SetTimeIntervalProperty(void* object, const float* value) { AsDamageZone(object).m_time_interval = *value; }
float DamageZone::GetTimeIntervalProperty(void* object) { return AsDamageZone(object).m_time_interval; }
void DamageZone::SetKickDistanceProperty(void* object, const float* value) { AsDamageZone(object).m_kick_distance = *value; }
float DamageZone::GetKickDistanceProperty(void* object) { return AsDamageZone(object).m_kick_distance; }

void DamageZone::SetDamageType(const uint32_t& type)
{
    m_damage_type = type;
    // A type without a row keeps the current numbers: going from electric to custom leaves 250 to
    // 500 damage, kick 0.8 and interval 1.
    for (const Preset& preset : kPresets) {
        if (preset.type != type) continue;
        m_min_damage = preset.min_damage;
        m_max_damage = preset.max_damage;
        m_kick_distance = preset.kick_distance;
        m_time_interval = preset.time_interval;
    }
}

// Keeps only the checksum, so the text cannot be read back from the zone.
void DamageZone::SetCustomDamageTypeName(const char* name) { m_custom_damage_type_name = CalcStringCRC32(name); }

// ---- Doses

void DamageZone::GiveDose(BaseObject* actor, bool only_positive)
{
    const float dose = g_global_rnd.FloatRand(m_min_damage, m_max_damage);
    if (!only_positive || dose > 0.0f)
        if (auto* destroyable = dynamic_cast<DestroyableObject*>(actor)) destroyable->Damage(this, dose);
    // Restarts even when the dose was 0 and no damage was reported. An interval of 0 leaves the
    // zone ready for the next event.
    m_countdown = m_time_interval;
    if (m_kick_distance > 0.0f) Push(actor);
    // Calls the base version directly, so the report skips this class's enabled and exclusive
    // tests.
    BaseTrigger::OnEvent("OnGiveDamage", actor);
}

void DamageZone::Push(BaseObject* actor)
{
    auto* placed = dynamic_cast<TransformObject*>(actor);
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    if (!placed || !actors) return;
    MATRIX4 inverse;
    // In the zone's own space the signs of x and z tell which side of the centre the actor is on,
    // however the zone is turned. Height plays no part.
    mtInverseRT(GetCurrentMatrix(), inverse);
    VECTOR3 local;
    mtTransform(inverse, placed->GetPosition(), local);
    // The distances from the nearer of the two Z faces and of the two X faces.
    const float dz = std::fabs(std::fabs(local.z) - GetHalfExtentZ());
    const float dx = std::fabs(std::fabs(local.x) - GetHalfExtentX());
    VECTOR3 push;
    // The larger distance loses. With half extents of 2 in X and 1 in Z and the actor at local x
    // 0.5, z 0.8, dx is 1.5 and dz 0.2, so the Z face is nearer. A tie goes to the X face.
    if (dx > dz) {
        push = GetDirection();
        if (local.z < 0.0f) push = VECTOR3(0.0f) - push;
    } else {
        push = CrossProduct(VECTOR3(0.0f, 1.0f, 0.0f), GetDirection()) * m_kick_distance;
        if (local.x < 0.0f) push = VECTOR3(0.0f) - push;
    }
    auto* controllable = dynamic_cast<ControllableObject*>(actor);
    // The first test keeps a null cast from matching a missing local player. Other actors take the
    // dose without a push.
    if (controllable && controllable == actors->GetLocalPlayer())
        actors->StartPushMove(controllable, push, m_kick_distance * kPushValueScale);
}

bool DamageZone::OnEvent(const char* event, scClass* sender)
{
    // A disabled zone swallows the event: neither the base trigger nor its linked objects hear of
    // it.
    if (!GetEnabled()) return true;
    if (GetExclusive() && GetInsideCount() != 1) return false;
    if (std::strcmp(event, "OnInArea") == 0) {
        // Reached with the flag still clear when no earlier event marked the entry; marking it now
        // keeps later events from giving another dose.
        if (GetTriggerOnce()) {
            if (GetEnteredFlag()) return true;
            MarkEntered();
        }
        // The exact comparison works because Initialize stores 0 and AdvanceTime clamps to 0.
        if (m_countdown != 0.0f) return true;
        if (BaseObject* actor = ActorOf(sender)) GiveDose(actor, true);
        return true;
    }
    // Only a once-only zone doses on entry; a repeating one waits for "OnInArea". The dose comes
    // before the base call, so "OnGiveDamage" goes out ahead of "OnEnter".
    if (std::strcmp(event, "OnEnter") == 0 && GetTriggerOnce() && !GetEnteredFlag() && m_countdown == 0.0f)
        if (BaseObject* actor = ActorOf(sender)) GiveDose(actor, false);
    return BaseTrigger::OnEvent(event, sender);
}

// ---- Lifecycle

void DamageZone::AdvanceTime(float seconds)
{
    if (m_countdown <= 0.0f) return;
    m_countdown -= seconds;
    // Overshoot is dropped, not carried over: an interval of 0.1 with frames of 0.03 ends on the
    // fourth frame, after 0.12 seconds.
    if (m_countdown < 0.0f) m_countdown = 0.0f;
}

void DamageZone::Initialize()
{
    BoxTrigger::Initialize();
    SetFlag(FLAG_EVENT_TO_LINKED);
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
    // Makes the zone ready at once, with no wait left from an earlier run.
    m_countdown = 0.0f;
}

void DamageZone::Reset()
{
    BoxTrigger::Reset();
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
}

// ---- Script class

namespace {
namespace bound {

void SetCustomDamageTypeName(DamageZone& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("DamageZone: SetCustomDamageTypeName: Wrong parameter, expected string!");
    self.SetCustomDamageTypeName(params.GetString(1));
}

}  // namespace bound
}  // namespace

void DamageZone::DeclareScriptClass()
{
    // The constants are passed by address, so they have to be real objects; an enumerator has no
    // address.
    ScriptBinding<DamageZone>::Register<BoxTrigger>("DamageZone")
        .DeclareMethod("SetCustomDamageTypeName", &bound::SetCustomDamageTypeName)
        .DeclareConstant("DAMAGE_TYPE_CUSTOM", &kDamageTypeCustom)
        .DeclareConstant("DAMAGE_TYPE_FIRE", &kDamageTypeFire)
        .DeclareConstant("DAMAGE_TYPE_ELECTRIC", &kDamageTypeElectric)
        .DeclareConstant("DAMAGE_TYPE_SPIKE", &kDamageTypeSpike);
}
