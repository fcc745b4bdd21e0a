// Reads arbitrary bytes as a level file whose "BillboardGrassDataNG" chunk loads into the game's
// quad tree and into the editor's slot lists, then selects and lists every item.
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/Vector.h"
#include "materials/BillboardGrassGenerator.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics objects;
    tvk::test::GrassStatics statics;
    UChunkFile file("maps/fuzz/billboard.qew", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    const VECTOR2 view[3] = {VECTOR2(-3e4f, -3e4f), VECTOR2(3e4f, -3e4f), VECTOR2(-3e4f, 3e4f)};
    for (const bool editor : {false, true}) {
        g_is_editor_version = editor;
        tvk::test::GrassFuzzLevel level;
        if (file.OpenChunk("BillboardGrassDataNG", UChunkFile::kAnyId, COT_NAME))
            BillboardGrassGenerator::LoadGrassDataNG(&file, 0);
        BillboardGrassGenerator::ClipAndSortNG(VECTOR2(0.5f, 1.0f), view, 3);
        BillboardGrassGenerator::RenderNG();
        volatile int32_t sink = 0;
        for (int32_t i = 0; i < BillboardGrassGenerator::GetRenderableItemCountNG(); ++i)
            sink = sink + BillboardGrassGenerator::GetRenderableItemArrayNG()[i]->scale;
    }
    return 0;
}
