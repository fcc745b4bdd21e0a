// DeferredVegetation.cpp: Trees and Grass records in the deferred pass.
#include "render/scene/DeferredVegetation.h"

#include "materials/Material.h"
#include "materials/ShaderTreesGrass.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/RenderLists.h"

namespace {

constexpr uint32_t kTreesPixelProgram = 14, kGrassPixelProgram = 15;

}  // namespace

namespace tvk {

// Returns the program pair for a draw type. A type without a case gives {}, whose select is false,
// and DeferVegetation then leaves the current programs bound.
VegetationPrograms DeferVegetationPrograms(bool grass, uint32_t drawType)
{
    // The grass switch returns in every case, so it never falls through to the tree programs:
    // DT_CARD_LEAVES with grass selects nothing, not 26.
    if (grass) {
        switch (drawType) {
        case DT_RIGID: return {true, 28, kGrassPixelProgram};
        case DT_SKINNED: return {true, 29, kGrassPixelProgram};
        case DT_RIGID_VERTEX_TRANSFORM: return {true, 30, kGrassPixelProgram};
        default: return {};
        }
    }
    switch (drawType) {
    case DT_RIGID: return {true, 24, kTreesPixelProgram};
    case DT_RIGID_VERTEX_TRANSFORM: return {true, 25, kTreesPixelProgram};
    case DT_CARD_LEAVES: return {true, 26, kTreesPixelProgram};
    case DT_MESH_LEAVES: return {true, 27, kTreesPixelProgram};
    default: return {};
    }
}

void DeferVegetation(Renderer& r, Material& material, uint32_t drawType)
{
    r.RegisterNormalMaterial(&material);
    const bool grass = material.GetShaderType() == ST_GRASS;
    ShaderBase* shader = material.GetShader();
    // The casts are unchecked and whatever is not ST_GRASS is taken for ShaderTrees, so callers
    // must pass only Trees or Grass materials.
    r.SetTexture(TVK_S_DIFFUSE, grass ? static_cast<ShaderGrass*>(shader)->GetDiffuseMap()
                                      : static_cast<ShaderTrees*>(shader)->GetDiffuseMap());
    // A reference into the renderer's constants: only z and w change here, and x and y keep their
    // values.
    VECTOR4& c16 = r.VSC(TVK_VC_MATERIAL);
    c16.z = material.GetCurrentAlphaTestValue();
    c16.w = material.GetOrderNumber();
    r.UploadVSC(TVK_VC_MATERIAL, 2);
    r.RenderLoopTransparencyLayer();
    r.RenderLoopDoubleSided();
    r.RenderLoopTextureAddress();
    r.RenderLoopStencilMask();
    const VegetationPrograms programs = DeferVegetationPrograms(grass, drawType);
    // By now the texture, constants and loop states are set; only the program change is skipped.
    if (!programs.select) return;
    r.SetSimpleVertexShader(programs.vertex, 0);
    r.SetSimplePixelShader(programs.pixel);
}

}  // namespace tvk
