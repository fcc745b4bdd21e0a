// Loading definitions by name: each is built whole off the registry and published to it by the
// main thread, which walks the registry without its lock.
#include <strings.h>

#include <algorithm>

#include "base/Log.h"
#include "files/FileObject.h"
#include "foundation/MTL.h"
#include "particles/Particle.h"

namespace {

constexpr char kDefinitionExtension[] = ".ptd";
constexpr size_t kDefinitionExtensionLength = 4;
// Ids of files that are not read from a resource stream.
constexpr uint32_t kNoResourceStream = 0xFFFFFFFF;

}  // namespace

Particle* Particle::FindLoaded(const std::string& key)
{
    const int32_t checksum = NameChecksum(key.c_str());
    auto named = [&](const Particle* particle) {
        return particle->m_nameChecksum == checksum && strcasecmp(particle->m_name.c_str(), key.c_str()) == 0;
    };
    for (Particle* particle : all_particles)
        if (named(particle)) return particle;
    for (Particle* particle : s_unpublished)
        if (named(particle)) return particle;
    return nullptr;
}

Particle* Particle::BuildUnpublished(const char* name, const std::string& key)
{
    // Waiting before its file is read: definitions that emit it, read meanwhile, find it.
    Particle* particle = new Particle(Unregistered{});
    particle->m_name = key;
    particle->RecomputeHashsum();
    s_unpublished.push_back(particle);
    ++s_loadDepth;
    const bool loaded = particle->ParticleLoad(name) == 0;
    --s_loadDepth;
    if (loaded) return particle;
    particle->m_buildFailed = true;
    delete particle;
    LOG("particles: \"%s\" is damaged and not loaded", key.c_str());
    return nullptr;
}

Particle* Particle::LoadUnsafe(const char* name, bool /*computeFlags*/)
{
    if (!name) return nullptr;
    std::string key = name;
    if (key.size() >= kDefinitionExtensionLength &&
        key.compare(key.size() - kDefinitionExtensionLength, kDefinitionExtensionLength, kDefinitionExtension) == 0)
        key.resize(key.size() - kDefinitionExtensionLength);
    // The name, its extension and the terminator must fit the name buffer.
    if (key.size() > size_t(kMaxNameLength) - kDefinitionExtensionLength) return nullptr;

    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Particle* particle = FindLoaded(key);
    if (!particle) {
        const std::string path = key + kDefinitionExtension;
        if (!FileObject::FileExists(path.c_str(), kNoResourceStream, kNoResourceStream)) return nullptr;
        const size_t firstBuilt = s_unpublished.size();
        particle = BuildUnpublished(name, key);
        if (particle) LOG("particles: loaded \"%s\"", particle->GetName());
        // The outermost load settles what it built (emitted definitions load inside it, and stay
        // when it fails), so that its caller may play it before it is published.
        if (s_loadDepth == 0)
            SettleFlags(std::vector<Particle*>(s_unpublished.begin() + std::ptrdiff_t(firstBuilt), s_unpublished.end()));
    }
    PublishLoaded();
    return particle;
}

Particle* Particle::Load(const char* name, uint32_t loadingGroup)
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    if (s_armageddonInProgress) return nullptr;
    s_actualLoadingGroupId = loadingGroup;
    return LoadUnsafe(name, true);
}

bool Particle::MayPublish()
{
    // The pooled records of an update in progress have the old largest size.
    const bool mainThread = MTL::GetMainThreadId() == 0 || MTL::IsMainThread();
    return mainThread && s_loadDepth == 0 && s_poolInUse == 0;
}

void Particle::PublishLoaded()
{
    // A load on another thread holds the lock while it reads files: the frame does not wait for
    // it, its definitions join at a later publication.
    std::unique_lock<std::recursive_mutex> guard(RegistryLock(), std::try_to_lock);
    if (!guard.owns_lock() || s_unpublished.empty() || !MayPublish()) return;
    // Their flags were settled by their loads, and a registered definition emits only registered
    // ones: no flag word changes here, which a map-loading task that plays them may be reading.
    int32_t largest = s_maxDataSize;
    for (Particle* particle : s_unpublished) {
        particle->m_id = int(all_particles.size());
        all_particles.push_back(particle);
        largest = std::max(largest, particle->m_dataSize);
    }
    s_unpublished.clear();
    if (largest == s_maxDataSize) return;
    // Pooled records have the old largest size.
    DestroyTmpPool();
    s_maxDataSize = largest;
}

int Particle::GetUnpublishedCnt()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    return int(s_unpublished.size());
}
