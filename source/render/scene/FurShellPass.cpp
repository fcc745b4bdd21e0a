// FurShellPass.cpp: the ambient pass's fur shells.
#include "render/scene/FurShellPass.h"

#include "materials/Material.h"
#include "materials/ModuleGlowFur.h"
#include "render/Renderer.h"
#include "render/ShaderKeys.h"
#include "render/ShaderRegisters.h"
#include "render/scene/DyingAnimals.h"
#include "render/scene/RenderLists.h"

namespace {

// A light map holds its light over this range: the shells take it back.
constexpr float kLightMapRange = float(TVK_LIGHT_MAP_RANGE);
// The draw type's layout bits: the shell loop draws through the non-fur dispatch.
constexpr uint32_t kDrawTypeLayout = 7;

}  // namespace

namespace tvk {

FurShellShaders ChooseFurShellShaders(int32_t drawType, bool fogMap, bool dissolving)
{
    // Draw types 8 to 11 become layouts 0 to 3 under the mask: a skinned record of type 10 gives
    // 10 & 7 = 2.
    return {(fogMap ? TVK_SIMPLE_VK_FOG_MAP : 0) | (dissolving ? kFurShellDissolveVertexKey : kFurShellVertexKey),
            uint32_t(drawType) & kDrawTypeLayout,
            (fogMap ? TVK_SIMPLE_PK_FOG_MAP : 0) | (dissolving ? kFurShellDissolvePixelKey : kFurShellPixelKey)};
}

namespace {

void SetFurShellShaders(Renderer& r, const FurShellShaders& shaders)
{
    r.SetSimpleVertexShader(shaders.vertex, shaders.extra);
    r.SetSimplePixelShader(shaders.pixel);
}

}  // namespace

bool SetAmbientFurShell(Renderer& r, const GEOMETRY_RECORD& record, bool fogMap)
{
    const ModuleFur* fur = record.material ? record.material->GetModuleFur() : nullptr;
    const int32_t slot = r.GetLightMapSlot(record.object);
    // Both tests come before the first state change, so a refused record leaves the renderer as it
    // was.
    if (!fur || slot < 0) return false;
    r.SetDepthWrite(0);
    r.SetTexture(TVK_S_LIGHT_MAP, r.GetLightMapTexture(uint32_t(slot)));
    r.SetTexture(TVK_S_DIFFUSE, fur->GetFurDiffuseMap());
    r.PSC(TVK_PC_DIFFUSE) = VECTOR4(kLightMapRange, kLightMapRange, kLightMapRange, fur->GetFurAlphaBlendValue());
    // The two-register upload below starts at the diffuse register and carries this one too. Zero
    // here keeps ambient light off the shells, which take their light from the map.
    r.PSC(TVK_PC_AMBIENT) = VECTOR4(0, 0, 0, 0);
    r.UploadPSC(TVK_PC_DIFFUSE, 2);
    r.RenderLoopTransparencyLayer();
    r.RenderLoopDoubleSided();
    r.RenderLoopTextureAddress();
    r.RenderLoopStencilMaskFalse();
    SetFurShellShaders(r, ChooseFurShellShaders(record.drawType, fogMap));
    return true;
}

// Call this after SetAmbientFurShell has returned true for the same record: the dissolve path
// reads record.material without a null check and relies on the textures and registers bound there.
void DrawAmbientFurShell(Renderer& r, const GEOMETRY_RECORD& record, bool fogMap)
{
    const float timer = RecordDeathTimer(record);
    if (!Dissolving(timer)) {
        r.RenderLoopDrawTrianglesFur(0);
        return;
    }
    r.SetTexture(TVK_S_DISSOLVE, r.GetSystemTexture(kDissolveNoiseTexture));
    // Only z of the material register is written. The upload sends the whole register, so x, y and
    // w go out with whatever values they already held.
    r.VSC(TVK_VC_MATERIAL).z = DissolveThreshold(timer, record.material->GetCurrentAlphaTestValue());
    r.UploadVSC(TVK_VC_MATERIAL, 1);
    SetFurShellShaders(r, ChooseFurShellShaders(record.drawType, fogMap, true));
    r.RenderLoopDrawTrianglesFur(0);
    SetFurShellShaders(r, ChooseFurShellShaders(record.drawType, fogMap));
}

}  // namespace tvk
