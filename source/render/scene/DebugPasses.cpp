// DebugPasses.cpp: the four inspection passes over a render list: information (blocks coloured by
// lighting facts), wireframe (edges in the object colour), solid (flat object colour) and textured
// (diffuse texture and colour, unlit). They draw with Simple programs only and light nothing.
#include <algorithm>
#include <functional>

#include "materials/Material.h"
#include "materials/ModuleGlowFur.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderLayer.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderRefractionMirror.h"
#include "materials/ShaderTreesGrass.h"
#include "materials/ShaderXRAY.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/DebugViews.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneRecords.h"
#include "scene/BaseLight.h"

namespace {

// Marks a blended list. DrawDebugLists ORs it on for the transparent and particle-sorted lists,
// and here it switches on blending, stops depth writes and turns the textured view red.
constexpr uint32_t kDebugTransparent = 0x20;
constexpr uint32_t kDebugLessEqual = 4;
// Passed to the biased view-projection when kDebugZBias is set; without that flag it plays no
// part.
constexpr float kDebugZBiasAmount = 0.0005f;
// Vertex register 22: the ambient-map scale every mesh pass sets.
constexpr float kDebugAmbientScale = 1.0f / 16384.0f;

// Codes 1, 2 and 4 are red, green and blue; their sums mix to the other colours.
constexpr COLOR kLightCodePalette[tvk::kLightCodeColors] = {
    {0.3f, 0.3f, 0.3f, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
    {0, 0, 1, 1},          {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1},
};
// Counts of dynamic lights, from none (grey) through blue, cyan, green, yellow, red, magenta to
// white (seven or more).
constexpr COLOR kLightCountPalette[tvk::kLightCountColors] = {
    {0.3f, 0.3f, 0.3f, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
    {1, 0, 0, 1},          {1, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1},
};
// Counts are clamped to this index, so 7 lights and 12 lights both show white.
constexpr int32_t kMostCountedLights = 7;
// Indexed by block number modulo the palette size: 24 mixed colours first, then nine greys from
// 0.1 to 0.9. Adding or removing an entry means changing kBlockColors too, and recolours nearly
// every block.
constexpr COLOR kBlockPalette[tvk::kBlockColors] = {
    {0, 0, 0.5f, 1},    {0, 0, 1, 1},       {0, 0.5f, 0.5f, 1}, {0, 0.5f, 1, 1},    {0.5f, 0.5f, 1, 1},
    {0, 1, 1, 1},       {0.5f, 1, 1, 1},    {0, 1, 0.5f, 1},    {0, 0.5f, 0, 1},    {0, 1, 0, 1},
    {0.5f, 0.5f, 0, 1}, {0.5f, 1, 0, 1},    {0.5f, 1, 0.5f, 1}, {1, 1, 0, 1},       {1, 1, 0.5f, 1},
    {1, 0.5f, 0, 1},    {0.5f, 0, 0, 1},    {1, 0, 0, 1},       {0.5f, 0, 0.5f, 1}, {1, 0, 0.5f, 1},
    {1, 0.5f, 0.5f, 1}, {1, 0, 1, 1},       {1, 0.5f, 1, 1},    {0.5f, 0, 1, 1},    {0.1f, 0.1f, 0.1f, 1},
    {0.2f, 0.2f, 0.2f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0.5f, 0.5f, 0.5f, 1},
    {0.6f, 0.6f, 0.6f, 1}, {0.7f, 0.7f, 0.7f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.9f, 0.9f, 0.9f, 1},
};

// Adds the codes of both light lists and skips null entries. One light of code 1 and one of code 4
// give 5, which the palette shows as magenta. The codes are added, not ORed, so two lights of code
// 1 give 2, the same as one light of code 2. The sum has no limit here; InfoColor deals with
// values outside the palette.
int32_t LightCodeSum(RenderableObject& object)
{
    int32_t sum = 0;
    for (auto* list : {&object.GetDynamicLightList(), &object.GetStaticLightList()})
        for (BaseLight* light : *list)
            if (light) sum += light->GetDebugColor();
    return sum;
}

// Stable across runs: the block's set serial and index (its record key) and the owner's id.
uint32_t StableBlockNumber(const GEOMETRY_RECORD& record)
{
    // The record key is cut to 32 bits and the sum may wrap, which does no harm because the result
    // just picks a palette entry. A block without an owner adds 0. Two blocks can reach the same
    // number, so do not use it as an identity.
    const GeometricObject* owner = record.object->GetOwner();
    return uint32_t(tvk::RecordKey(record.set, record.blockIndex)) + (owner ? owner->GetID() : 0u);
}

}  // namespace

namespace tvk {

// The steps run in a fixed order and each overwrites `out`, so the last flag that applies wins:
// with kInfoLightCount and kInfoRed, an object with three lights first gets green from the palette
// and ends as dark red. When no flag applies `out` is left untouched, so a caller has to test the
// result before using the colour.
bool InfoColor(uint32_t flags, const InfoFacts& facts, COLOR& out)
{
    bool set = false;
    if (flags & kInfoLightCodes) {
        // Sums outside the palette (codes above 4, several lights of one code, or a negative code
        // from a level) show its last entry rather than whatever lies beside the palette.
        const int32_t index = facts.lightCodeSum >= 0 && facts.lightCodeSum < kLightCodeColors ? facts.lightCodeSum
                                                                                                  : kLightCodeColors - 1;
        out = kLightCodePalette[index];
        set = true;
    }
    if (flags & kInfoLightCount) {
        out = kLightCountPalette[std::clamp(facts.dynamicLights, 0, kMostCountedLights)];
        set = true;
    }
    if (flags & kInfoByBlock) {
        // Block number 40 takes entry 40 % 33 = 7; numbers that differ by a multiple of 33 share a
        // colour.
        out = kBlockPalette[facts.blockNumber % uint32_t(kBlockColors)];
        set = true;
    }
    if (flags & kInfoGreen) {
        out = COLOR(0.0f, 0.8f, 0.0f, 1.0f);
        set = true;
    }
    if (flags & kInfoRed) {
        out = COLOR(0.8f, 0.0f, 0.0f, 1.0f);
        set = true;
    }
    return set;
}

}  // namespace tvk

// Sets the state and vertex constants the inspection passes have in common. Each pass calls it
// once before its record loop and then adds or overrides what it needs, as the wireframe pass does
// with the depth state.
void Renderer::DebugPassPrologue(uint32_t flags)
{
    const bool transparent = (flags & kDebugTransparent) != 0;
    if (transparent) SetAlphaBlend(1, tvk::gfx::Blend::SrcAlpha, tvk::gfx::Blend::InvSrcAlpha);
    else SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    // The cull direction comes from the mirror cull mode, so that a mirrored view, where the
    // winding is reversed, still drops the back faces.
    SetCullFace((flags & tvk::kDebugNoCulling) ? 0 : 1, GetMirrorCullMode());
    SetDepthTest(1, kDebugLessEqual);
    // Blended surfaces are tested against depth but leave it unchanged, so one drawn first does
    // not hide another behind it that comes later in the list.
    SetDepthWrite(transparent ? 0 : 1);
    SetVSCViewMatrix();
    SetVSCViewProjMatrix();
    // The plain view-projection is set in either case; the biased one has to come after it to take
    // effect.
    if (flags & tvk::kDebugZBias) SetVSCViewProjMatrixZBias(kDebugZBiasAmount);
    VSC(TVK_VC_VERTEX_LIGHTING) = VECTOR4(kDebugAmbientScale, kDebugAmbientScale, 0, 0);
    UploadVSC(TVK_VC_VERTEX_LIGHTING, 1);
    SetVSCCornersTable();
    SetVSCAnglesTable();
}

// The colour stays in the register until the next call. RenderFlatRecords depends on this when a
// record yields no colour, and RenderTextured sets its tint once for the whole list.
void Renderer::SetDebugColor(const COLOR& color)
{
    VSC(TVK_VC_COLOR) = VECTOR4(color.r, color.g, color.b, color.a);
    UploadVSC(TVK_VC_COLOR, 1);
}

// ---------------------------------------------------------------------------------------------
// Information and solid: flat colours

void Renderer::RenderFlatRecords(const RecordPointerList* list, uint32_t flags,
                                 const std::function<bool(const GEOMETRY_RECORD&, COLOR&)>& colorOf, bool billboards)
{
    // An empty list returns before any state is set, and so draws no billboard grass either.
    if (!list || list->GetCount() == 0 || !m_device) return;
    DebugPassPrologue(flags);
    // Both bits of kDebugGrassFirst must be set. DrawDebugLists adds 0x4 for the opaque list
    // alone, so a host that passes 0x2 without 0x4 gets the grass once per frame, ahead of the
    // opaque surfaces.
    if (billboards && (flags & tvk::kDebugGrassFirst) == tvk::kDebugGrassFirst) RenderBillboardGrassDebug(false);
    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD& record = *GetCurrentRecord();
        COLOR color;
        // Stands outside the change test below: two objects can share a material and still need
        // different colours.
        if (colorOf(record, color)) SetDebugColor(color);
        // The single | is deliberate: both calls must run for every record, and || would skip the
        // material step whenever the transform had changed.
        if (RenderLoopVSTransform() | RenderLoopMaterial()) {
            RenderLoopTransparencyLayer();
            RenderLoopDoubleSided();
            // The view bases lie 8 apart, which leaves the low three bits for the draw type: type
            // 3 gives 0x78 | 3 = 0x7B.
            SetSimpleVertexShader(uint32_t(record.drawType) | tvk::kFlatVertexBase, 0);
            SetSimplePixelShader(0);
        }
        // Fur shells are left out of the flat views. The test comes after the set-up because the
        // next record may report no change and rely on the programs chosen for this one.
        if (!record.furShell) RenderLoopDrawTriangles(0);
    }
}

// Collects each record's lighting facts and lets InfoColor choose. The final false keeps billboard
// grass out of this view, whatever the flags say.
void Renderer::RenderInfo(const RecordPointerList* list, uint32_t flags)
{
    RenderFlatRecords(list, flags, [flags](const GEOMETRY_RECORD& record, COLOR& color) {
        const tvk::InfoFacts facts{LightCodeSum(*record.object), record.object->GetDynamicLightList().GetCount(),
                                   StableBlockNumber(record)};
        return tvk::InfoColor(flags, facts, color);
    }, false);
}

// Every record supplies its object's colour, so no record inherits the one before it; billboard
// grass may be drawn first.
void Renderer::RenderSolid(const RecordPointerList* list, uint32_t flags)
{
    RenderFlatRecords(list, flags, [](const GEOMETRY_RECORD& record, COLOR& color) {
        color = record.object->GetColor();
        return true;
    }, true);
}

// ---------------------------------------------------------------------------------------------
// Wireframe

void Renderer::RenderWireframe(const RecordPointerList* list, uint32_t flags)
{
    if (!list || list->GetCount() == 0 || !m_device) return;
    DebugPassPrologue(flags);
    const bool transparent = (flags & kDebugTransparent) != 0;
    const bool throughWalls = (flags & tvk::kDebugNoDepthTest) != 0;
    // A transparent list never writes depth; an opaque one seen through walls neither tests nor
    // writes it.
    SetDepthTest(throughWalls ? 0 : 1, kDebugLessEqual);
    // Replaces the prologue's depth state, so it must stay after that call.
    SetDepthWrite(!transparent && !throughWalls ? 1 : 0);
    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD& record = *GetCurrentRecord();
        SetDebugColor(record.object->GetColor());
        if (RenderLoopVSTransform() | RenderLoopMaterial()) {
            SetSimpleVertexShader(uint32_t(record.drawType) | tvk::kWireframeVertexBase, 0);
            SetSimplePixelShader(0);
        }
        if (!record.furShell) RenderLoopDrawEdges(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Textured

namespace {

// The textured view's choice for a material: what stage 3 (or the layer stages) shows, the colour
// of pixel register 1 and the programs. False for a material of no drawable kind.
struct TexturedChoice {
    TEXTURE_STRUCT* maps[4] = {};  // stages 3, and for layers 0, 4, 5
    COLOR color{1, 1, 1, 1};
    // Goes into w of the pixel register in place of the colour's own alpha.
    float alpha = 1.0f;
    uint32_t vertex = 0, pixel = 0;
    bool layer = false;
};

// Decides without touching the device; RenderTextured binds the result. Kinds that set no colour
// of their own keep the default white. On false, `out` may be partly filled and must not be used.
bool ChooseTextured(const GEOMETRY_RECORD& record, TexturedChoice& out)
{
    const Material& material = *record.material;
    const ShaderBase* shader = material.GetShader();
    if (!shader) return false;
    const uint32_t drawType = uint32_t(record.drawType);
    out.alpha = material.GetAlphaBlendValue();
    out.vertex = drawType | tvk::kTexturedVertexBase;
    out.pixel = tvk::kTexturedPixel;
    switch (material.GetShaderType()) {
    case tvk::ST_PHONG: {
        const auto& phong = *static_cast<const ShaderPhong*>(shader);
        // A shell record whose material has no fur module falls through to the ordinary Phong
        // diffuse map and colour.
        const ModuleFur* fur = record.furShell ? material.GetModuleFur() : nullptr;
        if (fur) {
            out.maps[0] = fur->GetFurDiffuseMap();
            out.alpha = fur->GetFurAlphaBlendValue();
            out.vertex = drawType | tvk::kTexturedFurVertexBase;
            out.pixel = tvk::kTexturedFurPixel;
            return true;
        }
        out.maps[0] = phong.GetDiffuseMap();
        out.color = phong.GetCurrentDiffuseColor();
        return true;
    }
    case tvk::ST_TREES: {
        const auto& trees = *static_cast<const ShaderTrees*>(shader);
        out.maps[0] = trees.GetDiffuseMap();
        out.color = trees.GetDiffuseColor();
        return true;
    }
    case tvk::ST_GRASS: {
        const auto& grass = *static_cast<const ShaderGrass*>(shader);
        out.maps[0] = grass.GetDiffuseMap();
        out.color = grass.GetDiffuseColor();
        return true;
    }
    // The map order matters to the caller: entry 1 goes to the layer stage, entries 0, 2 and 3 to
    // the three diffuse stages. The vertex key here takes no draw type.
    case tvk::ST_LAYER: {
        const auto& layer = *static_cast<const ShaderLayer*>(shader);
        out.maps[0] = layer.GetDiffuseMap(0);
        out.maps[1] = layer.GetLayerMap();
        out.maps[2] = layer.GetDiffuseMap(1);
        out.maps[3] = layer.GetDiffuseMap(2);
        out.color = layer.GetCurrentDiffuseColor();
        out.vertex = tvk::kTexturedLayerVertex;
        out.pixel = tvk::kTexturedLayerPixel;
        out.layer = true;
        return true;
    }
    // Refraction and mirror materials show their normal map as an ordinary picture, through the
    // same programs as a diffuse map.
    case tvk::ST_REFRACTION:
        out.maps[0] = static_cast<const ShaderRefraction*>(shader)->GetNormalMap();
        return true;
    case tvk::ST_MIRROR:
        out.maps[0] = static_cast<const ShaderMirror*>(shader)->GetNormalMap();
        return true;
    case tvk::ST_XRAY:
        out.maps[0] = static_cast<const ShaderXRAY*>(shader)->GetXRAYDiffuseMap();
        return true;
    default:
        return false;
    }
}

}  // namespace

void Renderer::RenderTextured(const RecordPointerList* list, uint32_t flags)
{
    if (!list || list->GetCount() == 0 || !m_device) return;
    DebugPassPrologue(flags);
    SetTextureAddressWrap(TVK_S_LAYER);
    SetTextureAddressWrap(TVK_S_DIFFUSE, TVK_S_DIFFUSE + 2);
    SetTextureFilterTrilinear(TVK_S_LAYER);
    SetTextureFilterAnisotropic(TVK_S_DIFFUSE, TVK_S_DIFFUSE + 2);
    if ((flags & tvk::kDebugGrassFirst) == tvk::kDebugGrassFirst) RenderBillboardGrassDebug(true);
    // Transparent geometry shows red.
    const bool transparent = (flags & kDebugTransparent) != 0;
    // The bright flag takes precedence over the red of transparent lists. This tint travels in the
    // vertex colour register, apart from the material colour in the pixel register.
    const COLOR tint = (flags & tvk::kTexturedBright) ? COLOR(2, 2, 2, 1) : transparent ? COLOR(1, 0, 0, 1) : COLOR(1, 1, 1, 1);
    SetDebugColor(tint);
    RenderLoopBegin(list);
    while (RenderLoopTest()) {
        GEOMETRY_RECORD& record = *GetCurrentRecord();
        if (RenderLoopVSTransform() | RenderLoopMaterial()) {
            TexturedChoice choice;
            // Programs and maps are chosen only when something changed, so a later record
            // reporting no change goes straight to its draw. A refused material must therefore be
            // reported to the loop before moving on.
            if (!ChooseTextured(record, choice)) {
                RenderLoopMaterialSkip();
                continue;
            }
            RenderLoopTransparency(record.furShell != 0);
            RenderLoopUVTransform();
            RenderLoopVertexTransform();
            SetTexture(TVK_S_DIFFUSE, choice.maps[0]);
            // Other materials leave these stages as they were, since their choice fills the first
            // map alone.
            if (choice.layer) {
                SetTexture(TVK_S_LAYER, choice.maps[1]);
                SetTexture(TVK_S_DIFFUSE + 1, choice.maps[2]);
                SetTexture(TVK_S_DIFFUSE + 2, choice.maps[3]);
            }
            PSC(TVK_PC_DIFFUSE) = VECTOR4(choice.color.r, choice.color.g, choice.color.b, choice.alpha);
            UploadPSC(TVK_PC_DIFFUSE, 1);
            RenderLoopTransparencyLayer();
            RenderLoopDoubleSided();
            SetSimpleVertexShader(choice.vertex, 0);
            SetSimplePixelShader(choice.pixel);
        }
        // Unlike the flat and wireframe passes, this one draws the fur shells, through their own
        // draw call.
        if (record.furShell) RenderLoopDrawTrianglesFur(0);
        else RenderLoopDrawTriangles(0);
    }
    // Undoes the filters set before the loop, on the same four stages; a stage added above needs
    // its reset here.
    SetTextureFilterNone(TVK_S_LAYER);
    SetTextureFilterNone(TVK_S_DIFFUSE, TVK_S_DIFFUSE + 2);
}
