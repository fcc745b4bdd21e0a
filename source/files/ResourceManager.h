// ResourceManager.h: the owner of the resource loader and of one manager per kind of resource
// (`ResourceManager`).
//
// Members, in construction order: the `ResourceLoader`, then the managers of animation
// descriptors, animation clips, script files, materials, material property sets, mesh files,
// sounds and textures, and the dynamic-resources flag (true: resources are loaded on demand).
// The managers are made by the kinds table given to the constructor; the engine's table
// (`EngineKinds`) names a creator for every kind whose resource class the engine has, and a kind
// without one has no manager.
//
// `destroyAll` (resource shutdown) first lets the loader complete all its work, so that no queued
// job is left pointing at a resource, then releases the resources kind by kind: animation
// descriptors, animation clips, script files, mesh files, material property sets, materials,
// sounds (the permanent ones stay) and textures. The destructor does the same, then deletes the
// managers in reverse order and the loader last.
//
// Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "files/AnimationManager.h"
#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "files/MeshFileManager.h"
#include "files/ResourceKindManager.h"
#include "files/ResourceLoader.h"
#include "files/SoundManager.h"
#include "files/TextureManager.h"
#include "foundation/Singleton.h"

class AnimDescManager;
class LuaScriptFileManager;

class ResourceManager : public Singleton<ResourceManager> {
public:
    // The kinds, in member order.
    enum class Kind : int32_t {
        AnimDesc,
        Animation,
        LuaScriptFile,
        Material,
        MaterialProperties,
        MeshFile,
        Sound,
        Texture,
    };
    static constexpr int32_t kKindCount = 8;

    // Makes the manager of one kind; the loader outlives it.
    using Creator = std::unique_ptr<tvk::ResourceKindManager> (*)(ResourceLoader& loader);
    using KindTable = std::array<Creator, kKindCount>;
    // The engine's table: one line per kind whose resource class exists. It is defined by the
    // engine core, which stands above every subsystem that owns a resource class.
    static const KindTable& EngineKinds();

    explicit ResourceManager(const KindTable& kinds = EngineKinds());
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void destroyAll();

    ResourceLoader& getResourceLoader() { return *m_loader; }
    // The manager of a kind; null when the kinds table had no creator for it.
    tvk::ResourceKindManager* getKindManager(Kind kind) const { return m_kinds[size_t(kind)].get(); }

    // The managers by type; null for a kind whose creator the table the manager was made with
    // lacks (its resource class is not part of the engine yet).
    //
    // The animation-descriptor manager belongs to the animation subsystem above this layer, which
    // defines this.
    AnimDescManager* getAnimDescManager() const;
    AnimationManager* getAnimatiomManager() const { return kindAs<AnimationManager>(Kind::Animation); }
    // The script-file manager belongs to the scripting layer above this one, which defines this.
    LuaScriptFileManager* getLuaScriptFileManager() const;
    MaterialManager* getMaterialManager() const { return kindAs<MaterialManager>(Kind::Material); }
    MaterialPropertiesManager* getMaterialPropertiesManager() const
    {
        return kindAs<MaterialPropertiesManager>(Kind::MaterialProperties);
    }
    MeshFileManager* getMeshFileManager() const { return kindAs<MeshFileManager>(Kind::MeshFile); }
    SoundManager* getSoundManager() const { return kindAs<SoundManager>(Kind::Sound); }
    TextureManager* getTextureManager() const { return kindAs<TextureManager>(Kind::Texture); }

    bool getDynamicResources() const { return m_dynamic_resources; }
    void setDynamicResources(bool on) { m_dynamic_resources = on; }

private:
    template <class T>
    T* kindAs(Kind kind) const
    {
        return static_cast<T*>(getKindManager(kind));
    }

    std::unique_ptr<ResourceLoader> m_loader;
    std::array<std::unique_ptr<tvk::ResourceKindManager>, kKindCount> m_kinds;
    bool m_dynamic_resources = true;
};
