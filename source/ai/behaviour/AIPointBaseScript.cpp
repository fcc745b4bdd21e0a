// The editor properties of AI points, in their registration order, and the script class
// "AIPointBase".
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "actors/BaseActor.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

// The registry below is built with this function's address while the function's body uses the
// registry, so one of the two has to be declared ahead of the other.
void ReleasePointProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_point_registry{&ReleasePointProperty};

void ReleasePointProperty(OrrimBaseProperty* property) { s_point_registry.Remove(property); }

// The untyped pointer is taken to hold a BaseObject pointer, so it is first cast back to that type
// and only then down to the point. A direct cast to AIPointBase would skip any adjustment between
// the two addresses.
AIPointBase& AsPoint(void* object) { return *static_cast<AIPointBase*>(static_cast<BaseObject*>(object)); }

// One property of a point: its getter and setter as plain functions for the descriptor.
template <class T, T (AIPointBase::*Get)() const, void (AIPointBase::*Set)(const T&)>
struct PointValue {
    static void Write(void* object, const T* value) { (AsPoint(object).*Set)(*value); }
    static T Read(void* object) { return (AsPoint(object).*Get)(); }
};

// The pack is set from a C string and not from a const reference to its value type, so it does not
// fit PointValue and has its own pair of functions.
void WritePack(void* object, const baseString* value) { AsPoint(object).setAnimationsPack(value->c_str()); }
baseString ReadPack(void* object) { return baseString(AsPoint(object).getAnimationsPack()); }

namespace point_bound {

void Enable(AIPointBase& self, luaParams&) { self.Enable(); }
void Disable(AIPointBase& self, luaParams&) { self.Disable(); }
void IsEnabled(AIPointBase& self, luaParams& params) { params.PushBool(self.getEnabled()); }
// The user's character as its own class; nothing at all for a free point.
void GetActor(AIPointBase& self, luaParams& params)
{
    // A user bot without a character counts as a free point here: nothing is pushed, not even a
    // nil.
    BaseActor* actor = self.GetBot() ? self.GetBot()->GetActor() : nullptr;
    if (actor) params.PushAs(actor->getObjTypeName(), actor);
}

}  // namespace point_bound

}  // namespace

void AIPointBase::DeclarePointProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_point_registry;
    using Enabled = PointValue<bool, &AIPointBase::getEnabled, &AIPointBase::setEnabled>;
    using Actions = PointValue<uint32_t, &AIPointBase::getActions, &AIPointBase::setActions>;
    using NextPoint = PointValue<int32_t, &AIPointBase::getNextPointSelection, &AIPointBase::setNextPointSelection>;
    using NeedChange = PointValue<int32_t, &AIPointBase::getEventNeedChange, &AIPointBase::setEventNeedChange>;
    using OnActivate = PointValue<int32_t, &AIPointBase::getEventOnActivate, &AIPointBase::setEventOnActivate>;
    using EnterDistance =
        PointValue<float, &AIPointBase::getDefaultEnterDistance, &AIPointBase::setDefaultEnterDistance>;
    using CameraSync = PointValue<bool, &AIPointBase::getAllowCameraSync, &AIPointBase::setAllowCameraSync>;
    // In these calls the template argument, the property tag and the value type of the accessors
    // have to agree, because the object itself arrives untyped. A new property needs its own alias
    // above, or a handwritten pair like that of the pack.
    r.Declare<bool>(table, "Enabled", ORRIM_PROPERTY_BOOL, &Enabled::Write, &Enabled::Read);
    r.Declare<baseString>(table, "Animations Pack", ORRIM_PROPERTY_STRING, &WritePack, &ReadPack);
    r.Declare<uint32_t>(table, "Actions", ORRIM_PROPERTY_U32, &Actions::Write, &Actions::Read);
    r.Declare<int32_t>(table, "Next linked point", ORRIM_PROPERTY_INT, &NextPoint::Write, &NextPoint::Read);
    r.Declare<int32_t>(table, "NotValid-NeedChange", ORRIM_PROPERTY_INT, &NeedChange::Write, &NeedChange::Read);
    r.Declare<int32_t>(table, "OnActivate", ORRIM_PROPERTY_INT, &OnActivate::Write, &OnActivate::Read);
    r.Declare<float>(table, "Default enter distance", ORRIM_PROPERTY_FLOAT, &EnterDistance::Write,
                     &EnterDistance::Read);
    r.Declare<bool>(table, "Allow camera sync", ORRIM_PROPERTY_BOOL, &CameraSync::Write, &CameraSync::Read);
}

void AIPointBase::DeclareScriptClass()
{
    // TransformObject is named as the parent class. The four handlers take the point by reference
    // and return their results by pushing them on the params, so Enable and Disable give a script
    // nothing back.
    ScriptBinding<AIPointBase>::Register<TransformObject>("AIPointBase")
        .DeclareMethod("Enable", &point_bound::Enable)
        .DeclareMethod("Disable", &point_bound::Disable)
        .DeclareMethod("IsEnabled", &point_bound::IsEnabled)
        .DeclareMethod("GetActor", &point_bound::GetActor);
}
