// The editor properties of switchable obstacles and their script class "AISwitchableObstacle".
#include "ai/navigation/SwitchableObstacle.h"

#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

// Declared ahead because the registry below takes its address while its body uses the registry.
void ReleaseSwitchableProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_switchable_registry{&ReleaseSwitchableProperty};

void ReleaseSwitchableProperty(OrrimBaseProperty* property) { s_switchable_registry.Remove(property); }

// The pointer must have been made from a BaseObject pointer, so the cast goes back through that
// type before going down. Neither step is checked: the object has to be an AISwitchableObstacle.
AISwitchableObstacle& AsSwitchable(void* object)
{
    return *static_cast<AISwitchableObstacle*>(static_cast<BaseObject*>(object));
}

// The extent setters only store the number; the bounds, the locked points and the walls are worked
// out from it in Init.
void WriteSwitchableX(void* object, const float* value) { AsSwitchable(object).SetHalfExtentX(*value); }
float ReadSwitchableX(void* object) { return AsSwitchable(object).GetHalfExtentX(); }
void WriteSwitchableY(void* object, const float* value) { AsSwitchable(object).SetHalfExtentY(*value); }
float ReadSwitchableY(void* object) { return AsSwitchable(object).GetHalfExtentY(); }
void WriteSwitchableZ(void* object, const float* value) { AsSwitchable(object).SetHalfExtentZ(*value); }
float ReadSwitchableZ(void* object) { return AsSwitchable(object).GetHalfExtentZ(); }
// Sets the flag without touching the graph or firing an event; Init reads it to choose the
// starting state.
void WriteSwitchableMode(void* object, const bool* value) { AsSwitchable(object).setObstacle(*value); }
bool ReadSwitchableMode(void* object) { return AsSwitchable(object).getObstacle(); }

namespace switchable_bound {

// Scripts switch the obstacle through the full methods, so unlike the "Obstacle mode" property
// these calls update a bound graph and fire the events.
void Activate(AISwitchableObstacle& self, luaParams&) { self.Activate(); }
void Deactivate(AISwitchableObstacle& self, luaParams&) { self.Deactivate(); }
void IsActive(AISwitchableObstacle& self, luaParams& params) { params.PushBool(self.IsActive()); }

}  // namespace switchable_bound

}  // namespace

void AISwitchableObstacle::DeclareSwitchableProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_switchable_registry;
    // These three are half extents: the default of 1 gives a box 2 units across.
    r.Declare<float>(table, "XBase", ORRIM_PROPERTY_FLOAT, &WriteSwitchableX, &ReadSwitchableX);
    r.Declare<float>(table, "YBase", ORRIM_PROPERTY_FLOAT, &WriteSwitchableY, &ReadSwitchableY);
    r.Declare<float>(table, "ZBase", ORRIM_PROPERTY_FLOAT, &WriteSwitchableZ, &ReadSwitchableZ);
    r.Declare<bool>(table, "Obstacle mode", ORRIM_PROPERTY_BOOL, &WriteSwitchableMode, &ReadSwitchableMode);
}

void AISwitchableObstacle::DeclareScriptClass()
{
    ScriptBinding<AISwitchableObstacle>::Register<TransformObject>("AISwitchableObstacle")
        .DeclareMethod("Activate", &switchable_bound::Activate)
        .DeclareMethod("Deactivate", &switchable_bound::Deactivate)
        .DeclareMethod("IsActive", &switchable_bound::IsActive);
}
