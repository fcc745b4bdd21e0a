// DecalInterface: the "Decals" chunk of a level. Every value is one array of the chunk, read back
// in the same order; each array's length is checked before it is read, a decal with bad values is
// skipped, and a chunk whose arrays stop making sense ends the read with what came before it.
//
// Loading runs on the map-loading task: it reads the decals and the entries naming the objects they
// lie on into a locked hand-over list and touches neither the registry nor any object; the main
// thread resolves the entries and registers the decals (`AdoptLoadedDecals`) once the world is
// handed over, and builds them at the next frame start.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "files/FileObject.h"
#include "files/MaterialManager.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/SimpleList.h"
#include "materials/DecalInterface.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/surface/DecalRegistry.h"
#include "objects/GeometricObject.h"
#include "objects/PrefabPosition.h"
#include "world/World.h"

using tvk::LoadLE32;
using tvk::LoadLEFloat;
using tvk::StoreLE32;
using tvk::StoreLEFloat;
using tvk::decals::State;

namespace {

constexpr Resource::Category kDecalMaterialCategory = 0;
constexpr int32_t kNoName = -1;
constexpr int32_t kInPrefab = -1;

// One instance entry of the chunk: an object id, or (id -1) a prefab's and an object's names.
struct DecalEntry {
    int32_t id = -1;
    std::string prefab;
    std::string child;
};

// A loaded decal waiting for the main thread, with the entries of the objects it lies on.
struct LoadedDecal {
    DecalStruct* decal = nullptr;
    std::vector<DecalEntry> entries;
};

std::vector<LoadedDecal>& HandOver()
{
    static std::vector<LoadedDecal> list;  // guarded by State().loaded_lock
    return list;
}

// ---- Writing
void PutI32(UChunkFile& file, int32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, uint32_t(value));
    file.WriteArray(bytes, 4);
}

void PutFloat(UChunkFile& file, float value)
{
    uint8_t bytes[4];
    StoreLEFloat(bytes, value);
    file.WriteArray(bytes, 4);
}

void PutVector(UChunkFile& file, const VECTOR3& v)
{
    uint8_t bytes[12];
    StoreLEFloat(bytes, v.x);
    StoreLEFloat(bytes + 4, v.y);
    StoreLEFloat(bytes + 8, v.z);
    file.WriteArray(bytes, 12);
}

void PutName(UChunkFile& file, const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    PutI32(file, int32_t(length));
    file.WriteArray(name ? name : "", int(length));
}

// ---- Reading: every read checks the array's length first.
bool GetI32(UChunkFile& file, int32_t& value)
{
    uint8_t bytes[4];
    if (file.IsArraysFinished() || file.GetCurrentArrayLength() != 4 || !file.GetNextArray(bytes, 4)) return false;
    value = int32_t(LoadLE32(bytes));
    return true;
}

bool GetFloat(UChunkFile& file, float& value)
{
    uint8_t bytes[4];
    if (file.IsArraysFinished() || file.GetCurrentArrayLength() != 4 || !file.GetNextArray(bytes, 4)) return false;
    value = LoadLEFloat(bytes);
    return true;
}

bool GetVector(UChunkFile& file, VECTOR3& v)
{
    uint8_t bytes[12];
    if (file.IsArraysFinished() || file.GetCurrentArrayLength() != 12 || !file.GetNextArray(bytes, 12)) return false;
    v = VECTOR3(LoadLEFloat(bytes), LoadLEFloat(bytes + 4), LoadLEFloat(bytes + 8));
    return true;
}

bool GetChars(UChunkFile& file, int32_t length, std::string& out)
{
    if (length < 0 || file.IsArraysFinished() || file.GetCurrentArrayLength() != length) return false;
    out.assign(size_t(length), '\0');
    if (length == 0) {
        file.SkipNextArray();
        return true;
    }
    return file.GetNextArray(out.data(), length);
}

bool GetName(UChunkFile& file, std::string& out)
{
    int32_t length = 0;
    return GetI32(file, length) && GetChars(file, length, out);
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The object an instance entry names (main thread); null when it cannot be resolved. Outside a
// prefab (an empty prefab name) the object is found by its own name.
GeometricObject* ResolveEntry(const DecalEntry& entry)
{
    if (entry.id != kInPrefab)
        return entry.id >= 0 ? dynamic_cast<GeometricObject*>(BaseObject::GetObjectFromID(uint32_t(entry.id))) : nullptr;
    World* world = World::GetWorld();
    if (!world || entry.child.empty()) return nullptr;
    if (entry.prefab.empty()) return dynamic_cast<GeometricObject*>(world->ObjectByName(0, entry.child.c_str()));
    auto* position = dynamic_cast<PrefabPosition*>(world->ObjectByName(0, entry.prefab.c_str()));
    return position ? dynamic_cast<GeometricObject*>(position->ChildObjectByName(0, entry.child.c_str())) : nullptr;
}

// Reads one decal. False when the arrays no longer fit the layout (nothing more can be read);
// `decal` is null when the decal was read but is bad and skipped.
bool ReadDecal(UChunkFile& file, LoadedDecal& out)
{
    int32_t id = -1;
    float lifetime = 0.0f;
    VECTOR3 centre, depth, first, second;
    int32_t name_length = 0;
    std::string material_name;
    if (!GetI32(file, id) || !GetVector(file, centre) || !GetVector(file, depth) || !GetVector(file, first) ||
        !GetVector(file, second) || !GetFloat(file, lifetime) || !GetI32(file, name_length))
        return false;
    if (name_length != kNoName && !GetChars(file, name_length, material_name)) return false;
    int32_t instances = 0;
    if (!GetI32(file, instances) || instances < 0) return false;
    std::vector<DecalEntry> entries;
    for (int32_t i = 0; i < instances; ++i) {
        DecalEntry entry;
        if (!GetI32(file, entry.id)) return false;
        if (entry.id == kInPrefab && (!GetName(file, entry.prefab) || !GetName(file, entry.child))) return false;
        entries.push_back(std::move(entry));
    }
    const bool good = id >= -1 && Finite(centre) && Finite(depth) && Finite(first) && Finite(second) &&
                      !std::isnan(lifetime);
    if (!good) return true;
    SPtrReference<Material> material;
    if (name_length != kNoName) {
        if (MaterialManager* materials = MaterialManager::getInstance()) {
            material = g_is_editor_version ? materials->load(material_name.c_str(), kDecalMaterialCategory)
                                           : materials->loadAsync(material_name.c_str(), kDecalMaterialCategory, 0);
        }
    }
    auto* decal = new DecalStruct();
    decal->id = id;
    decal->centre = centre;
    decal->depth = depth;
    decal->first_axis = first;
    decal->second_axis = second;
    decal->lifetime = lifetime;
    decal->material = material;
    out.decal = decal;
    out.entries = std::move(entries);
    return true;
}

}  // namespace

bool DecalInterface::SaveDecals(UChunkFile* file, uint32_t, WorldSaveOptions*)
{
    if (!file || !file->CreateChunk(kChunkName, UChunkFile::kAnyId)) return false;
    auto& registry = State().registry;
    PutI32(*file, registry.Count());
    for (int32_t i = 0; i < registry.Count(); ++i) {
        const DecalStruct& decal = *registry.At(i);
        PutI32(*file, decal.id);
        PutVector(*file, decal.centre);
        PutVector(*file, decal.depth);
        PutVector(*file, decal.first_axis);
        PutVector(*file, decal.second_axis);
        PutFloat(*file, decal.lifetime);
        if (decal.material.isNull()) PutI32(*file, kNoName);
        else PutName(*file, decal.material->GetFileName());
        PutI32(*file, int32_t(decal.instances.size()));
        for (const DecalRobj* instance : decal.instances) {
            GeometricObject* owner = instance->object ? instance->object->GetOwner() : nullptr;
            PrefabPosition* prefab = owner ? owner->GetOwnerPrefab() : nullptr;
            // An id that reads back as the prefab marker (no id at all) is written by names too.
            if (owner && !prefab && int32_t(owner->GetID()) >= 0) {
                PutI32(*file, int32_t(owner->GetID()));
                continue;
            }
            // Outside a prefab the object is found by its own name; a free-standing renderable
            // object is written as an entry no load resolves.
            PutI32(*file, kInPrefab);
            PutName(*file, prefab ? prefab->GetName() : "");
            PutName(*file, owner ? owner->GetName() : "");
        }
    }
    return file->CloseChunk();
}

bool DecalInterface::LoadDecals(UChunkFile* file, uint32_t, WorldLoadOptions*)
{
    if (!file || (g_is_creating_stream && g_saving_platform == PLATFORM_PS2)) return false;
    if (!file->OpenChunk(kChunkName, UChunkFile::kAnyId, COT_NAME)) return false;
    std::vector<LoadedDecal> read;
    int32_t count = 0;
    if (GetI32(*file, count)) {
        for (int32_t i = 0; i < count; ++i) {
            LoadedDecal decal;
            if (!ReadDecal(*file, decal)) break;
            if (decal.decal) read.push_back(std::move(decal));
        }
    }
    file->CloseChunk();
    std::lock_guard<std::mutex> hold(State().loaded_lock);
    for (LoadedDecal& decal : read) HandOver().push_back(std::move(decal));
    return true;
}

void DecalInterface::AdoptLoadedDecals()
{
    std::vector<LoadedDecal> loaded;
    {
        std::lock_guard<std::mutex> hold(State().loaded_lock);
        loaded.swap(HandOver());
    }
    for (LoadedDecal& entry : loaded) {
        DecalStruct* decal = entry.decal;
        // A decal whose id is taken already is the loader's to delete.
        if (decal->id != -1 && GetDecal(decal->id)) {
            delete decal;
            continue;
        }
        std::vector<GeometricObject*> objects;
        for (const DecalEntry& named : entry.entries) {
            GeometricObject* object = ResolveEntry(named);
            // An object named twice gets its instances once.
            if (!object || std::find(objects.begin(), objects.end(), object) != objects.end()) continue;
            objects.push_back(object);
            SimpleListDynamic<RenderableObject*, 4, 0> renderables;
            object->GetRenderableObjects(&renderables, true);
            for (int32_t i = 0; i < renderables.GetCount(); ++i) {
                if (!renderables[i]) continue;
                auto* instance = new DecalRobj();
                instance->object = renderables[i];
                decal->instances.push_back(instance);
            }
        }
        InsertDecal(decal, 0xFFFFFFFFu);
    }
}

void DecalInterface::DropLoadedDecals()
{
    std::lock_guard<std::mutex> hold(State().loaded_lock);
    for (LoadedDecal& entry : HandOver()) delete entry.decal;
    HandOver().clear();
}
