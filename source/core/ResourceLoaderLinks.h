// ResourceLoaderLinks.h: the game core's side of the world resource loader's seam
// (world/WorldResourceLoader.h): what level scripts load in advance, handed to the subsystems that
// exist. Sounds go to the sound controller: a level's sound is loaded once per name and kept as the
// temporary sound of its wave (scripts play it by name; the world's teardown releases it), a global
// sound once per name for the whole game. Materials go to the material manager's cache
// (MaterialLinks.h), meshes to the mesh-file manager's (MeshLinks.h), clips to the animation
// manager's (AnimationLinks.h), talk files to the talk registry (as talks loaded from script, with
// or without their voices as the script asks). The other kinds (particles) join as their
// subsystems land, and load nothing until then.
//
// Installed with the world's links (WorldLinks.h) unless a test installed its own. Called from
// level scripts: on the map-loading task while a level loads, on the main thread otherwise.
#pragma once

#include "world/WorldResourceLoader.h"

namespace tvk {

class CoreResourceLoads final : public ResourceLoaderSeam {
public:
    void LoadSound(const char* name, uint32_t category, bool async) override;
    void LoadGlobalSound(const char* name, uint32_t category) override;
    void DestroySound(const char* name) override;
    uint32_t GetCategoryId(const char* name) override;
    void LoadParticle(const char* name) override;
    void LoadMaterial(const char* name, bool sync) override;
    void LoadMesh(const char* name, bool sync) override;
    void LoadAnimation(const char* name, bool sync) override;
    // Registers the talk of that path, loading its voice or not as asked.
    void LoadTalkSystem(const char* path, bool audio, bool async) override;
    bool IsTalkSystemLoaded(const char* path) override;
};

}  // namespace tvk
