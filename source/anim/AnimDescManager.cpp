/*
 * Caches descriptors in a map from the CRC of the normalised file name and queues the jobs that
 * load and delete them. A descriptor enters through `create`, which adds the registry's own share,
 * and leaves through `remove` or `destroyAll`; one still held outside at `destroyAll` waits in the
 * retired list, where `remove` can still find it. A load works on a clone carried in the job's
 * `param1`, so the descriptor itself is changed only when the job is finalised.
 */
#include "anim/AnimDescManager.h"

#include "anim/asAnimationDescriptor.h"
#include "files/ResourceJobs.h"
#include "files/ResourceLoader.h"
#include "files/ResourceManager.h"
#include "files/ResourceNames.h"
#include "files/ResourceShares.h"
#include "files/rmAsyncJob.h"

// The descriptor manager's class lives with the animation, above the resource manager.
AnimDescManager* ResourceManager::getAnimDescManager() const
{
    return static_cast<AnimDescManager*>(getKindManager(Kind::AnimDesc));
}

namespace {

bool NormalizedDescName(const char* name, tvk::ResourceName& out)
{
    if (!out.assign(name)) return false;
    out.normalize();
    return true;
}

}  // namespace

AnimDescManager::~AnimDescManager()
{
    // This comes first because it may move descriptors that are still referenced into the retired
    // list, which the loop below then empties.
    destroyAll();
    // Nothing may hold a descriptor past the resource shutdown.
    for (int32_t i = 0; i < m_retired.GetCount(); ++i) tvk::DropShareAndDelete(m_loader, m_retired[i]);
    m_retired.Clear();
}

SPtrReference<asAnimationDescriptor> AnimDescManager::get(uint32_t crc)
{
    auto it = m_descriptors.Find(crc);
    return SPtrReference<asAnimationDescriptor>(it.IsEnd() ? nullptr : it.GetValue());
}

SPtrReference<asAnimationDescriptor> AnimDescManager::get(const char* name)
{
    tvk::ResourceName normalized;
    if (!NormalizedDescName(name, normalized)) return {};
    return get(normalized.crc());
}

SPtrReference<asAnimationDescriptor> AnimDescManager::create(const char* name)
{
    tvk::ResourceName normalized;
    if (!NormalizedDescName(name, normalized)) return {};
    const uint32_t crc = normalized.crc();
    if (auto it = m_descriptors.Find(crc); !it.IsEnd()) {
        asAnimationDescriptor* found = it.GetValue();
        found->SetDescToDestroy(false, false);
        return SPtrReference<asAnimationDescriptor>(found);
    }
    SPtrReference<asAnimationDescriptor> created = asAnimationDescriptor::Create(normalized.c_str());
    // The registry's share is separate from the reference returned to the caller, so the
    // descriptor stays cached after the caller lets go.
    tvk::TakeShare(created.get(), this);
    m_descriptors.Insert(crc, created.get());
    return created;
}

bool AnimDescManager::take(asAnimationDescriptor* descriptor)
{
    const uint32_t crc = descriptor->getFileNameCrc();
    // Compares pointers as well as keys: another descriptor under the same CRC is stepped over,
    // not taken out in its place.
    for (auto it = m_descriptors.Find(crc); !it.IsEnd() && it.GetKey() == crc; ++it) {
        if (it.GetValue() != descriptor) continue;
        m_descriptors.EraseAt(it);
        return true;
    }
    for (int32_t i = 0; i < m_retired.GetCount(); ++i) {
        if (m_retired[i] != descriptor) continue;
        m_retired.RemoveAt(i);
        return true;
    }
    return false;
}

bool AnimDescManager::remove(asAnimationDescriptor* descriptor)
{
    // Taking it out comes first, so `get` and `create` no longer find it by the time the share is
    // dropped. A second call for the same pointer finds it in neither list and returns false.
    if (!descriptor || !take(descriptor)) return false;
    tvk::DropShare(descriptor);
    if (m_loader.getForceDestroyResources()) {
        m_loader.forgetResource(descriptor);
        delete descriptor;
        return true;
    }
    tvk::PushDestroyJob(m_loader, descriptor, nullptr, &asAnimationDescriptor::DoDestroyAnimDescAsync, 0);
    return true;
}

bool AnimDescManager::destroyAsync(Resource* resource)
{
    return remove(static_cast<asAnimationDescriptor*>(resource));
}

void AnimDescManager::loadAsync(const SPtrReference<asAnimationDescriptor>& descriptor, uint32_t groupId)
{
    if (descriptor.isNull()) return;
    // A reference of its own keeps the descriptor alive to the end of the call, even if the
    // caller's one is cleared meanwhile.
    const SPtrReference<asAnimationDescriptor> held = descriptor;
    rmAsyncJob* job = loadAsyncEx(held, groupId);
    if (!job) return;
    // The start is reported before the push, because the job may run as soon as it is queued.
    held->StoreActualResourceReportState();
    held->onStartLoading();
    if (m_loader.loadJobPush(job)) return;
    // The group is gone: nothing will load the clone.
    delete reinterpret_cast<asAnimationDescriptor*>(job->param1);
    m_loader.releaseJob(job);
    held->onFailedLoading();
    // Gives back the reference `loadAsyncEx` took for the job, which the finalize step would
    // otherwise have released.
    held->RemoveReference();
}

rmAsyncJob* AnimDescManager::loadAsyncEx(const SPtrReference<asAnimationDescriptor>& descriptor, uint32_t groupId)
{
    if (descriptor.isNull()) return nullptr;
    asAnimationDescriptor* subject = descriptor.get();
    rmAsyncJob* job = m_loader.allocateJob();
    if (!job) return nullptr;
    job->Init(&asAnimationDescriptor::DoPrepareAnimDescAsyncLoad, &asAnimationDescriptor::DoLoadAnimDescAsync,
              &asAnimationDescriptor::DoFinalizeAnimDescAsyncLoad, nullptr, groupId,
              tvk::GroupResourcePos(m_loader, groupId, subject->GetFileName()), 0);
    job->setOwner(subject);
    // The job's reference, released by its finalize step.
    subject->AddReference();
    // The clone carries the entries so far and the loading texts, which the descriptor lets go.
    job->param1 = reinterpret_cast<uintptr_t>(asAnimationDescriptor::CloneAnimDesc(*subject));
    subject->ClearLoadingInfo(false);
    return job;
}

void AnimDescManager::destroyAll()
{
    for (auto it = m_descriptors.Begin(); !it.IsEnd(); ++it) {
        asAnimationDescriptor* descriptor = it.GetValue();
        // A count of 1 is the registry's share alone; 2 or more means someone outside still holds
        // the descriptor.
        if (descriptor->GetReferenceCount() > 1) {
            // Still in use: it goes when its last outside reference does.
            descriptor->setDestroyOnRelease(true);
            m_retired.Add(descriptor);
            continue;
        }
        tvk::DropShareAndDelete(m_loader, descriptor);
    }
    // Cleared after the walk, so the iterator stays valid while descriptors are deleted or
    // retired.
    m_descriptors.Clear();
}
