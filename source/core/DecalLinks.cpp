/*
 * Ties the decal system to a level's life: one static seam object takes the world's load, save,
 * frame, reset and release calls and passes them on to `DecalInterface`. `kept` is its one piece
 * of state, and only the save reads it. `InsertHitDecal` works apart from the seam and puts a
 * decal on a struck object.
 */
#include "core/DecalLinks.h"

#include "files/UChunkFile.h"
#include "materials/DecalInterface.h"
#include "materials/Material.h"
#include "objects/GeometricObject.h"
#include "objects/HitSeam.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class DecalLevel final : public WorldSeam {
public:
    void LoadDecals(World&, UChunkFile* file, uint32_t version, WorldLoadOptions* options) override
    {
        DecalInterface::LoadDecals(file, version, options);
    }
    bool SaveDecals(World&, UChunkFile* file, uint32_t version, WorldSaveOptions* options) override
    {
        // The kept arrays are written only while the world has no decal; a single live one is
        // enough to save the world's own instead.
        if (!kept || DecalInterface::GetDecalCount() > 0) return DecalInterface::SaveDecals(file, version, options);
        if (!file || !file->CreateChunk(DecalInterface::kChunkName, UChunkFile::kAnyId)) return false;
        for (const std::vector<uint8_t>& array : *kept) file->WriteArray(array.data(), int(array.size()));
        return file->CloseChunk();
    }
    void AdvanceParticlesAndDecals(float step) override { DecalInterface::AdvanceTimeDecals(step); }
    void OnResetBegin(World&, bool) override { DecalInterface::DeleteGameDecals(); }
    void ReleaseLevelResources(World&) override
    {
        DecalInterface::DeleteAllDecals();
        DecalInterface::DropLoadedDecals();
    }

    const DecalChunkArrays* kept = nullptr;
};

DecalLevel s_decal_level;

}  // namespace

void InstallDecalLinks()
{
    WorldSeam::Install(&s_decal_level);
}

void RemoveDecalLinks()
{
    WorldSeam::Uninstall(&s_decal_level);
}

// Only the pointer is stored, so the arrays must outlive every save made before null is passed.
void KeepLevelDecals(const DecalChunkArrays* arrays) { s_decal_level.kept = arrays; }

void InsertHitDecal(BaseObject* object, const HitDecal& hit)
{
    auto* decal = new DecalStruct(SPtrReference<Material>(hit.material), hit.centre, hit.projection, hit.axis_a,
                                  hit.axis_b, hit.lifetime, int32_t(hit.flags));
    const int32_t id = DecalInterface::InsertDecal(decal, dynamic_cast<GeometricObject*>(object));
    // The lookup tells whether the list took this decal. If the id leads elsewhere, the decal
    // still belongs to this function and would leak.
    if (DecalInterface::GetDecal(id) != decal) delete decal;
}

}  // namespace tvk
