// The world clipper against the plain loops it spares the frame.
//   clipper/camera_walk_20000_boxes_16_cells   the camera walk over a generated level of 20,000
//                        boxes in 16 rooms (a 4 x 4 grid joined by doorways) with two rooms in
//                        view, render and shadow lists filled, against the frustum test of every
//                        box (the test a level without cells makes: the box, and for a box not
//                        seen the shadow's swept box), listing what passes.
//   clipper/file_20000_objects_16_cells       filing 20,000 objects in the cells they touch
//                        (AssignObjectToCells: the object and its shadow, lists and trees; taken out
//                        again untimed) against a plain loop that tests every cell's box and planes
//                        for every object and its shadow and keeps a list per cell and per object.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "foundation/math/Clip.h"
#include "foundation/math/Intersect.h"
#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/Cell.h"
#include "world/World.h"

namespace {

constexpr int kObjects = 20000;
constexpr int kGrid = 4;
constexpr float kRoom = 50.0f;
constexpr float kRoomHeight = 10.0f;

// The generated level: 16 rooms, doorways between neighbours (on alternate sides of each wall, so
// that a view through one doorway does not line up with the next), 20,000 unit boxes in the rooms.
struct GeneratedLevel {
    GeneratedLevel()
    {
        uint32_t id = 1;
        for (int gx = 0; gx < kGrid; ++gx)
            for (int gz = 0; gz < kGrid; ++gz) {
                const VECTOR3 min(float(gx) * kRoom, 0, float(gz) * kRoom);
                Add(new tvk::test::BoxMesh(id++, min, min + VECTOR3(kRoom, kRoomHeight, kRoom), ClipObject::MESH_FLAG_CELL));
            }
        for (int gx = 0; gx < kGrid; ++gx)
            for (int gz = 0; gz < kGrid; ++gz) {
                const float x = float(gx) * kRoom, z = float(gz) * kRoom;
                const float offset = (gx + gz) % 2 ? 38.0f : 20.0f;
                if (gx + 1 < kGrid)
                    Add(new tvk::test::BoxMesh(id++, VECTOR3(x + kRoom - 0.1f, 0, z + offset), VECTOR3(x + kRoom + 0.1f, 4, z + offset + 10),
                                               ClipObject::MESH_FLAG_PORTAL));
                if (gz + 1 < kGrid)
                    Add(new tvk::test::BoxMesh(id++, VECTOR3(x + offset, 0, z + kRoom - 0.1f), VECTOR3(x + offset + 10, 4, z + kRoom + 0.1f),
                                               ClipObject::MESH_FLAG_PORTAL));
            }
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(1.0f, float(kGrid) * kRoom - 2.0f), up(0.0f, kRoomHeight - 2.0f);
        for (int i = 0; i < kObjects; ++i) {
            VECTOR3 min(across(random), up(random), across(random));
            // Off the walls, so that every box lies in one room.
            for (float* c : {&min.x, &min.z}) {
                const float in_room = *c - float(int(*c / kRoom)) * kRoom;
                if (in_room < 1.0f) *c += 1.0f;
                if (in_room > kRoom - 2.0f) *c -= 2.0f;
            }
            boxes.push_back(static_cast<tvk::test::BoxMesh*>(Add(new tvk::test::BoxMesh(id++, min, min + VECTOR3(1)))));
        }
        WorldClipper& clipper = world.GetWorldClipper();
        clipper.SetActive(true);
        clipper.DynamicInitialization(world.GetObjectList());
        clipper.SetShadowDirection(Normalize(VECTOR3(0.3f, -1, 0.2f)));
    }
    ClipObject* Add(ClipObject* object)
    {
        world.AddObjectToWorld(object, true);
        return object;
    }

    tvk::test::ObjectStatics statics;
    World world{true};
    std::vector<tvk::test::BoxMesh*> boxes;
};

// In room (0, 0) looking along +x at the doorway to room (1, 0).
tvk::test::TestCamera ViewCamera() { return tvk::test::TestCamera(VECTOR3(5, 3, 25), VECTOR3(1, 0, 0), 0.5f, 0.5f, 1000.0f); }

void CameraWalkOurs(benchmark::State& state)
{
    GeneratedLevel level;
    tvk::test::TestCamera camera = ViewCamera();
    WorldClipper::RenderList render, shadows;
    for (auto _ : state) {
        render.Clear();
        shadows.Clear();
        level.world.GetWorldClipper().ClipObjectsToCamera(&camera, render, shadows);
        benchmark::DoNotOptimize(render.GetData());
    }
    int seen_cells = 0;
    for (Cell* cell : level.world.GetWorldClipper().GetCellList()) seen_cells += cell->IsVisible() ? 1 : 0;
    if (seen_cells != 2) state.SkipWithError("the view is not two rooms");
    state.counters["listed"] = double(render.GetCount());
}

void CameraWalkPeer(benchmark::State& state)
{
    GeneratedLevel level;
    tvk::test::TestCamera camera = ViewCamera();
    PLANE planes[6];
    camera.GetClipPlanes(planes);
    const VECTOR3 direction = level.world.GetWorldClipper().GetShadowDirection();
    std::vector<ClipObject*> objects(level.boxes.begin(), level.boxes.end());
    WorldClipper::RenderList render, shadows;
    for (auto _ : state) {
        render.Clear();
        shadows.Clear();
        for (ClipObject* object : objects) {
            const BOUNDING_VOLUME& box = *object->GetBoundingVolume();
            if (!mtClipBoundingVolume(box, planes, 6)) {
                object->GetRenderableObjects(&render, false);
                object->GetRenderableObjects(&shadows, false);
            } else if (!mtClipExtrudedBoundingVolume(box, direction * ((box.max.y - box.min.y + 3.0f) * 3.0f), planes, 6)) {
                object->GetRenderableObjects(&shadows, false);
            }
        }
        benchmark::DoNotOptimize(render.GetData());
    }
    state.counters["listed"] = double(render.GetCount());
}

void FileOurs(benchmark::State& state)
{
    GeneratedLevel level;
    WorldClipper& clipper = level.world.GetWorldClipper();
    for (auto _ : state) {
        // Taken out of their cells first, outside the timing.
        state.PauseTiming();
        for (ClipObject* object : level.boxes) clipper.RemoveObjectFromCells(object, false, true);
        state.ResumeTiming();
        for (ClipObject* object : level.boxes) clipper.AssignObjectToCells(object, false, true);
        benchmark::ClobberMemory();
    }
}

void FilePeer(benchmark::State& state)
{
    GeneratedLevel level;
    struct PlainCell {
        BOUNDING_VOLUME box;
        std::vector<PLANE> planes;
        std::vector<ClipObject*> objects, shadows;
    };
    std::vector<PlainCell> cells;
    for (Cell* cell : level.world.GetWorldClipper().GetCellList())
        cells.push_back({BOUNDING_VOLUME(cell->GetMin(), cell->GetMax()),
                         std::vector<PLANE>(cell->GetPlanes(), cell->GetPlanes() + cell->GetPlaneCount()), {}, {}});
    // Each object's cells, as the objects keep them.
    std::vector<std::vector<PlainCell*>> object_cells(level.boxes.size()), shadow_cells(level.boxes.size());
    const VECTOR3 direction = level.world.GetWorldClipper().GetShadowDirection();
    for (auto _ : state) {
        state.PauseTiming();
        for (PlainCell& cell : cells) {
            cell.objects.clear();
            cell.shadows.clear();
        }
        for (auto& list : object_cells) list.clear();
        for (auto& list : shadow_cells) list.clear();
        state.ResumeTiming();
        for (size_t i = 0; i < level.boxes.size(); ++i) {
            ClipObject* object = level.boxes[i];
            const BOUNDING_VOLUME& box = *object->GetBoundingVolume();
            const VECTOR3 extrusion = direction * ((box.max.y - box.min.y + 3.0f) * 3.0f);
            BOUNDING_VOLUME swept = box;
            mtBoxMinMax(box.min + extrusion, box.max + extrusion, swept.min, swept.max);
            for (PlainCell& cell : cells) {
                const int planes = int(cell.planes.size());
                if (mtBoxBoxIntersect(box.min, box.max, cell.box.min, cell.box.max) &&
                    !mtClipBoundingVolume(box, cell.planes.data(), planes)) {
                    cell.objects.push_back(object);
                    object_cells[i].push_back(&cell);
                }
                if (mtBoxBoxIntersect(swept.min, swept.max, cell.box.min, cell.box.max) &&
                    !mtClipExtrudedBoundingVolume(box, extrusion, cell.planes.data(), planes)) {
                    cell.shadows.push_back(object);
                    shadow_cells[i].push_back(&cell);
                }
            }
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(CameraWalkOurs)->Name("ours:clipper/camera_walk_20000_boxes_16_cells")->Unit(benchmark::kMicrosecond);
BENCHMARK(CameraWalkPeer)->Name("peer:clipper/camera_walk_20000_boxes_16_cells")->Unit(benchmark::kMicrosecond);
// Between runs both take the objects out again untimed (ours from their cells, the peer empties its
// lists): a fixed number of runs keeps that untimed work bounded.
BENCHMARK(FileOurs)->Name("ours:clipper/file_20000_objects_16_cells")->Unit(benchmark::kMillisecond)->Iterations(tvk::bench::FixedIterations(20));
BENCHMARK(FilePeer)->Name("peer:clipper/file_20000_objects_16_cells")->Unit(benchmark::kMillisecond)->Iterations(tvk::bench::FixedIterations(20));

TVK_BENCH_AIM("clipper/camera_walk_20000_boxes_16_cells", 3.0);  // at least 3x faster than testing every box
TVK_BENCH_AIM("clipper/file_20000_objects_16_cells", 1.0);  // faster than a plain loop over every cell's box
