/*
 * Ties the grass generators to the world's load, save and teardown through one `WorldSeam` object.
 * A table pairs each chunk name with the functions that load, save and generate it, and both
 * loading and saving walk that table from top to bottom. The data itself lives in the generator
 * classes; this code holds no grass state of its own.
 */
#include "core/GrassLinks.h"

#include "base/Log.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassGenerator.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// Chunks are written with this id, but loading opens them with `kAnyId`, so the name is what must
// match between save and load.
constexpr uint32_t kGrassChunkId = 0;

using GrassChunkFunction = void (*)(UChunkFile*, uint32_t);
using GrassGenerateFunction = void (*)();

struct GrassChunk {
    const char* name;
    GrassChunkFunction load;
    GrassChunkFunction save;
    GrassGenerateFunction generate;
    bool game;  // the game reads it too
};

// Row order is also the chunk order in a saved level. A new row is saved and, in the editor,
// loaded or generated without further code.
const GrassChunk kGrassChunks[] = {
    {"GrassDataAll", &GrassGenerator::LoadGrassDataAll, &GrassGenerator::SaveGrassDataAll,
     &GrassGenerator::GenerateGrassDataAll, true},
    {"GrassDataWii", &GrassGenerator::LoadGrassDataWii, &GrassGenerator::SaveGrassDataWii,
     &GrassGenerator::GenerateGrassDataWii, false},
    {"BillboardGrassDataNG", &BillboardGrassGenerator::LoadGrassDataNG, &BillboardGrassGenerator::SaveGrassDataNG,
     &BillboardGrassGenerator::GenerateGrassDataNG, true},
    {"BillboardGrassDataWii", &BillboardGrassGenerator::LoadGrassDataWii, &BillboardGrassGenerator::SaveGrassDataWii,
     &BillboardGrassGenerator::GenerateGrassDataWii, false},
};

void LogGrass()
{
    int32_t clusters = 0, items = 0;
    for (int32_t i = 0; i < GrassGenerator::GetGeneratorCount(); ++i) {
        clusters += GrassGenerator::GetGenerator(i)->GetClusterCount();
        items += GrassGenerator::GetGenerator(i)->GetItemCount();
    }
    // The tree holds every billboard (in the game nothing else does).
    const GrassQuadTree& tree = BillboardGrassGenerator::GetQuadTreeNG();
    LOG("grass: %d generators, %d clusters, %d items, %d billboard items%s", GrassGenerator::GetGeneratorCount(),
        clusters, items, tree.GetStoredItemCount(), tree.HasRoot() ? " (tree ready)" : "");
}

class GrassLevel final : public WorldSeam {
public:
    void LoadGrassData(World&, UChunkFile* file, uint32_t version) override
    {
        // Without a file nothing is loaded, generated or logged, even in the editor.
        if (!file) return;
        for (const GrassChunk& chunk : kGrassChunks) {
            if (!g_is_editor_version && !chunk.game) continue;
            // A chunk that exists but fails to open is treated like an absent one: the editor
            // generates the data, the game goes on to the next row.
            if (file->ChunkExists(chunk.name) && file->OpenChunk(chunk.name, UChunkFile::kAnyId, COT_NAME))
                chunk.load(file, version);
            else if (g_is_editor_version)
                chunk.generate();
        }
        LogGrass();
    }

    bool SaveGrassData(World&, UChunkFile* file, uint32_t version) override
    {
        for (const GrassChunk& chunk : kGrassChunks) {
            // The first chunk that cannot be created or closed ends the save with false; the rows
            // before it are already written by then. `file` must not be null here, unlike in
            // loading.
            if (!file->CreateChunk(chunk.name, kGrassChunkId)) return false;
            chunk.save(file, version);
            if (!file->CloseChunk()) return false;
        }
        return true;
    }

    void OnWorldDestroyed(bool full) override
    {
        // When the world is not torn down in full, the generators, masks and trees stay as they
        // are.
        if (!full) return;
        GrassGenerator::DestroyGrassGeneratorList();
        GRASS_MASK::DestroyGrassMaskList();
        BillboardGrassGenerator::CleanupGrassQuadTreeNG();
        BillboardGrassGenerator::CleanupGrassQuadTreeWii();
        BillboardGrassGenerator::DestroyBillboardGrassGeneratorList();
    }
};

GrassLevel s_grass_level;

}  // namespace

void InstallGrassLinks() { WorldSeam::Install(&s_grass_level); }
void RemoveGrassLinks() { WorldSeam::Uninstall(&s_grass_level); }

}  // namespace tvk
