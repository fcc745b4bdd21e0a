// DeadBody: the script class "DeadBody" (parent "GeometricObject").
#include "actors/DeadBody.h"
#include "script/ScriptBinding.h"
#include "script/luaParams.h"

namespace {
namespace dead_body_script {

void LoadResources(DeadBody& self, luaParams& params)
{
    params.PushBool(self.GetResourceModule().LoadResources());
    self.setLoadResources(true);
}

// Answers whether it unloaded; the wish to load is dropped either way.
void UnloadResources(DeadBody& self, luaParams& params)
{
    params.PushBool(self.UnloadResources());
    self.setLoadResources(false);
}

}  // namespace dead_body_script
}  // namespace

void DeadBody::DeclareScriptClass()
{
    namespace s = dead_body_script;
    ScriptBinding<DeadBody>::Register<GeometricObject>("DeadBody")
        .DeclareMethod("LoadResources", &s::LoadResources)
        .DeclareMethod("UnloadResources", &s::UnloadResources);
}
