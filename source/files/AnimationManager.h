// AnimationManager.h: the cache of animation clips by file name (`AnimationManager`, an instance
// of `tvk::BasicAnimationManager` over the animation subsystem's `asAnimation`).
//
// Names: a name is copied into a 260-character buffer (a longer one is refused) and normalized
// (`NormalizePath`); the key is the CRC-32 of the result, so "Animations/Walk.ANI" and
// "animations\\walk.ani" are one clip. "none.ani", in any letter case, is the name of no clip:
// it gives an empty reference without touching the disk.
//
// References: the registry holds one reference of every clip, so a count of 1 means only the
// registry holds it. Asking for a clip again clears its destroy-on-release mark. A clip marked
// destroy-on-release is handed back when its count falls to 1 (`destroyAsync`): it leaves the
// registry and a destroy job deletes it (at once when the loader force-destroys); the next
// request reads the file again. Every asynchronous load job holds one more reference, which the
// clip's finalize step releases.
//
// Levels: `destroyLevel` takes every clip of a level out of the registry; a clip that is still
// referenced elsewhere stays alive, marked destroy-on-release, and is destroyed when its last
// outside reference goes.
//
// Threads: `loadAsync`, `destroyAsync` and `get` with its lock flag run under the manager's spin
// mutex (clips are asked for on loading tasks and the loader's I/O thread); `load`, `destroyLevel`
// and `destroyAll` take no lock and belong to the main thread.
//
// What `A` provides (the animation subsystem's `asAnimation`):
//   static SPtrReference<A> Create(const char* name, uint32_t level, bool delta, uint32_t groupId);  // loads at once
//   static SPtrReference<A> CreateAsync(same);                                                      // not loaded
//   static void DoLoadAnimationAsync(rmAsyncJob*), DoFinalizeAnimationAsyncLoad(rmAsyncJob*);       // finalize releases the job's reference
//   uint32_t GetFileNameCRC() const;  uint32_t GetLevel() const;
//   volatile int32_t* GetReferenceCountPtr();  int32_t GetReferenceCount() const;
// and hands itself back through `Resource::handBack` when its count falls to 1 while it is
// marked destroy-on-release.
#pragma once

#include <cstdint>

#include "files/Resource.h"
#include "files/ResourceJobs.h"
#include "files/ResourceKindManager.h"
#include "files/ResourceLoader.h"
#include "files/ResourceNames.h"
#include "files/ResourceShares.h"
#include "files/SPtrReference.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "foundation/SpinMutex.h"
#include "foundation/TArray.h"

namespace tvk {

template <class A>
class BasicAnimationManager : public Singleton<BasicAnimationManager<A>>,
                              public ResourceKindManager,
                              public ResourceDestroyer {
public:
    static constexpr const char* kNoClip = "none.ani";
    // The load group of a clip loaded at once.
    static constexpr uint32_t RESOURCE_DEFAULT_LOAD_GROUP = 0;

    explicit BasicAnimationManager(ResourceLoader& loader) : m_loader(loader) {}
    ~BasicAnimationManager() override { destroyAll(); }
    BasicAnimationManager(const BasicAnimationManager&) = delete;
    BasicAnimationManager& operator=(const BasicAnimationManager&) = delete;

    // The registry name of `name`; false when it does not fit the name buffer.
    static bool getNormalizedName(const char* name, ResourceName& out)
    {
        if (!out.assign(name)) return false;
        out.normalize();
        return true;
    }

    SPtrReference<A> get(uint32_t crc, bool lock);
    SPtrReference<A> get(const char* name, bool lock);
    // The clip of that name, read at once when it is not registered; empty when it cannot be read.
    SPtrReference<A> load(const char* name, uint32_t level, bool delta);
    // The clip of that name, queued for loading in the group when it is not registered (it is
    // returned at once, loading); empty when its file does not exist in the group's stream.
    SPtrReference<A> loadAsync(const char* name, uint32_t level, uint32_t groupId, bool delta);

    // A clip handed back by its last outside reference; false unless its count is 1 and it is
    // registered (or retired by `destroyLevel`).
    bool destroyAsync(Resource* resource) override { return destroyAsync(static_cast<A*>(resource)); }

    void destroyLevel(uint32_t level);
    // Deletes every clip and empties the registry.
    void destroyAll();
    void destroyAllResources() override { destroyAll(); }

    int32_t getCount() const { return int32_t(m_clips.GetCount()); }

protected:
    bool destroyAsync(A* clip);
    // Builds and queues the load job of a registered, loading clip: it holds one reference.
    bool loadAsync(A* clip, uint32_t groupId);
    rmAsyncJob* destroyAsyncEx(A* clip);

private:
    A* find(uint32_t crc)
    {
        auto it = m_clips.Find(crc);
        return it.IsEnd() ? nullptr : it.GetValue();
    }
    SPtrReference<A> registered(A* clip)
    {
        TakeBackIntoUse(clip);
        return SPtrReference<A>(clip);
    }
    void adopt(uint32_t crc, A* clip)
    {
        TakeShare(clip, this);
        m_clips.Insert(crc, clip);
    }
    bool take(A* clip);

    ResourceLoader& m_loader;
    Map<uint32_t, A*> m_clips;
    // Taken out of the registry by `destroyLevel` while still referenced elsewhere.
    TArray<A*> m_retired;
    SpinMutex m_lock;
};

template <class A>
SPtrReference<A> BasicAnimationManager<A>::get(uint32_t crc, bool lock)
{
    SpinMutexGuard guard(lock ? &m_lock : nullptr);
    return SPtrReference<A>(find(crc));
}

template <class A>
SPtrReference<A> BasicAnimationManager<A>::get(const char* name, bool lock)
{
    ResourceName normalized;
    if (!getNormalizedName(name, normalized)) return {};
    return get(normalized.crc(), lock);
}

template <class A>
SPtrReference<A> BasicAnimationManager<A>::load(const char* name, uint32_t level, bool delta)
{
    ResourceName normalized;
    if (!getNormalizedName(name, normalized) || EqualsNoCase(normalized.c_str(), kNoClip)) return {};
    const uint32_t crc = normalized.crc();
    if (A* hit = find(crc)) return registered(hit);
    SPtrReference<A> created = A::Create(normalized.c_str(), level, delta, RESOURCE_DEFAULT_LOAD_GROUP);
    if (created.isNull()) return {};
    adopt(crc, created.get());
    return created;
}

template <class A>
SPtrReference<A> BasicAnimationManager<A>::loadAsync(const char* name, uint32_t level, uint32_t groupId, bool delta)
{
    ResourceName normalized;
    if (!getNormalizedName(name, normalized) || EqualsNoCase(normalized.c_str(), kNoClip)) return {};
    const uint32_t crc = normalized.crc();
    SpinMutexGuard guard(&m_lock);
    if (A* hit = find(crc)) return registered(hit);
    if (!FileExistsInGroup(m_loader, groupId, normalized.c_str())) return {};
    SPtrReference<A> created = A::CreateAsync(normalized.c_str(), level, delta, groupId);
    if (created.isNull()) return {};
    A* clip = created.get();
    adopt(crc, clip);
    clip->onStartLoading();
    guard.Release();
    clip->StoreActualResourceReportState();
    loadAsync(clip, groupId);
    return created;
}

template <class A>
bool BasicAnimationManager<A>::loadAsync(A* clip, uint32_t groupId)
{
    return PushReferencedLoadJob(m_loader, clip, &A::DoLoadAnimationAsync, &A::DoFinalizeAnimationAsyncLoad, groupId,
                                 GroupResourcePos(m_loader, groupId, clip->GetFileNameCRC()));
}

template <class A>
bool BasicAnimationManager<A>::take(A* clip)
{
    for (auto it = m_clips.Find(clip->GetFileNameCRC()); !it.IsEnd() && it.GetKey() == clip->GetFileNameCRC(); ++it) {
        if (it.GetValue() != clip) continue;
        m_clips.EraseAt(it);
        return true;
    }
    for (int32_t i = 0; i < m_retired.GetCount(); ++i) {
        if (m_retired[i] != clip) continue;
        m_retired.RemoveAt(i);
        return true;
    }
    return false;
}

template <class A>
bool BasicAnimationManager<A>::destroyAsync(A* clip)
{
    if (!clip) return false;
    SpinMutexGuard guard(&m_lock);
    if (clip->GetReferenceCount() != 1 || !take(clip)) return false;
    DropShare(clip);
    guard.Release();
    if (m_loader.getForceDestroyResources()) delete clip;
    else m_loader.destroyJobPush(destroyAsyncEx(clip));
    return true;
}

template <class A>
rmAsyncJob* BasicAnimationManager<A>::destroyAsyncEx(A* clip)
{
    return BuildDestroyJob(m_loader, clip, nullptr, &DoDestroyResourceAsync, 0);
}

template <class A>
void BasicAnimationManager<A>::destroyLevel(uint32_t level)
{
    for (auto it = m_clips.Begin(); !it.IsEnd();) {
        A* clip = it.GetValue();
        if (clip->GetLevel() != level) {
            ++it;
            continue;
        }
        it = m_clips.EraseAt(it);
        if (clip->GetReferenceCount() > 1) {
            // Still in use: it goes when its last outside reference does.
            clip->setDestroyOnRelease(true);
            m_retired.Add(clip);
            continue;
        }
        DropShareAndDelete(m_loader, clip);
    }
}

template <class A>
void BasicAnimationManager<A>::destroyAll()
{
    for (auto it = m_clips.Begin(); !it.IsEnd(); ++it) DropShareAndDelete(m_loader, it.GetValue());
    m_clips.Clear();
    for (int32_t i = 0; i < m_retired.GetCount(); ++i) DropShareAndDelete(m_loader, m_retired[i]);
    m_retired.Clear();
}

}  // namespace tvk

class asAnimation;
using AnimationManager = tvk::BasicAnimationManager<asAnimation>;
