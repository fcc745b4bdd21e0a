/*
 * Loads and unloads the resources of linked meshes on request from scripts or when a saved state
 * is restored. The load and both unload calls go through ForEachMesh, which walks the link ids
 * afresh on each call, so the set of meshes follows the links as they are at that moment. Each
 * call then records its outcome in the loaded flag, which SaveState writes after the base class
 * data and LoadState reads back in the same order.
 */
#include "objects/ResourceLoadHelper.h"

#include <cstdio>

#include "files/ResourceLoader.h"
#include "files/StreamManager.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/scStream.h"
#include "objects/GeometricObject.h"
#include "objects/OrrimProperty.h"
#include "objects/PrefabPosition.h"
#include "script/ScriptBinding.h"

namespace {

// Declared ahead because the registry is built with this function's address while the function's
// body uses the registry.
void ReleaseResourceLoadHelperProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_resource_load_helper_registry{&ReleaseResourceLoadHelperProperty};
void ReleaseResourceLoadHelperProperty(OrrimBaseProperty* property) { s_resource_load_helper_registry.Remove(property); }

}  // namespace

ResourceLoadHelper::ResourceLoadHelper()
{
    SetType(OT_RESOURCE_LOAD_HELPER);
    s_resource_load_helper_registry.Declare<bool>(GetPropertyTable(), "+ Load Resources", ORRIM_PROPERTY_BOOL, &SetLoadedProperty,
                             &GetLoadedProperty);
}

ResourceLoadHelper::~ResourceLoadHelper() = default;

BaseObject* ResourceLoadHelper::createNew() { return new ResourceLoadHelper(); }

BaseObject* ResourceLoadHelper::DynamicCast(uint32_t type)
{
    return type == OT_RESOURCE_LOAD_HELPER ? this : TransformObject::DynamicCast(type);
}

void ResourceLoadHelper::SetLoadedProperty(void* object, const bool* value)
{
    // Changes the flag only; setting the property neither loads nor unloads a mesh.
    static_cast<ResourceLoadHelper*>(object)->SetLoaded(*value);
}

bool ResourceLoadHelper::GetLoadedProperty(void* object) { return static_cast<ResourceLoadHelper*>(object)->IsLoaded(); }

// Ids that resolve to no object are skipped. A linked placement contributes its direct mesh
// children; a placement among those children is not descended into. A mesh reached by two links
// gets the step twice.
template <class Step>
bool ResourceLoadHelper::ForEachMesh(Step step)
{
    bool any = false;
    for (int32_t i = 0; i < GetLinkedObjectsCount(); ++i) {
        BaseObject* linked = GetObjectFromID(uint32_t(GetLinkedObjectID(i)));
        if (!linked) continue;
        if (linked->DynamicCast(OT_MESH)) {
            // The step stands left of the || so that it runs for every mesh; with the operands
            // swapped, the first true answer would stop all later meshes from being handled.
            if (auto* mesh = dynamic_cast<GeometricObject*>(linked)) any = step(*mesh) || any;
            continue;
        }
        auto* placement = dynamic_cast<PrefabPosition*>(linked);
        if (!placement) continue;
        for (int c = 0; c < placement->GetChildObjectsCount(); ++c) {
            BaseObject* child = placement->GetChildObject(c);
            auto* mesh = child && child->DynamicCast(OT_MESH) ? dynamic_cast<GeometricObject*>(child) : nullptr;
            if (mesh) any = step(*mesh) || any;
        }
    }
    return any;
}

bool ResourceLoadHelper::loadResources()
{
    if (g_is_editor_version) return false;
    bool any = false;
    if (GetLinkedObjectsCount() > 0) {
        uint32_t group = ResourceLoader::INVALID_GROUP_ID;
        if (ResourceLoader* loader = ResourceLoader::getInstance()) {
            // Large enough for any 32-bit id: 4294967295 takes ten digits and the terminator.
            char id[16];
            std::snprintf(id, sizeof id, "%u", GetID());
            group = loader->createLoadGroup(StreamManager::MAP_STREAM_DYNAMIC_R_ID, CalcStringCRC32(id), true);
        }
        // Without a resource loader the meshes are still asked to load, with INVALID_GROUP_ID as
        // their group.
        any = ForEachMesh([group](GeometricObject& mesh) { return mesh.loadResources(group); });
    }
    SetLoaded(true);
    return any;
}

bool ResourceLoadHelper::unloadResources()
{
    if (g_is_editor_version) return false;
    const bool any = ForEachMesh([](GeometricObject& mesh) { return mesh.unloadResources(); });
    SetLoaded(false);
    return any;
}

bool ResourceLoadHelper::forceUnloadResources()
{
    if (g_is_editor_version) return false;
    const bool any = ForEachMesh([](GeometricObject& mesh) { return mesh.forceUnloadResources(); });
    SetLoaded(false);
    return any;
}

bool ResourceLoadHelper::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream)) return false;
    stream.WriteFlag(IsLoaded());
    return true;
}

bool ResourceLoadHelper::LoadState(scStream& stream)
{
    if (!TransformObject::LoadState(stream)) return false;
    bool saved_loaded = false;
    if (!stream.ReadFlag(saved_loaded)) return false;
    // A saved loaded state issues the load even if the flag is already set. A new helper starts
    // with the flag set, so restoring an unloaded state into it takes the forced unload. If the
    // flag cannot be read, neither happens.
    if (saved_loaded) loadResources();
    else if (IsLoaded()) forceUnloadResources();
    return true;
}

// ---- Script class ---------------------------------------------------------------------------------

namespace {

void LoadResources(ResourceLoadHelper& self, luaParams& params) { params.PushBool(self.loadResources()); }
void UnloadResources(ResourceLoadHelper& self, luaParams& params) { params.PushBool(self.unloadResources()); }
void ForceUnloadResources(ResourceLoadHelper& self, luaParams& params) { params.PushBool(self.forceUnloadResources()); }

}  // namespace

void ResourceLoadHelper::DeclareScriptClass()
{
    ScriptBinding<ResourceLoadHelper>::Register<TransformObject>("ResourceLoadHelper")
        .DeclareMethod("loadResources", &LoadResources)
        .DeclareMethod("unloadResources", &UnloadResources)
        .DeclareMethod("forceUnloadResources", &ForceUnloadResources);
}
