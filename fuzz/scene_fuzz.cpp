// Fuzz target: arbitrary bytes as a scene file, merged twice (with and without prefabs) into the
// loaded objects of a small world holding a mesh and prefab instances.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/SceneFile.h"
#include "platform/Roots.h"
#include "support/LevelFixture.h"
#include "support/PrefabFixture.h"
#include "world/World.h"

namespace {

constexpr const char kInput[] = "fuzz/input.scn";

const std::filesystem::path& RunFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / ("tvk_scene_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(path / "fuzz");
        tvk::platform::SetUserRoot(path.string());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(RunFolder(), ec);
        });
        return path;
    }();
    return folder;
}

template <class T>
T* Add(World& world, SimpleListDynamic<BaseObject*, 4, 0>& loaded, uint32_t id, const char* name)
{
    auto* object = new T();
    object->SetID(id);
    object->SetName(name);
    world.AddObjectToWorld(object, false);
    loaded.Add(object);
    return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path input = RunFolder() / kInput;
    if (std::FILE* out = std::fopen(input.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    tvk::test::ObjectStatics statics;
    tvk::test::RegisterPrefabTestClasses();
    tvk::test::FakeMeshSeam meshes;
    {
        World world(true);
        SimpleListDynamic<BaseObject*, 4, 0> loaded;
        Add<tvk::test::FakeMeshObject>(world, loaded, 1, "rock");
        Add<PrefabPosition>(world, loaded, 2, "crate_a")->SetPrefabNameHash(PrefabTemplate::AddPrefabName("props/crate.fab"));
        Add<PrefabPosition>(world, loaded, 3, "custom")->SetCustomPrefab(true);
        SceneFile::Load(kInput, &loaded, false);
        SceneFile::Load(kInput, &loaded, false);
        SceneFile::Load(kInput, &loaded, true);
    }
    return 0;
}
