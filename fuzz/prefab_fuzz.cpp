// Fuzz target: arbitrary bytes as a prefab file, placed twice in a fresh world: built, given
// presets and custom parameters asked for, initialised, advanced and torn down.
#include "foundation/CRC32.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "support/LevelFixture.h"
#include "support/PrefabFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

// Stores the input on disk, has two placements in one world refer to it through the same name
// hash, and drives them from loading to a single time step. Return values are discarded, so a run
// checks only that the calls survive.
constexpr const char kInput[] = "fuzz/input.fab";

PrefabPosition* Place(World& world, uint32_t id, const char* name)
{
    auto* placement = new PrefabPosition();
    placement->SetID(id);
    // A null name leaves the placement unnamed, so the second one runs that case.
    if (name) placement->SetName(name);
    placement->SetPrefabNameHash(PrefabTemplate::AddPrefabName(kInput));
    placement->setPresetHash(int(CRC32NoCase("red")));
    world.AddObjectToWorld(placement, false);
    return placement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("prefab", kInput, data, size);
    tvk::test::ObjectStatics statics;
    tvk::test::RegisterPrefabTestClasses();
    tvk::test::FakeMeshSeam meshes;
    tvk::test::FakeGeometry geometry;
    {
        // The inner scope destroys the world before the statics, mesh seam and geometry declared
        // above it.
        World world(true);
        PrefabPosition* first = Place(world, 1, "first");
        PrefabPosition* second = Place(world, 2, nullptr);
        PrefabPosition::LoadPrefabs(nullptr, 43, false);
        for (PrefabPosition* placement : {first, second}) {
            placement->GetCustomParamInt("health");
            placement->GetCustomParamString("armed");
            placement->PlayAnimation("open", 0, 1, false);
            // Replaces the red preset set in Place, after loading but before Initialize.
            placement->SetPreset_Name("blue");
        }
        world.Initialize(nullptr, 43);
        world.Pause(false);
        world.AdvanceTime();
    }
    return 0;
}
