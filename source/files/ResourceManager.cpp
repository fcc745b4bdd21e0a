#include "files/ResourceManager.h"

namespace {

// The order in which `destroyAll` releases the kinds: users before what they use.
constexpr ResourceManager::Kind kShutdownOrder[] = {
    ResourceManager::Kind::AnimDesc,           ResourceManager::Kind::Animation,
    ResourceManager::Kind::LuaScriptFile,      ResourceManager::Kind::MeshFile,
    ResourceManager::Kind::MaterialProperties, ResourceManager::Kind::Material,
    ResourceManager::Kind::Sound,              ResourceManager::Kind::Texture,
};

}  // namespace

ResourceManager::ResourceManager(const KindTable& kinds) : m_loader(std::make_unique<ResourceLoader>())
{
    for (int32_t i = 0; i < kKindCount; ++i)
        if (kinds[size_t(i)]) m_kinds[size_t(i)] = kinds[size_t(i)](*m_loader);
}

ResourceManager::~ResourceManager()
{
    destroyAll();
    for (int32_t i = kKindCount - 1; i >= 0; --i) m_kinds[size_t(i)].reset();
    m_loader.reset();
}

void ResourceManager::destroyAll()
{
    m_loader->waitForCompleteAllJobs();
    for (Kind kind : kShutdownOrder)
        if (tvk::ResourceKindManager* manager = getKindManager(kind)) manager->destroyAllResources();
    // Releasing resources may have queued destroy jobs (a set's references, handed back).
    m_loader->waitForCompleteAllJobs();
}
