// MaterialManager.h: the cache of materials by file name (`MaterialManager`, an instance of
// `tvk::BasicMaterialManager` over the materials subsystem's `Material`).
//
// Names: a name is copied into a 260-character buffer, normalized (`NormalizePath`) and given the
// extension ".mtl" unless it ends in it (letter case aside); a name that does not fit is refused.
// The registry is a list, indexed by the CRC-32 of the normalized name and then matched by the
// name without regard to case, so "Walls/Brick" and "walls\\BRICK.MTL" are one material. A look-up
// takes constant time and answers the first match in list order (a copy shares its source's name).
//
// References: the list holds one reference of every material it registers, so a material whose
// count equals its base count is held by the list (and its own parameter objects) alone. Looking a
// material up again clears its destroy-on-release mark. A material marked destroy-on-release is
// handed back when its last outside reference goes (`destroyAsync`): it leaves the list and a
// destroy job deletes it (at once when the loader force-destroys). Every asynchronous load job
// holds one more reference, which the material's finalize step releases.
//
// Fallback: a material that cannot be created (a missing or unreadable file, a refused name)
// yields the registered "materials\\common\\missing_material.mtl", or an empty reference when that
// one is not registered.
//
// Categories: `destroyCategory` takes every material of a category out of the list; one that is
// still referenced from outside stays alive, marked destroy-on-release, and is destroyed when its
// last outside reference goes.
//
// Threads: the list is guarded by a re-entrant spin mutex (spin count 4000), so materials may be
// requested from loading tasks while the main thread releases references; operations with a lock
// flag lock only when it is true. Reference counts are atomic.
//
// What `M` provides (the materials subsystem's `Material`):
//   static SPtrReference<M> Create(const char* name, bool temporary, Resource::Category category,
//                                  uint32_t groupId, bool* existed);   // loads at once; empty on failure
//   static SPtrReference<M> CreateAsync(same);                        // named, not loaded
//   static void DoLoadMaterialAsync(rmAsyncJob*);                     // I/O step of the load job
//   static void DoFinalizeMaterialAsyncLoad(rmAsyncJob*);             // releases the job's reference
//   M(bool asyncLoad, Resource::Category);  M(const SPtrReference<M>& source);  // empty and copy
//   const char* GetFileName() const;  uint32_t GetFileNameCRC() const;
//   volatile int32_t* GetReferenceCountPtr();  int32_t GetReferenceCount() const;
//   int32_t GetBaseCount() const;  void SetLoadGroupId(uint32_t);
//   GetShader() / SetShader(ptr), GetShaderWii() / SetShaderWii(ptr): the owned shader objects;
//   void ReleaseMaterialProperties();                                 // drops its property set
// and hands itself back through `Resource::handBack` when its count falls to its base count while
// it is marked destroy-on-release.
#pragma once

#include <cstdint>

#include "files/CrcNameIndex.h"
#include "files/Resource.h"
#include "files/ResourceJobs.h"
#include "files/ResourceKindManager.h"
#include "files/ResourceLoader.h"
#include "files/ResourceNames.h"
#include "files/ResourceShares.h"
#include "files/SPtrReference.h"
#include "foundation/Singleton.h"
#include "foundation/SpinMutex.h"
#include "foundation/TArray.h"

namespace tvk {

template <class M>
class BasicMaterialManager : public Singleton<BasicMaterialManager<M>>,
                             public ResourceKindManager,
                             public ResourceDestroyer {
public:
    static constexpr const char* kExtension = ".mtl";
    static constexpr const char* kMissingMaterial = "materials\\common\\missing_material.mtl";
    // The category of `createEmpty`.
    static constexpr Resource::Category kEmptyCategory = 1;

    explicit BasicMaterialManager(ResourceLoader& loader) : m_loader(loader) {}
    // Deletes the materials still registered.
    ~BasicMaterialManager() override { destroyAll(); }
    BasicMaterialManager(const BasicMaterialManager&) = delete;
    BasicMaterialManager& operator=(const BasicMaterialManager&) = delete;

    // The registry name of `name`; false when it does not fit the name buffer.
    static bool getNormalizedName(const char* name, ResourceName& out)
    {
        if (!out.assign(name)) return false;
        out.normalize();
        return out.ensureExtension(kExtension, true);
    }

    SPtrReference<M> get(const char* name, bool lock);
    // The material at that list index; empty outside the list.
    SPtrReference<M> get(int32_t index, bool lock);

    // The material of that name, loaded at once when it is not registered. `existed` (optional)
    // says whether the file was found.
    SPtrReference<M> load(const char* name, Resource::Category category, bool* existed = nullptr,
                          bool temporary = false);
    // The material of that name, queued for loading in the group when it is not registered (it is
    // returned at once, loading).
    SPtrReference<M> loadAsync(const char* name, Resource::Category category, uint32_t groupId,
                               bool* existed = nullptr, bool temporary = false);

    // A material handed back by its last outside reference; false unless its count equals its
    // base count and it is registered (or retired by `destroyCategory`).
    bool destroyAsync(Resource* resource) override { return destroyAsync(static_cast<M*>(resource)); }
    bool destroyAsync(M* material);

    // A new empty material (not temporary, category 1), registered.
    SPtrReference<M> createEmpty();
    // A registered copy of `source`; empty for an empty source.
    SPtrReference<M> createCopy(const SPtrReference<M>& source);

    // Every material releases its material property set.
    void prepareDestroyMaterialProp();
    // Deletes every material (shader objects first) and empties the list.
    void destroyAll();
    void destroyCategory(Resource::Category category);
    void destroyAllResources() override { destroyAll(); }

    int32_t getCount()
    {
        SpinMutexGuard guard(&m_lock);
        return m_materials.GetCount();
    }

protected:
    // Builds and queues the load job of a registered, loading material: it holds one reference.
    bool loadAsync(M* material, uint32_t groupId);
    // Builds the destroy job of a material that has left the list, without queuing it.
    rmAsyncJob* destroyAsyncEx(M* material);

private:
    M* find(const ResourceName& name);
    void adopt(M* material);
    // Takes the material out of `list`; false when it is not there.
    static bool take(TArray<M*>& list, M* material);
    static void deleteShaders(M* material);
    SPtrReference<M> registered(M* material);
    SPtrReference<M> missingMaterial();

    ResourceLoader& m_loader;
    TArray<M*> m_materials;
    // The materials of m_materials by name.
    CrcNameIndex<M> m_by_name;
    // Taken out of the list by `destroyCategory` while still referenced from outside.
    TArray<M*> m_retired;
    SpinMutex m_lock{false, SpinMutex::kQueueSpinCount};
};

template <class M>
M* BasicMaterialManager<M>::find(const ResourceName& name)
{
    return m_by_name.find(name.crc(), name.c_str());
}

template <class M>
void BasicMaterialManager<M>::adopt(M* material)
{
    TakeShare(material, this);
    m_materials.Add(material);
    m_by_name.add(material);
}

template <class M>
bool BasicMaterialManager<M>::take(TArray<M*>& list, M* material)
{
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i] != material) continue;
        list.RemoveAt(i);
        return true;
    }
    return false;
}

template <class M>
void BasicMaterialManager<M>::deleteShaders(M* material)
{
    delete material->GetShader();
    material->SetShader(nullptr);
    delete material->GetShaderWii();
    material->SetShaderWii(nullptr);
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::registered(M* material)
{
    TakeBackIntoUse(material);
    return SPtrReference<M>(material);
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::missingMaterial()
{
    ResourceName name;
    getNormalizedName(kMissingMaterial, name);
    return SPtrReference<M>(find(name));
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::get(const char* name, bool lock)
{
    ResourceName normalized;
    if (!getNormalizedName(name, normalized)) return {};
    SpinMutexGuard guard(lock ? &m_lock : nullptr);
    return SPtrReference<M>(find(normalized));
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::get(int32_t index, bool lock)
{
    SpinMutexGuard guard(lock ? &m_lock : nullptr);
    if (index < 0 || index >= m_materials.GetCount()) return {};
    return SPtrReference<M>(m_materials[index]);
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::load(const char* name, Resource::Category category, bool* existed,
                                               bool temporary)
{
    SpinMutexGuard guard(&m_lock);
    ResourceName normalized;
    if (!getNormalizedName(name, normalized)) {
        if (existed) *existed = false;
        return missingMaterial();
    }
    if (M* hit = find(normalized)) {
        if (existed) *existed = true;
        return registered(hit);
    }
    SPtrReference<M> created = M::Create(normalized.c_str(), temporary, category, 0, existed);
    if (created.isNull()) return missingMaterial();
    adopt(created.get());
    return created;
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::loadAsync(const char* name, Resource::Category category, uint32_t groupId,
                                                    bool* existed, bool temporary)
{
    if (existed) *existed = false;
    SpinMutexGuard guard(&m_lock);
    ResourceName normalized;
    if (!getNormalizedName(name, normalized)) return missingMaterial();
    if (M* hit = find(normalized)) {
        if (existed) *existed = true;
        return registered(hit);
    }
    if (!FileExistsInGroup(m_loader, groupId, normalized.c_str())) return missingMaterial();
    SPtrReference<M> created = M::CreateAsync(normalized.c_str(), temporary, category, groupId, existed);
    if (created.isNull()) return missingMaterial();
    M* material = created.get();
    adopt(material);
    material->SetLoadGroupId(groupId);
    material->onStartLoading();
    guard.Release();
    material->StoreActualResourceReportState();
    loadAsync(material, groupId);
    return created;
}

template <class M>
bool BasicMaterialManager<M>::loadAsync(M* material, uint32_t groupId)
{
    return PushReferencedLoadJob(m_loader, material, &M::DoLoadMaterialAsync, &M::DoFinalizeMaterialAsyncLoad, groupId,
                                 GroupResourcePos(m_loader, groupId, material->GetFileNameCRC()));
}

template <class M>
bool BasicMaterialManager<M>::destroyAsync(M* material)
{
    if (!material) return false;
    SpinMutexGuard guard(&m_lock);
    if (material->GetReferenceCount() != material->GetBaseCount()) return false;
    if (take(m_materials, material)) m_by_name.remove(material);
    else if (!take(m_retired, material)) return false;
    DropShare(material);
    guard.Release();
    if (m_loader.getForceDestroyResources()) delete material;
    else m_loader.destroyJobPush(destroyAsyncEx(material));
    return true;
}

template <class M>
rmAsyncJob* BasicMaterialManager<M>::destroyAsyncEx(M* material)
{
    return BuildDestroyJob(m_loader, material, nullptr, &DoDestroyResourceAsync, 0);
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::createEmpty()
{
    M* material = new M(false, kEmptyCategory);
    SpinMutexGuard guard(&m_lock);
    adopt(material);
    return SPtrReference<M>(material);
}

template <class M>
SPtrReference<M> BasicMaterialManager<M>::createCopy(const SPtrReference<M>& source)
{
    if (source.isNull()) return {};
    M* material = new M(source);
    SpinMutexGuard guard(&m_lock);
    adopt(material);
    return SPtrReference<M>(material);
}

template <class M>
void BasicMaterialManager<M>::prepareDestroyMaterialProp()
{
    SpinMutexGuard guard(&m_lock);
    for (int32_t i = 0; i < m_materials.GetCount(); ++i) m_materials[i]->ReleaseMaterialProperties();
    for (int32_t i = 0; i < m_retired.GetCount(); ++i) m_retired[i]->ReleaseMaterialProperties();
}

template <class M>
void BasicMaterialManager<M>::destroyAll()
{
    TArray<M*> doomed;
    {
        SpinMutexGuard guard(&m_lock);
        for (TArray<M*>* list : {&m_materials, &m_retired}) {
            for (int32_t i = 0; i < list->GetCount(); ++i) doomed.Add((*list)[i]);
            list->Clear();
        }
        m_by_name.clear();
    }
    // Outside the lock: the loader may first wait for a material's work in flight.
    for (int32_t i = 0; i < doomed.GetCount(); ++i) deleteShaders(doomed[i]);
    for (int32_t i = 0; i < doomed.GetCount(); ++i) DropShareAndDelete(m_loader, doomed[i]);
}

template <class M>
void BasicMaterialManager<M>::destroyCategory(Resource::Category category)
{
    SpinMutexGuard guard(&m_lock);
    for (int32_t i = 0; i < m_materials.GetCount();) {
        M* material = m_materials[i];
        if (material->GetResourceCategory() != category) {
            ++i;
            continue;
        }
        m_materials.RemoveAt(i);
        m_by_name.remove(material);
        if (material->GetReferenceCount() > material->GetBaseCount()) {
            // Still in use: it goes when its last outside reference does.
            material->setDestroyOnRelease(true);
            m_retired.Add(material);
            continue;
        }
        // Not held by a load job (it would hold a reference): nothing of the loader waits on it.
        deleteShaders(material);
        DropShareAndDelete(m_loader, material);
    }
}

}  // namespace tvk

class Material;
using MaterialManager = tvk::BasicMaterialManager<Material>;
