// Fuzz target: arbitrary bytes as a chunk file whose "WorldClipper" chunk loads through
// WorldClipper::Load over a small world of known objects (two rooms, a doorway, crates, a light, a
// trigger and a corona); then the walks and queries run over what loaded, the loaded cells are
// rebuilt from their meshes, objects move, and the walks run again.
#include "files/UChunkFile.h"
#include "objects/BaseObject.h"
#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/Cell.h"
#include "world/World.h"

namespace {

void Exercise(WorldClipper& clipper)
{
    tvk::test::TestCamera camera(VECTOR3(2, 1.5f, 5), VECTOR3(1, 0, 0));
    WorldClipper::RenderList render, shadows;
    clipper.ClipObjectsToCamera(&camera, render, shadows);
    const tvk::test::TestMirror mirror = tvk::test::MirrorAtX(8.0f);
    clipper.ClipObjectsToMirror(&camera, mirror.matrix, mirror.plane, BOUNDING_VOLUME(), render);
    auto* light = static_cast<ClipObject*>(BaseObject::GetObjectFromID(6, OT_CLIP_OBJECT));
    WorldClipper::ClipList lit, found, lights, triggers, coronas;
    if (light) {
        clipper.ClipObjectsToLight(light, lit);
        clipper.ClipCellsToLight(light);
    }
    const BOUNDING_VOLUME box(VECTOR3(0, 0, 0), VECTOR3(20, 4, 10));
    clipper.GetObjectsFromCells(0, &box, found);
    auto* crate = static_cast<ClipObject*>(BaseObject::GetObjectFromID(4, OT_CLIP_OBJECT));
    clipper.GetLightsFromCells(crate, nullptr, lights);
    clipper.GetTriggersFromCells(crate, &box, triggers);
    clipper.GetCoronasFromCells(nullptr, nullptr, coronas);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    tvk::test::ObjectStatics statics;
    UChunkFile file("maps/fuzz/fuzz.qew", data, uint32_t(size));
    if (!file.IsValid() || !file.OpenChunk("WorldClipper", UChunkFile::kAnyId, COT_NAME)) return 0;
    World world(true);
    tvk::test::AddFuzzWorldObjects(world);
    WorldClipper& clipper = world.GetWorldClipper();
    clipper.Load(&file, 0);
    Exercise(clipper);
    // The loaded cells become built ones (a cell whose owner is no cell mesh goes), and objects
    // move through them.
    SimpleListDynamic<Cell*, 4, 0> cells = clipper.GetCellList();
    for (Cell* cell : cells) {
        BaseObject* owner = BaseObject::GetObjectFromID(cell->GetOwnerID(), OT_CLIP_OBJECT);
        if (owner) clipper.AddCell(static_cast<ClipObject*>(owner), true);
    }
    clipper.SetShadowDirection(VECTOR3(0.5f, -1, 0));
    for (uint32_t id = 4; id <= 8; ++id)
        if (auto* object = static_cast<TransformObject*>(BaseObject::GetObjectFromID(id, OT_CLIP_OBJECT)))
            object->SetPosition(object->GetPosition() + VECTOR3(3, 0, 0));
    Exercise(clipper);
    return 0;
}
