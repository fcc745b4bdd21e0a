// LightingFixture: what the static lighting tests and the lighting fuzz target stand on.
//
// `LightingMesh` is a mesh object (type 1) drawn by one renderable object over `blocks` quads that
// keeps its lighting records as a mesh does: per platform, dropped by `CheckLightingData` when
// their block or vertex counts do not match its geometry. `StaticLightingFuzzSeeds` are chunk files
// holding the lighting chunks of a level file and of a ".lgt" file for the meshes of
// `AddLightingFuzzMeshes` (fuzz/corpus/static_lighting/).
#pragma once

#include <memory>
#include <vector>

#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "support/ChunkFileBuilder.h"

namespace tvk::test {

class LightingMesh : public GeometricObject {
public:
    LightingMesh(uint32_t id, const char* name, int32_t blocks);
    const char* getObjTypeName() override { return "Mesh"; }
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override { out->Add(&drawn); }
    void SetStaticLightingInfo(int32_t platform, std::unique_ptr<STATIC_LIGHTING_INFO[]> info, int32_t count) override;
    const STATIC_LIGHTING_INFO* GetStaticLightingInfo(int32_t platform) override { return records[platform].get(); }
    int32_t GetStaticLightingRBCount(int32_t platform) override { return counts[platform]; }
    void SetVertexLightingData(std::unique_ptr<VERTEX_LIGHTING_DATA> data) override { vertex = std::move(data); }
    const VERTEX_LIGHTING_DATA* GetVertexLightingData() override { return vertex.get(); }
    void CheckLightingData() override;

    // Records for every block: the given lightmap indices, words marked by the block.
    void Light(int32_t platform, std::vector<int32_t> indices);
    // The lightmap indices it keeps for the platform (empty: none).
    std::vector<int32_t> Indices(int32_t platform) const;

    RenderableObject drawn;
    std::unique_ptr<STATIC_LIGHTING_INFO[]> records[2];
    int32_t counts[2] = {0, 0};
    std::unique_ptr<VERTEX_LIGHTING_DATA> vertex;
};

// An 8 x 8 DXT1 DDS file whose texels count up from `seed`.
std::vector<uint8_t> Dxt1Lightmap(uint8_t seed);

// The fuzz target's meshes: ids 1 (two blocks), 2 (one block) and 3 (a placement, id 4, holding
// meshes named "left" and "right" of one block each). The caller owns them.
std::vector<std::unique_ptr<BaseObject>> AddLightingFuzzMeshes();
std::vector<NamedFile> StaticLightingFuzzSeeds();

}  // namespace tvk::test
