// The editor properties of mounted guns in their registration order, the "mounted_weapon" element
// of the first-person weapon's definition, and the vertical range of old maps.
#include <algorithm>
#include <cmath>

#include "files/XMLElement.h"
#include "gameplay/objects/MountedWeapon.h"
#include "objects/OrrimProperty.h"
#include "world/World.h"

namespace mounted_weapon_properties {

// Declared ahead because the registry below takes this function's address while the function's
// body uses the registry.
void ReleaseProperty(OrrimBaseProperty* property);

// Shared by all the declarations in DeclareMountedProperties. It is built with the callback that
// takes a released property out of it again.
tvk::OrrimPropertyRegistry s_registry{&ReleaseProperty};

void ReleaseProperty(OrrimBaseProperty* property) { s_registry.Remove(property); }

// The cast goes through BaseObject because a void pointer must be turned back into the type it was
// made from; only then can the compiler adjust it to MountedWeapon. Nothing is checked at run
// time, so the table must be used with mounted guns alone.
MountedWeapon& AsGun(void* object) { return *static_cast<MountedWeapon*>(static_cast<BaseObject*>(object)); }

// Turns a getter and setter pair into two plain functions that take the object as a void pointer.
// The member pointers are template arguments, so each property gets its own pair of functions and
// no state has to be stored. T must match both accessors exactly: a getter returning int32_t does
// not fit a float property.
template <class T, T (MountedWeapon::*Get)() const, void (MountedWeapon::*Set)(const T&)>
struct Value {
    static void Write(void* object, const T* value) { (AsGun(object).*Set)(*value); }
    static T Read(void* object) { return (AsGun(object).*Get)(); }
};

// The script name has its own two functions because its accessors are wrapped by hand: the
// getter's result is built into a new baseString, which is returned by value.
void SetScript(void* object, const baseString* value) { AsGun(object).setFpScript(*value); }
baseString GetScript(void* object) { return baseString(AsGun(object).getFpScript()); }

// Maps up to this version stored one symmetric "Vertical Range".
constexpr uint32_t kLastLegacyRangeVersion = 31;
// In degrees to each side of level, so an old map can give a gun 90 degrees of vertical movement
// at most.
constexpr int32_t kLegacyRangeLimit = 45;
// The recovery threshold stays this far below the overheat time.
constexpr float kRecoveryMargin = 0.5f;

// A finite float attribute; false when absent or unreadable.
bool ReadFinite(const XMLElement& element, const char* name, float& value)
{
    // The attribute is read into a local first, so on failure the caller's variable keeps its
    // value. ParseXMLElement relies on this to keep the present recovery speed when the definition
    // gives none. The finite test keeps infinities and NaN out of the heat arithmetic.
    float read = 0.0f;
    if (!element.GetAttribute(name) || !element.GetAttributeValue(name, read) || !std::isfinite(read)) return false;
    value = read;
    return true;
}

}  // namespace mounted_weapon_properties

float tvk::mounted::RecoveryThreshold(float overheat_time, const float* recovery_time)
{
    if (!recovery_time) return overheat_time * 0.5f;
    // An overheat time under the margin would make the upper bound negative, and std::clamp needs
    // its lower bound not to exceed the upper one.
    const float top = std::max(0.0f, overheat_time - mounted_weapon_properties::kRecoveryMargin);
    return std::clamp(overheat_time - *recovery_time, 0.0f, top);
}

// Each alias ties a property to its accessors, and each Declare call below passes that alias's two
// functions. The value type is given twice, as the template argument and as the ORRIM_PROPERTY
// tag, so both must be changed together with the alias.
void MountedWeapon::DeclareMountedProperties()
{
    namespace p = mounted_weapon_properties;
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = p::s_registry;
    using M = MountedWeapon;
    using Active = p::Value<bool, &M::getActive, &M::setActive>;
    using Interactive = p::Value<bool, &M::getInteractive, &M::setInteractive>;
    using Destroyable = p::Value<bool, &M::getDestroyable, &M::setDestroyable>;
    using Radius = p::Value<float, &M::getAccuracy_radius, &M::setAccuracy_radius>;
    using Distance = p::Value<float, &M::getAccuracy_radius_distance, &M::setAccuracy_radius_distance>;
    using Rate = p::Value<float, &M::getRate_of_fire, &M::setRate_of_fire>;
    using Burst = p::Value<bool, &M::getBurst_fire, &M::setBurst_fire>;
    using Pause = p::Value<float, &M::getPause_fire_time, &M::setPause_fire_time>;
    using MinBullets = p::Value<int32_t, &M::getMin_amount_bullets, &M::setMin_amount_bullets>;
    using MaxBullets = p::Value<int32_t, &M::getMax_amount_bullets, &M::setMax_amount_bullets>;
    using HRange = p::Value<float, &M::getH_range, &M::setH_range>;
    using VRange = p::Value<float, &M::getV_dummy_range, &M::setV_dummy_range>;
    using VMin = p::Value<int32_t, &M::getV_range_min, &M::setV_range_min>;
    using VMax = p::Value<int32_t, &M::getV_range_max, &M::setV_range_max>;
    using AiH = p::Value<int32_t, &M::getAi_h_range, &M::setAi_h_range>;
    using AiV = p::Value<int32_t, &M::getAi_v_range, &M::setAi_v_range>;
    using Release = p::Value<int32_t, &M::getAi_auto_release_mw_distance, &M::setAi_auto_release_mw_distance>;
    r.Declare<bool>(table, "Active", ORRIM_PROPERTY_BOOL, &Active::Write, &Active::Read);
    r.Declare<bool>(table, "Interactive", ORRIM_PROPERTY_BOOL, &Interactive::Write, &Interactive::Read);
    r.Declare<bool>(table, "Destroyable", ORRIM_PROPERTY_BOOL, &Destroyable::Write, &Destroyable::Read);
    r.Declare<float>(table, "Accuracy Radius", ORRIM_PROPERTY_FLOAT, &Radius::Write, &Radius::Read);
    r.Declare<float>(table, "Distance of Accuracy", ORRIM_PROPERTY_FLOAT, &Distance::Write, &Distance::Read);
    r.Declare<float>(table, "Rate of Fire", ORRIM_PROPERTY_FLOAT, &Rate::Write, &Rate::Read);
    r.Declare<bool>(table, "Burst Fire", ORRIM_PROPERTY_BOOL, &Burst::Write, &Burst::Read);
    r.Declare<float>(table, "Pause Between Shoots", ORRIM_PROPERTY_FLOAT, &Pause::Write, &Pause::Read);
    r.Declare<int32_t>(table, "Min Amount of Bullets", ORRIM_PROPERTY_INT, &MinBullets::Write, &MinBullets::Read);
    r.Declare<int32_t>(table, "Max Amount of Bullets", ORRIM_PROPERTY_INT, &MaxBullets::Write, &MaxBullets::Read);
    r.Declare<float>(table, "Horizontal Range", ORRIM_PROPERTY_FLOAT, &HRange::Write, &HRange::Read);
    // The single range and the minimum and maximum pair are separate properties. For maps of the
    // old versions ApplyMapVersionRanges overwrites the pair, so whatever was set there does not
    // last.
    r.Declare<float>(table, "Vertical Range", ORRIM_PROPERTY_FLOAT, &VRange::Write, &VRange::Read);
    r.Declare<int32_t>(table, "Vert. Range Min", ORRIM_PROPERTY_INT, &VMin::Write, &VMin::Read);
    r.Declare<int32_t>(table, "Vert. Range Max", ORRIM_PROPERTY_INT, &VMax::Write, &VMax::Read);
    r.Declare<int32_t>(table, "AI Horizontal Range", ORRIM_PROPERTY_INT, &AiH::Write, &AiH::Read);
    r.Declare<int32_t>(table, "AI Vertical Range", ORRIM_PROPERTY_INT, &AiV::Write, &AiV::Read);
    r.Declare<int32_t>(table, "AI Auto Release MW", ORRIM_PROPERTY_INT, &Release::Write, &Release::Read);
    r.Declare<baseString>(table, "First Person Weapon Script", ORRIM_PROPERTY_STRING, &p::SetScript, &p::GetScript);
}

// Each setting is optional, and one that is absent or unreadable leaves the gun's present value
// alone. A definition without the "mounted_weapon" element changes nothing.
void MountedWeapon::ParseXMLElement(XMLElement* definition)
{
    namespace p = mounted_weapon_properties;
    const XMLElement* element = definition ? definition->GetElement("mounted_weapon") : nullptr;
    if (!element) return;
    if (const XMLElement* mesh = element->GetElement("mesh")) {
        const XMLElement* resource = mesh->GetElement("resource");
        const XMLAttribute* path = resource ? resource->GetAttribute("path") : nullptr;
        if (path && path->GetValue()) SetMesh(path->GetValue());
    }
    float overheat = 0.0f;
    // The recovery attributes are looked at only with a usable overheat time, as the threshold is
    // worked out from it. A time of zero is skipped because UpdateOverheat takes it to mean that
    // the weapon has no overheating.
    if (p::ReadFinite(*element, "overheat_time", overheat) && overheat != 0.0f) {
        m_overheat_time = overheat;
        float recovery = 0.0f;
        const bool has_recovery = p::ReadFinite(*element, "overheat_recovery_time", recovery);
        m_recovery_threshold = tvk::mounted::RecoveryThreshold(overheat, has_recovery ? &recovery : nullptr);
        p::ReadFinite(*element, "overheat_recovery_speed", m_recovery_speed);
    }
    float range = 0.0f;
    if (p::ReadFinite(*element, "interaction_range", range) && range > 0.0f) SetInteractionRange(range);
}

// The conversion reads m_v_range, so that value must be in place by the time this phase runs.
// Without a world there is no map version to go by, and the ranges stay as they are.
int MountedWeapon::LoadPhase2()
{
    BaseObject::LoadPhase2();
    if (World* world = GetWorld()) ApplyMapVersionRanges(world->GetMapVersion());
    return 0;
}

void MountedWeapon::ApplyMapVersionRanges(uint32_t version)
{
    namespace p = mounted_weapon_properties;
    if (version > p::kLastLegacyRangeVersion) return;
    // The old value spans the whole arc, so half goes to each side: 60 gives -30..30, while 120
    // gives 60 and is cut to -45..45. The division is in whole degrees, so 35 gives 17.
    m_v_range_max = std::min(m_v_range / 2, p::kLegacyRangeLimit);
    m_v_range_min = -m_v_range_max;
}
