// Reads arbitrary bytes as a level file whose "GrassDataAll" and "GrassDataWii" chunks load in the
// game (which makes the generators) and in the editor (into generators that exist).
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "materials/GrassGenerator.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"

namespace {

// Reads every float of the active sets, so that a wrong count shows as a bad read.
float TouchGrass()
{
    float sum = 0.0f;
    for (int32_t g = 0; g < GrassGenerator::GetGeneratorCount(); ++g) {
        GrassGenerator* generator = GrassGenerator::GetGenerator(g);
        for (int32_t c = 0; c < generator->GetClusterCount(); ++c) {
            const GRASS_CLUSTER* cluster = generator->GetCluster(c);
            for (int32_t i = 0; i < cluster->item_count; ++i) sum += generator->GetItem(cluster->first_item + i)->f[15];
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics objects;
    tvk::test::GrassStatics statics;
    UChunkFile file("maps/fuzz/grass.qew", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    volatile float sink = 0.0f;
    for (const bool editor : {false, true}) {
        g_is_editor_version = editor;
        tvk::test::GrassFuzzLevel level;
        if (editor) level.MakeGenerators();
        if (file.OpenChunk("GrassDataAll", UChunkFile::kAnyId, COT_NAME)) GrassGenerator::LoadGrassDataAll(&file, 0);
        if (file.OpenChunk("GrassDataWii", UChunkFile::kAnyId, COT_NAME)) GrassGenerator::LoadGrassDataWii(&file, 0);
        sink = sink + TouchGrass();
    }
    return 0;
}
