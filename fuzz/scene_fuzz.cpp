// Fuzz target: arbitrary bytes as a scene file, merged twice (with and without prefabs) into the
// loaded objects of a small world holding a mesh and prefab instances.
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "objects/SceneFile.h"
#include "support/LevelFixture.h"
#include "support/PrefabFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

constexpr const char kInput[] = "fuzz/input.scn";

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
    tvk::test::WriteFuzzInput("scene", kInput, data, size);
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
