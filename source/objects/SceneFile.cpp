/*
 * Merges the contents of a scene file into a list of level objects, matching by name. Load reads
 * the whole file first, then reuses or creates a placement or mesh for each instance and collects
 * them in a keep list. Scene-managed objects of the caller's list that were not kept are then
 * removed from the world, and the new ones are appended. The list and a lookup index are shared
 * with the find functions through static pointers, which Load sets at the start and clears before
 * it returns, so one merge must end before another begins.
 */
#include "objects/SceneFile.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "files/SceneFileFormat.h"
#include "objects/BaseObject.h"
#include "objects/GeometricObject.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/TransformObject.h"

// Null except during a merge; the find functions then return null and DeleteUnusedObjects does
// nothing.
SimpleListDynamic<BaseObject*, 4, 0>* SceneFile::s_loaded_objects = nullptr;

namespace {

bool IsMeshObject(BaseObject* object) { return object && object->DynamicCast(OT_MESH); }

// A missing name on either side counts as different, so a mesh without a file name receives the
// scene's file.
bool SameFile(const char* a, const char* b) { return a && b && tvk::NamesEqualNoCase(a, b); }

// A name with the letters A-Z folded, as the name comparisons fold them.
std::string Folded(const char* name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

// What a merge looks things up in, made once from the list it merges into: the list's objects, and
// its first mesh of each name.
struct MergeIndex {
    // Unnamed meshes stay out of the name map, so an instance with an empty name never matches
    // one. emplace ignores a key already present, which keeps the first mesh of a name.
    explicit MergeIndex(const SimpleListDynamic<BaseObject*, 4, 0>& loaded) : listed(loaded.begin(), loaded.end())
    {
        for (BaseObject* object : loaded) {
            const char* name = object->GetName();
            if (IsMeshObject(object) && !object->IsPrefab() && name && name[0]) meshes.emplace(Folded(name), object);
        }
    }
    std::unordered_set<BaseObject*> listed;
    std::unordered_map<std::string, BaseObject*> meshes;  // the first of each name wins
};

// Points at a local of Load, so it must be cleared before Load returns.
const MergeIndex* s_merge_index = nullptr;

}  // namespace

// The index is a snapshot from before the merge. Two instances named "rock" both reuse a listed
// "rock", and the later matrix stays; if none was listed, each creates its own mesh. Without an
// index the list is scanned under the same rules.
BaseObject* SceneFile::FindMeshInWorld(const char* name)
{
    if (!s_loaded_objects || !name) return nullptr;
    if (s_merge_index) {
        const auto it = s_merge_index->meshes.find(Folded(name));
        return it == s_merge_index->meshes.end() ? nullptr : it->second;
    }
    for (BaseObject* object : *s_loaded_objects) {
        const char* own = object->GetName();
        if (IsMeshObject(object) && !object->IsPrefab() && own && own[0] && tvk::NamesEqualNoCase(own, name)) return object;
    }
    return nullptr;
}

PrefabPosition* SceneFile::FindPrefabInWorld(const char* name)
{
    if (!s_loaded_objects || !name || !name[0]) return nullptr;
    SimpleListDynamic<BaseObject*, 4, 0> named;
    BaseObject::FindAllObjects(name, named, nullptr, 0);
    for (BaseObject* object : named) {
        auto* placement = dynamic_cast<PrefabPosition*>(object);
        if (!placement || placement->IsCustomPrefab()) continue;
        // The name search can return objects from outside the list being merged into; only a
        // listed placement may be reused, so others of the same name are left alone.
        const bool listed = s_merge_index ? s_merge_index->listed.count(object) > 0 : s_loaded_objects->Find(object) >= 0;
        if (listed) return placement;
    }
    return nullptr;
}

void SceneFile::DeleteUnusedObjects(const SimpleListDynamic<BaseObject*, 4, 0>& keep)
{
    if (!s_loaded_objects) return;
    const std::unordered_set<BaseObject*> kept(keep.begin(), keep.end());
    SimpleListDynamic<BaseObject*, 4, 0>& loaded = *s_loaded_objects;
    for (int32_t i = 0; i < loaded.GetCount();) {
        BaseObject* object = loaded[i];
        const auto* placement = dynamic_cast<PrefabPosition*>(object);
        // Only meshes and non-custom placements with a prefab name id count as scene-managed;
        // other listed objects stay untouched even when the scene does not name them.
        const bool managed = IsMeshObject(object) || (placement && !placement->IsCustomPrefab() &&
                                                placement->GetPrefabNameHash() != PrefabPosition::NO_NAME_ID);
        if (!managed || kept.count(object)) {
            ++i;
            continue;
        }
        // Taken off the list before it is deleted, so the list never holds a dead pointer. The
        // index i does not advance, because another object now fills this slot.
        loaded.RemoveAt(i);
        g_prefab_interface->RemoveObjectFromWorld(object);
    }
}

bool SceneFile::Load(const char* path, SimpleListDynamic<BaseObject*, 4, 0>* loaded_objects, bool skip_prefabs)
{
    if (!loaded_objects) return false;
    tvk::SceneContents scene;
    // A failed read returns before the list, the world or the static pointers are touched.
    if (tvk::ReadSceneFile(path, scene) != tvk::SceneReadResult::Read) return false;

    s_loaded_objects = loaded_objects;
    const MergeIndex index(*loaded_objects);
    s_merge_index = &index;
    SimpleListDynamic<BaseObject*, 4, 0> keep;
    if (!skip_prefabs) {
        for (const tvk::SceneGroup& group : scene.prefabs) {
            const uint32_t name_id = PrefabTemplate::AddPrefabName(group.file.c_str());
            for (const tvk::SceneInstance& instance : group.instances) {
                PrefabPosition* placement = FindPrefabInWorld(instance.name.c_str());
                if (!placement) {
                    placement = g_prefab_interface->CreatePrefabPosition();
                    if (!placement) continue;
                    placement->SetName(instance.name.c_str());
                }
                placement->SetPrefabNameHash(name_id);
                g_prefab_interface->SetBaseMatrix(placement, instance.matrix);
                keep.Add(placement);
            }
        }
    }
    for (const tvk::SceneGroup& group : scene.meshes) {
        for (const tvk::SceneInstance& instance : group.instances) {
            BaseObject* mesh = FindMeshInWorld(instance.name.c_str());
            if (!mesh) {
                mesh = g_prefab_interface->CreateMesh(group.file.c_str());
                if (!mesh) continue;
                mesh->SetName(instance.name.c_str());
            } else if (auto* geometric = dynamic_cast<GeometricObject*>(mesh);
                       geometric && !SameFile(geometric->GetMeshFileName(), group.file.c_str())) {
                // A matched mesh keeps its object and takes the scene's file; its bounding volume
                // is recomputed because the geometry changed.
                geometric->SetMeshFileName(group.file.c_str());
                geometric->UpdateGeometryBoundingVolume();
            }
            if (auto* placed = dynamic_cast<TransformObject*>(mesh)) g_prefab_interface->SetBaseMatrix(placed, instance.matrix);
            keep.Add(mesh);
        }
    }

    // The index still holds objects that the next call may delete, so it is dropped first.
    s_merge_index = nullptr;
    DeleteUnusedObjects(keep);
    // Built after the removal, from the survivors. insert reports true only for an object not yet
    // seen, so reused objects and those kept twice are not listed again.
    std::unordered_set<BaseObject*> listed(loaded_objects->begin(), loaded_objects->end());
    for (BaseObject* object : keep)
        if (listed.insert(object).second) loaded_objects->Add(object);
    s_loaded_objects = nullptr;
    return true;
}
