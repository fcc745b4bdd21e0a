// The editor properties of local obstacles and their script class "AILocalObstacle".
#include "ai/navigation/LocalObstacle.h"

#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

// Declared ahead because the registry below takes this function's address while its body uses the
// registry, so neither definition can come first alone.
void ReleaseObstacleProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_obstacle_registry{&ReleaseObstacleProperty};

void ReleaseObstacleProperty(OrrimBaseProperty* property) { s_obstacle_registry.Remove(property); }

// The pointer must have been a `BaseObject*` before it became `void*`, and it must point at an
// `AILocalObstacle`. The inner cast restores that exact type and the outer one applies any base
// offset. Nothing is checked at run time.
AILocalObstacle& AsObstacle(void* object) { return *static_cast<AILocalObstacle*>(static_cast<BaseObject*>(object)); }

void WriteObstacleEnabled(void* object, const bool* value) { AsObstacle(object).setEnabled(*value); }
bool ReadObstacleEnabled(void* object) { return AsObstacle(object).getEnabled(); }
// Unlike the other writers, which only store a field, this one parses the template file during the
// call.
void WriteObstacleTemplate(void* object, const baseString* value) { AsObstacle(object).setTemplate(value->c_str()); }
baseString ReadObstacleTemplate(void* object)
{
    // `getTemplate` answers null for an empty path, so the null is turned into an empty string
    // here.
    const char* path = AsObstacle(object).getTemplate();
    return baseString(path ? path : "");
}
void WriteObstacleDestroyable(void* object, const bool* value) { AsObstacle(object).setDestroyable(*value); }
// Answers the combined permission, not the level's flag alone: after true is written, this still
// reads false while the template does not allow destruction.
bool ReadObstacleDestroyable(void* object) { return AsObstacle(object).getDestroyable(); }
void WriteObstacleClassMask(void* object, const uint32_t* value) { AsObstacle(object).setClassMask(*value); }
uint32_t ReadObstacleClassMask(void* object) { return AsObstacle(object).getClassMask(); }

namespace obstacle_bound {

void Enable(AILocalObstacle& self, luaParams&) { self.setEnabled(true); }
void Disable(AILocalObstacle& self, luaParams&) { self.setEnabled(false); }
void IsEnabled(AILocalObstacle& self, luaParams& params) { params.PushBool(self.getEnabled()); }

}  // namespace obstacle_bound

}  // namespace

// Each property pairs a writer with a reader, and both receive the object as `void*` and go
// through `AsObstacle`. The value type given to `Declare` has to agree with the property constant
// and both function signatures.
void AILocalObstacle::DeclareObstacleProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_obstacle_registry;
    r.Declare<bool>(table, "Enabled", ORRIM_PROPERTY_BOOL, &WriteObstacleEnabled, &ReadObstacleEnabled);
    r.Declare<baseString>(table, "Template XML", ORRIM_PROPERTY_STRING, &WriteObstacleTemplate, &ReadObstacleTemplate);
    r.Declare<bool>(table, "Destroyable", ORRIM_PROPERTY_BOOL, &WriteObstacleDestroyable, &ReadObstacleDestroyable);
    r.Declare<uint32_t>(table, "ClassMask", ORRIM_PROPERTY_U32, &WriteObstacleClassMask, &ReadObstacleClassMask);
}

void AILocalObstacle::DeclareScriptClass()
{
    ScriptBinding<AILocalObstacle>::Register<TransformObject>("AILocalObstacle")
        .DeclareMethod("Enable", &obstacle_bound::Enable)
        .DeclareMethod("Disable", &obstacle_bound::Disable)
        .DeclareMethod("IsEnabled", &obstacle_bound::IsEnabled);
}
