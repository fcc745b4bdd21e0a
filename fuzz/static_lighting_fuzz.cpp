// Fuzz target: arbitrary bytes as a level file whose lighting chunks load for the PC and the Wii,
// and as the ".lgt" file of a level's lighting set (its lightmap files missing), over meshes of
// known ids, one of them inside a prefab placement.
#include <memory>
#include <string>
#include <utility>

#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/TextureManager.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "materials/StaticLightingContainer.h"
#include "platform/PathResolver.h"
#include "support/LevelFixture.h"
#include "support/LightingFixture.h"
#include "support/TestResourceKinds.h"

namespace {

// One texture manager over the renderer double for the whole run: lightmaps are textures.
TextureManager& Textures()
{
    static tvk::test::TestTextureRenderer renderer;
    static ResourceLoader loader;
    static TextureManager textures(loader);
    textures.setRenderer(&renderer);
    return textures;
}

void LoadLevelChunks(const uint8_t* data, size_t size, SLC_PLATFORM platform)
{
    UChunkFile file("maps/fuzz/fuzz.qew", data, uint32_t(size));
    if (!file.IsValid()) return;
    StaticLightingContainer container(platform);
    container.load(&file, StaticLightingContainer::FIRST_LIGHTING_VERSION);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    TextureManager& textures = Textures();
    tvk::test::ObjectStatics statics;
    {
        const std::vector<std::unique_ptr<BaseObject>> meshes = tvk::test::AddLightingFuzzMeshes();
        g_is_editor_version = size % 2 == 1;
        LoadLevelChunks(data, size, SLC_PLATFORM_PC);
        LoadLevelChunks(data, size, SLC_PLATFORM_WII);
        const std::pair<const char*, SLC_PLATFORM> sets[] = {{"maps/fuzz/lighting_ng/", SLC_PLATFORM_PC},
                                                             {"maps/fuzz/lighting_wii/", SLC_PLATFORM_WII}};
        for (const auto& [folder, platform] : sets) {
            const std::string path = std::string(folder) + "fuzz.lgt";
            FileObject::CreatePathRecursive(path.c_str(), true);
            {
                FileObject out(path.c_str(), FOM_WRITE);
                if (!out.IsValid()) return 0;
                if (out.Write(data, uint32_t(size)) != int(size) || !out.Close()) return 0;
            }
            tvk::platform::PathResolver::Invalidate();
            StaticLightingContainer container(platform);
            container.load(folder, "fuzz");
        }
        g_is_editor_version = false;
    }
    textures.destroyAll(true);
    return 0;
}
