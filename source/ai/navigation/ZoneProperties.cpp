// The editor properties of zones and player zones, in their registration order.
#include "ai/navigation/Zone.h"

#include <typeinfo>

#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"
#include "script/luaBindRegistries.h"

namespace {

// Declared ahead of the registries because each registry takes the address of its release function
// at construction, while that function's body names the registry in turn.
void ReleaseZoneProperty(OrrimBaseProperty* property);
void ReleasePlayerZoneProperty(OrrimBaseProperty* property);

// The release callback gets nothing but the property, with no hint of the registry it came from.
// That is why the two registries have a function each; sharing one would remove player zone
// properties from the wrong registry.
tvk::OrrimPropertyRegistry s_zone_registry{&ReleaseZoneProperty};
tvk::OrrimPropertyRegistry s_player_zone_registry{&ReleasePlayerZoneProperty};

void ReleaseZoneProperty(OrrimBaseProperty* property) { s_zone_registry.Remove(property); }
void ReleasePlayerZoneProperty(OrrimBaseProperty* property) { s_player_zone_registry.Remove(property); }

// The void pointer goes back through BaseObject before the downcast, so the caller must have made
// it from a BaseObject pointer. Going straight to AIZone could give a wrong address if the base
// part does not sit at the start of the object. Neither cast checks the real type, and null must
// not be passed.
AIZone& AsZone(void* object) { return *static_cast<AIZone*>(static_cast<BaseObject*>(object)); }
AIPlayerZone& AsPlayerZone(void* object) { return *static_cast<AIPlayerZone*>(static_cast<BaseObject*>(object)); }

// One float property of a zone: its getter and setter as plain functions for the descriptor.
template <float (AIZone::*Get)() const, void (AIZone::*Set)(const float&)>
struct ZoneFloat {
    // The accessors are template arguments, so this is an ordinary static function whose address
    // fits the descriptor and needs no stored state. The value is read through the pointer, which
    // therefore must not be null.
    static void Write(void* object, const float* value) { (AsZone(object).*Set)(*value); }
    static float Read(void* object) { return (AsZone(object).*Get)(); }
};

// T stands first because the types of both member pointers depend on it. One template thus serves
// the float, int32_t and bool properties of player zones.
template <class T, T (AIPlayerZone::*Get)() const, void (AIPlayerZone::*Set)(const T&)>
struct PlayerZoneValue {
    static void Write(void* object, const T* value) { (AsPlayerZone(object).*Set)(*value); }
    static T Read(void* object) { return (AsPlayerZone(object).*Get)(); }
};

// Shape and type are integers, which ZoneFloat cannot carry, so they have plain functions of their
// own. The number is handed to the setter as it comes, without a range check here.
void WriteZoneShape(void* object, const int32_t* value) { AsZone(object).setShape(*value); }
int32_t ReadZoneShape(void* object) { return AsZone(object).getShape(); }
void WriteZoneType(void* object, const int32_t* value) { AsZone(object).setType(*value); }
int32_t ReadZoneType(void* object) { return AsZone(object).getType(); }

}  // namespace

// The order of the Declare calls is the registration order, so a new property belongs where it
// should appear, not simply beside a related one.
void AIZone::DeclareZoneProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_zone_registry;
    r.Declare<int32_t>(table, "Shape", ORRIM_PROPERTY_INT, &WriteZoneShape, &ReadZoneShape);
    using Radius = ZoneFloat<&AIZone::getRadius, &AIZone::setRadius>;
    using Height = ZoneFloat<&AIZone::getHeight, &AIZone::setHeight>;
    using XBase = ZoneFloat<&AIZone::getHalfExtentsX, &AIZone::setHalfExtentsX>;
    using YBase = ZoneFloat<&AIZone::getHalfExtentsY, &AIZone::setHalfExtentsY>;
    using ZBase = ZoneFloat<&AIZone::getHalfExtentsZ, &AIZone::setHalfExtentsZ>;
    r.Declare<float>(table, "Radius", ORRIM_PROPERTY_FLOAT, &Radius::Write, &Radius::Read);
    r.Declare<float>(table, "Height", ORRIM_PROPERTY_FLOAT, &Height::Write, &Height::Read);
    // The three base properties go through the half-extents accessors, so they hold half a side: a
    // box 10 wide has an XBase of 5.
    r.Declare<float>(table, "XBase", ORRIM_PROPERTY_FLOAT, &XBase::Write, &XBase::Read);
    r.Declare<float>(table, "YBase", ORRIM_PROPERTY_FLOAT, &YBase::Write, &YBase::Read);
    r.Declare<float>(table, "ZBase", ORRIM_PROPERTY_FLOAT, &ZBase::Write, &ZBase::Read);
    r.Declare<int32_t>(table, "Type", ORRIM_PROPERTY_INT, &WriteZoneType, &ReadZoneType);
}

// These properties go to the player zone registry, and with it to its own release function. The
// zone properties, such as shape and radius, are not repeated here.
void AIPlayerZone::DeclarePlayerZoneProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_player_zone_registry;
    using Damage = PlayerZoneValue<float, &AIPlayerZone::GetDamageMultiplier, &AIPlayerZone::SetDamageMultiplier>;
    using NervousAdd = PlayerZoneValue<float, &AIPlayerZone::GetNervousAdd, &AIPlayerZone::SetNervousAdd>;
    using NervousMul = PlayerZoneValue<float, &AIPlayerZone::GetNervousMul, &AIPlayerZone::SetNervousMul>;
    using AlertedAdd = PlayerZoneValue<float, &AIPlayerZone::GetAlertedAdd, &AIPlayerZone::SetAlertedAdd>;
    using AlertedMul = PlayerZoneValue<float, &AIPlayerZone::GetAlertedMul, &AIPlayerZone::SetAlertedMul>;
    using Priority = PlayerZoneValue<int32_t, &AIPlayerZone::GetPriority, &AIPlayerZone::SetPriority>;
    using Cover = PlayerZoneValue<bool, &AIPlayerZone::IsCover, &AIPlayerZone::SetIsCover>;
    r.Declare<float>(table, "Damage multiplier", ORRIM_PROPERTY_FLOAT, &Damage::Write, &Damage::Read);
    r.Declare<float>(table, "Nervous range +", ORRIM_PROPERTY_FLOAT, &NervousAdd::Write, &NervousAdd::Read);
    r.Declare<float>(table, "Nervous range *", ORRIM_PROPERTY_FLOAT, &NervousMul::Write, &NervousMul::Read);
    r.Declare<float>(table, "Alerted range +", ORRIM_PROPERTY_FLOAT, &AlertedAdd::Write, &AlertedAdd::Read);
    r.Declare<float>(table, "Alerted range *", ORRIM_PROPERTY_FLOAT, &AlertedMul::Write, &AlertedMul::Read);
    // The value type is stated three times: as the argument of Declare, in the alias and as the
    // property kind. The kind is a separate argument, so keep it in step by hand when a type
    // changes.
    r.Declare<int32_t>(table, "Priority", ORRIM_PROPERTY_INT, &Priority::Write, &Priority::Read);
    r.Declare<bool>(table, "Is cover", ORRIM_PROPERTY_BOOL, &Cover::Write, &Cover::Read);
}

// Scripts receive zones and hand them on; the class adds nothing to the transform object's members.
void AIZone::DeclareScriptClass()
{
    // The zone's own class is registered first; the line after it then reuses the same descriptor
    // for the player zone's type.
    ScriptBinding<AIZone>::Register<TransformObject>("AIZone");
    // A player zone has no script class of its own: scripts know it as the zone it is, so a named
    // one is a global of class "AIZone" like any other zone.
    luaTypeRegistry::Register(typeid(AIPlayerZone), ScriptBinding<AIZone>::GetDescriptor());
}
