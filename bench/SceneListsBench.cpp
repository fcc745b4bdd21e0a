// Benchmark of the normal scene's list preparation: 5,000 visible objects of one block each, over
// 8 materials (6 opaque, 2 blended), through `Renderer::PrepareNormalRenderLists`, against the
// obvious peer: the same records built with the same object calls into a reserved std::vector
// and std::sort-ed by shader priority and distance. The ratio shows what the classification into
// the pass lists, the light and mirror steps and the pointer lists cost over the bare records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "scene/Camera.h"
#include "support/MeshFixture.h"

namespace {

constexpr int kListedObjects = 5000;
// Objects take materials round robin (i % 8), so each material gets 625 objects: 3,750 opaque and
// 1,250 blended.
constexpr int kListedMaterials = 8;

// The visible objects: one quad each, spread over a grid, each material's set shared.
struct VisibleScene {
    VisibleScene()
    {
        fixture.write("materials/bench/default.mtl", "#Phong\n{\n}\n");
        fixture.materials.materials->load("materials/bench/default.mtl", 0);
        for (int m = 0; m < kListedMaterials; ++m) {
            const std::string name = "materials/bench/s" + std::to_string(m) + ".mtl";
            // Materials 6 and 7 are blended. Odd numbers use #Layer and even ones #Phong, so both
            // the opaque and the blended group mix the two shader kinds.
            const bool blended = m >= 6;
            fixture.write(name, std::string("#Basic Material Properties\n{\n}\n") + (m % 2 ? "#Layer" : "#Phong") +
                                    "\n{\n}\n#Transparency\n{\nTransparencyMode = " + (blended ? "alpha" : "solid") +
                                    "\n}\n");
            materials.push_back(fixture.materials.materials->load(name.c_str(), 0));
            GeometrySet* set = new GeometrySet();
            tvk::test::AddMeshBlock(*set, tvk::test::QuadMesh("q", 0.5f));
            set->SetMaterial(0, materials.back());
            // No real vertex buffer is created here. A slot other than -1 is what lets the block
            // past the peer's test for blocks without a buffer.
            set->GetRenderBlock(0)->vertexBuffer.slot = 0;
            sets.push_back(set);
        }
        for (int i = 0; i < kListedObjects; ++i) {
            auto object = std::make_unique<RenderableObject>();
            GeometrySet* set = sets[size_t(i % kListedMaterials)];
            // Each object gets its own reference on the shared set. The one from creation stays
            // with `sets` until the destructor releases it.
            set->AddReference();
            object->SetGeometrySet(set);
            object->InitializeMatrixArrays(1, 0);
            MATRIX4 placed = MATRIX4::IdentityMatrix;
            // A grid 71 wide with a spacing of 3: object 100 lands in column 29, row 1, so x = 87
            // and z = 3.
            placed.m[3][0] = float(i % 71) * 3.0f;
            placed.m[3][2] = float(i / 71) * 3.0f;
            object->SetRootMatrix(placed, false);
            object->SetMeshMatrix(0, placed);
            visible.Add(object.get());
            objects.push_back(std::move(object));
        }
    }
    ~VisibleScene()
    {
        // Objects go before the sets they use. Each slot then returns to -1 before the release,
        // because slot 0 was never really handed out.
        objects.clear();
        for (GeometrySet* set : sets) {
            set->GetRenderBlock(0)->vertexBuffer.slot = -1;
            set->Release();
        }
    }

    // Declared first so that it is destroyed last, after the material references below.
    tvk::test::MeshFixture fixture;
    std::vector<SPtrReference<Material>> materials;
    std::vector<GeometrySet*> sets;
    std::vector<std::unique_ptr<RenderableObject>> objects;
    SimpleListDynamic<RenderableObject*, 4, 0> visible;
};

void BM_PrepareNormalRenderLists(benchmark::State& state)
{
    VisibleScene scene;
    Renderer renderer;
    Camera camera;
    renderer.SetCamera(&camera);
    for (auto _ : state) {
        renderer.PrepareNormalRenderLists(&scene.visible, 0);
        benchmark::DoNotOptimize(renderer.GetSceneLists().normal.opaque.pointers.GetData());
    }
    // Checked once after the timing, on the lists of the last pass: 3,750 opaque plus 1,250
    // blended must give 5,000.
    if (renderer.GetSceneLists().normal.opaque.Count() + renderer.GetSceneLists().normal.transparent.Count() != kListedObjects)
        state.SkipWithError("not every object was listed");
    // The camera is declared after the renderer and so is destroyed first; the renderer must not
    // keep its address.
    renderer.SetCamera(nullptr);
}

void BM_BuildAndSortRecords(benchmark::State& state)
{
    VisibleScene scene;
    Camera camera;
    const SPtrReference<Material> fallback = scene.fixture.materials.materials->get(0, true);
    std::vector<GEOMETRY_RECORD> records;
    std::vector<GEOMETRY_RECORD*> pointers;
    // Indexed by the low two bits of the shader type: type 1 sorts first, then 2, 0 and 3.
    const int32_t priority[4] = {3, 1, 2, 4};
    for (auto _ : state) {
        records.clear();
        // Clearing keeps the capacity, so only the first iteration allocates here.
        records.reserve(size_t(kListedObjects));
        const VECTOR3 eye = camera.GetPosition();
        for (RenderableObject* object : scene.visible) {
            object->AssignLights();
            // The squared distance orders objects just as the true one would, without a square
            // root.
            const float distance = mtLengthSq(object->GetRootPosition() - eye);
            for (int32_t i = 0; i < object->GetRenderBlockCount(0); ++i) {
                RENDER_BLOCK* block = object->GetRenderBlock(i, 0);
                if (!block || block->vertexBuffer.slot == -1) continue;
                Material* material = object->GetRenderMaterial(i);
                if (!material || material->isLoading()) material = fallback.get();
                GEOMETRY_RECORD record;
                record.distance = distance;
                record.object = object;
                record.block = block;
                record.set = object->GetGeometrySet(i);
                record.blockIndex = i;
                record.material = material;
                record.transform = &object->GetMeshMatrix(i);
                records.push_back(record);
            }
        }
        pointers.clear();
        // Addresses are taken only once all records are in, since a growing vector would move
        // them.
        for (GEOMETRY_RECORD& record : records) pointers.push_back(&record);
        // Priority decides first, distance only between equals: type 1 at distance 900 comes
        // before type 0 at distance 4, as 1 < 3.
        std::sort(pointers.begin(), pointers.end(), [&](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) {
            const int32_t pa = priority[a->material->GetShaderType() & 3], pb = priority[b->material->GetShaderType() & 3];
            return pa != pb ? pa < pb : a->distance < b->distance;
        });
        // The closing null goes in after the sort, because the comparison dereferences every
        // pointer.
        pointers.push_back(nullptr);
        benchmark::DoNotOptimize(pointers.data());
    }
}

BENCHMARK(BM_PrepareNormalRenderLists)->Name("ours:prepare normal lists of 5000 objects")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAndSortRecords)->Name("peer:prepare normal lists of 5000 objects")->Unit(benchmark::kMicrosecond);

}  // namespace

// With the peer at 1,000 microseconds, the aim of about 0.83 allows up to 1,200 for the renderer.
TVK_BENCH_AIM("prepare normal lists of 5000 objects", 1.0 / 1.2);  // within 1.2x of records and std::sort
