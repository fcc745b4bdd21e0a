// MaterialPropertiesManager.h: the cache of material property sets by name
// (`MaterialPropertiesManager`, an instance of `tvk::BasicMaterialPropertiesManager` over the
// materials subsystem's `MaterialProperties`).
//
// Names: the key is the CRC-32 of the lower-cased name, with no other normalization (no length
// bound). A set named "metal" is read from "propsets/metal.def".
//
// References: the registry holds one reference of every set, so a count of 1 means only the
// registry holds it. A set marked destroy-on-release is handed back when its count falls to 1
// (`destroyAsync`): it leaves the registry and a destroy job deletes it (at once when the loader
// force-destroys). Every asynchronous load job holds one more reference, which the set's finalize
// step releases.
//
// Threads: the registry is guarded by a spin mutex (spin count 0). Sets are requested from
// loading tasks and from the loader's I/O thread (a material built there asks for its set) while
// the main thread releases references, so lookups lock as well as `loadAsync` and `destroyAsync`;
// the file of a synchronous `load` is read outside the lock.
//
// What `P` provides (the materials subsystem's `MaterialProperties`):
//   P(const char* name, uint32_t groupId);        // lower-cases the name and hashes it
//   uint32_t GetCRC() const;
//   bool load();                                   // reads the set's file at once
//   static void doAsyncLoad(rmAsyncJob*), doFinalizeLoad(rmAsyncJob*);  // finalize releases the job's reference
//   volatile int32_t* GetReferenceCountPtr();  int32_t GetReferenceCount() const;
//   void ReleaseRedirects();                       // releases the sets its 17 effect rows defer to
//   static SPtrReference<P> s_default;  static <list> s_ro_list (with Free())
// `MaterialManagerT` is the material manager whose materials release their sets first.
#pragma once

#include <cstdint>

#include "files/MaterialManager.h"
#include "files/Resource.h"
#include "files/ResourceJobs.h"
#include "files/ResourceKindManager.h"
#include "files/ResourceLoader.h"
#include "files/ResourceShares.h"
#include "files/SPtrReference.h"
#include "foundation/CRC32.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "foundation/SpinMutex.h"
#include "foundation/StringUtils.h"
#include "foundation/TArray.h"
#include "foundation/baseString.h"

namespace tvk {

template <class P, class MaterialManagerT>
class BasicMaterialPropertiesManager : public Singleton<BasicMaterialPropertiesManager<P, MaterialManagerT>>,
                                       public ResourceKindManager,
                                       public ResourceDestroyer {
public:
    static constexpr int32_t kNodesPerChunk = 64;
    static constexpr const char* kFolder = "propsets/";
    static constexpr const char* kExtension = ".def";

    explicit BasicMaterialPropertiesManager(ResourceLoader& loader) : m_loader(loader), m_sets(kNodesPerChunk) {}
    // Deletes the sets still registered, their redirects released first (a set may defer to one
    // deleted before it).
    ~BasicMaterialPropertiesManager() override { destroyAll(); }
    BasicMaterialPropertiesManager(const BasicMaterialPropertiesManager&) = delete;
    BasicMaterialPropertiesManager& operator=(const BasicMaterialPropertiesManager&) = delete;

    // The registry key of a name: the CRC-32 of the name in lower case.
    static uint32_t getKey(const char* name)
    {
        baseString lower(GetSafeString(name));
        char* text = lower.data();
        for (uint32_t i = 0; i < lower.length(); ++i)
            if (text[i] >= 'A' && text[i] <= 'Z') text[i] = char(text[i] - 'A' + 'a');
        return CalcStringCRC32(lower.c_str());
    }
    // The file of a set: "propsets/" + name + ".def".
    static baseString getFileName(const char* name) { return baseString(kFolder) + GetSafeString(name) + kExtension; }

    SPtrReference<P> get(const char* name);
    // The set of that name, read at once when it is not registered; empty when it cannot be read.
    SPtrReference<P> load(const char* name);
    // The set of that name, queued for loading in the group when it is not registered (it is
    // returned at once, loading); empty when its file does not exist in the group's stream.
    SPtrReference<P> loadAsync(const char* name, uint32_t groupId);

    // A set handed back by its last outside reference; false unless its count is 1 and it is
    // registered.
    bool destroyAsync(Resource* resource) override { return destroyAsync(static_cast<P*>(resource)); }
    bool destroyAsync(P* set);

    // Materials release their sets, the default set and every redirect are released, and every set
    // is deleted.
    void destroyAll();
    void destroyAllResources() override { destroyAll(); }

    int32_t getCount()
    {
        SpinMutexGuard guard(&m_lock);
        return int32_t(m_sets.GetCount());
    }

protected:
    rmAsyncJob* destroyAsyncEx(P* set);

private:
    using Registry = Map<uint32_t, P*>;

    P* find(uint32_t key)
    {
        auto it = m_sets.Find(key);
        return it.IsEnd() ? nullptr : it.GetValue();
    }
    void adopt(P* set)
    {
        TakeShare(set, this);
        m_sets.Insert(set->GetCRC(), set);
    }
    // Takes `set` out of the registry; false when it is not registered.
    bool take(P* set)
    {
        for (auto it = m_sets.Find(set->GetCRC()); !it.IsEnd() && it.GetKey() == set->GetCRC(); ++it) {
            if (it.GetValue() != set) continue;
            m_sets.EraseAt(it);
            return true;
        }
        return false;
    }
    void deleteSets();

    ResourceLoader& m_loader;
    Registry m_sets;
    SpinMutex m_lock{false, 0};
};

template <class P, class MaterialManagerT>
SPtrReference<P> BasicMaterialPropertiesManager<P, MaterialManagerT>::get(const char* name)
{
    const uint32_t key = getKey(name);
    SpinMutexGuard guard(&m_lock);
    return SPtrReference<P>(find(key));
}

template <class P, class MaterialManagerT>
SPtrReference<P> BasicMaterialPropertiesManager<P, MaterialManagerT>::load(const char* name)
{
    const uint32_t key = getKey(name);
    SpinMutexGuard guard(&m_lock);
    if (P* hit = find(key)) return SPtrReference<P>(hit);
    P* set = new P(GetSafeString(name), 0);
    adopt(set);
    SPtrReference<P> result(set);
    set->onStartLoading();
    guard.Release();
    if (set->load()) {
        set->onFinishedLoading();
        return result;
    }
    set->onError();
    bool registered = false;
    {
        SpinMutexGuard relock(&m_lock);
        registered = take(set);
    }
    result.reset();
    if (registered) DropShareAndDelete(m_loader, set);
    return {};
}

template <class P, class MaterialManagerT>
SPtrReference<P> BasicMaterialPropertiesManager<P, MaterialManagerT>::loadAsync(const char* name, uint32_t groupId)
{
    const uint32_t key = getKey(name);
    SpinMutexGuard guard(&m_lock);
    if (P* hit = find(key)) return SPtrReference<P>(hit);
    if (!FileExistsInGroup(m_loader, groupId, getFileName(name).c_str())) return {};
    P* set = new P(GetSafeString(name), groupId);
    adopt(set);
    SPtrReference<P> result(set);
    set->onStartLoading();
    guard.Release();
    PushReferencedLoadJob(m_loader, set, &P::doAsyncLoad, &P::doFinalizeLoad, groupId,
                          GroupResourcePos(m_loader, groupId, key));
    return result;
}

template <class P, class MaterialManagerT>
bool BasicMaterialPropertiesManager<P, MaterialManagerT>::destroyAsync(P* set)
{
    if (!set) return false;
    SpinMutexGuard guard(&m_lock);
    if (set->GetReferenceCount() != 1 || !take(set)) return false;
    DropShare(set);
    guard.Release();
    if (m_loader.getForceDestroyResources()) delete set;
    else m_loader.destroyJobPush(destroyAsyncEx(set));
    return true;
}

template <class P, class MaterialManagerT>
rmAsyncJob* BasicMaterialPropertiesManager<P, MaterialManagerT>::destroyAsyncEx(P* set)
{
    return BuildDestroyJob(m_loader, set, nullptr, &DoDestroyResourceAsync, 0);
}

template <class P, class MaterialManagerT>
void BasicMaterialPropertiesManager<P, MaterialManagerT>::destroyAll()
{
    if (MaterialManagerT* materials = MaterialManagerT::getInstance()) materials->prepareDestroyMaterialProp();
    SpinMutexGuard guard(&m_lock);
    // Nothing is handed back while the sets go: the releases below must not queue destroy jobs
    // for sets that are deleted here.
    for (auto it = m_sets.Begin(); !it.IsEnd(); ++it) it.GetValue()->setDestroyer(nullptr);
    P::s_default.reset();
    for (auto it = m_sets.Begin(); !it.IsEnd(); ++it) it.GetValue()->ReleaseRedirects();
    guard.Release();
    deleteSets();
    P::s_ro_list.Free();
}

template <class P, class MaterialManagerT>
void BasicMaterialPropertiesManager<P, MaterialManagerT>::deleteSets()
{
    TArray<P*> doomed;
    {
        SpinMutexGuard guard(&m_lock);
        for (auto it = m_sets.Begin(); !it.IsEnd(); ++it) doomed.Add(it.GetValue());
        m_sets.Clear();
    }
    // Outside the lock: the loader may first wait for a set's work in flight.
    for (int32_t i = 0; i < doomed.GetCount(); ++i) DropShareAndDelete(m_loader, doomed[i]);
}

}  // namespace tvk

class MaterialProperties;
using MaterialPropertiesManager = tvk::BasicMaterialPropertiesManager<MaterialProperties, MaterialManager>;
