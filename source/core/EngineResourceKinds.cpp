// The engine's kinds table: the creator of each resource kind's manager. A kind whose resource
// class is not part of the engine yet has no line (its manager does not exist).
#include "anim/AnimDescManager.h"
#include "anim/MeshFile.h"
#include "anim/asAnimation.h"
#include "files/ResourceManager.h"
#include "files/TextureManager.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "script/LuaScriptFileManager.h"
#include "sound/SoundDevice.h"
#include "sound/SoundSource.h"

namespace {

template <class Manager>
std::unique_ptr<tvk::ResourceKindManager> Create(ResourceLoader& loader)
{
    return std::make_unique<Manager>(loader);
}

// The sound manager takes its waves from the process's sound device (when one exists yet; a
// device made later registers itself).
std::unique_ptr<tvk::ResourceKindManager> CreateSoundManager(ResourceLoader& loader)
{
    auto manager = std::make_unique<SoundManager>(loader);
    manager->setWaveDevice(g_snd_device);
    return manager;
}

}  // namespace

const ResourceManager::KindTable& ResourceManager::EngineKinds()
{
    static const KindTable kinds = [] {
        KindTable table{};
        table[size_t(Kind::AnimDesc)] = &Create<AnimDescManager>;
        table[size_t(Kind::Animation)] = &Create<AnimationManager>;
        table[size_t(Kind::LuaScriptFile)] = &Create<LuaScriptFileManager>;
        table[size_t(Kind::Material)] = &Create<MaterialManager>;
        table[size_t(Kind::MaterialProperties)] = &Create<MaterialPropertiesManager>;
        table[size_t(Kind::MeshFile)] = &Create<MeshFileManager>;
        table[size_t(Kind::Sound)] = &CreateSoundManager;
        table[size_t(Kind::Texture)] = &Create<TextureManager>;
        return table;
    }();
    return kinds;
}
