// RenderLoops.cpp: the walk of a render list by a pass: the cursor, change detection on material
// and draw type, the per-material state setters (each touching the device only on a change), the
// draw dispatch by draw type and the fur shells.
#include "render/scene/RenderLoops.h"

#include <algorithm>
#include <cmath>

#include "anim/RenderBlock.h"
#include "materials/Material.h"
#include "materials/ModuleGlowFur.h"
#include "materials/ModuleTransforms.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/GrassRecords.h"
#include "render/scene/RenderLists.h"
#include "render/ShaderRegisters.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "world/World.h"

namespace {

// The 16-bit texture coordinates are 1/2048 units.
constexpr float kTextureCoordinateScale = 1.0f / 2048.0f;
// A decal block's are 1/4096 units: the decal builder puts the decal's edges at 0 and 4096, so its
// texture spans the decal once.
constexpr float kDecalCoordinateFactor = 0.5f;
// The vertex transform without a module: a slow sway of this phase speed and strength.
constexpr float kDefaultSwaySpeed = 2.0f, kDefaultSwayStrength = 0.02f;
// Fur: shells are counted for a 60-degree view; nearer than this scaled distance all layers show.
constexpr float kFurReferenceFov = 1.0471975803375244f;
constexpr float kFurFullDistance = 2.5f;
// Keeps the spacing finite for far or thinly layered fur. At 1.5 the step is 2/3 and the single
// shell sits at 1/6 of the fur length.
constexpr float kFurMinShells = 1.5f;
// Fractions above three quarters of the fur length are not emitted.
constexpr float kFurLastFraction = 0.75f;
// Applied to the fur module's length: a length of 20 at fraction 0.1875 gives an offset of 0.0375.
constexpr float kFurLengthScale = 0.01f;
constexpr uint32_t kFogMapSampler = 15;
// Serves twice: as the stencil read mask sent to the device, and in the loop state as the mark for
// "stencil off", which cannot clash with a material's 0 or 1.
constexpr uint32_t kStencilAllBits = 0xFF;
// Sampler stages whose addressing follows the block's clamp flag.
constexpr uint32_t kClampStages[] = {1, 3, 7};

// The world clock's total time, which the module constants animate by.
float ModuleTime()
{
    const World* world = World::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

// Mesh files give no block the clamp flag yet: only decal blocks clamp, unless their decal asked
// for wrapping.
bool BlockClampsTextures(const RENDER_BLOCK* block) { return block && block->decalFlags[0] != 0; }

// A block of its object's decal geometry set.
bool IsDecalRecord(const GEOMETRY_RECORD& record)
{
    // The test for a null set comes first, so a record without a set can never match an object
    // that has no decal set.
    return record.set && record.object && record.set == record.object->GetDecalGeometrySet();
}

}  // namespace

namespace tvk {

// Fills `out` with ascending positions along the fur, 0 at the skin and 1 at the tips, and returns
// how many. The layer count shrinks in proportion to distance and field of view. With 8 layers, a
// squared distance of 25 and a 60-degree view, d is 5 and n is 4, so the step is 0.25. The
// positions are 0.1875, 0.4375 and 0.6875; 0.9375 is past the last fraction, which leaves three
// shells.
int32_t FurShellFractions(float distance, float fov, int32_t layers, float* out, int32_t capacity)
{
    // `distance` is squared, hence the root; a negative value counts as 0. A wider view makes
    // things look smaller, so it acts like more distance.
    const float d = std::sqrt(std::max(distance, 0.0f)) * fov / kFurReferenceFov;
    const float n = std::max(float(layers) * kFurFullDistance / std::max(d, kFurFullDistance), kFurMinShells);
    const float step = 1.0f / n;
    const float count = std::floor(n + 0.5f);
    const int32_t limit = std::min(capacity, kMaxFurShells);
    int32_t shells = 0;
    // The start lies between 0 and 0.5 for any n from 1.5 up, so at least one shell comes out
    // whenever the limit allows one.
    for (float f = 1.0f - (count - 0.75f) * step; f <= kFurLastFraction && shells < limit; f += step) out[shells++] = f;
    return shells;
}

}  // namespace tvk

// ---- Loop control -------------------------------------------------------------------------------

void Renderer::RenderLoopBegin(const RecordPointerList* list)
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    // After the reset the first record sends its draw type, blend mode, alpha reference and module
    // constants, because their start values match no real one. Culling, clamping, stencil and
    // transparency layer start at 0 instead: a first record that also has 0 sends nothing, so the
    // device must already be in that state when the loop begins.
    loop = tvk::RenderLoopState();
    RenderLoopBeginFast(list);
}

// Starts another list without forgetting what was last sent, so the setters still skip unchanged
// state. That holds only if nothing else changed those device states in between.
void Renderer::RenderLoopBeginFast(const RecordPointerList* list)
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    loop.cursor = list ? list->GetData() : nullptr;
    // The count includes the terminating null, so a walk normally stops at the null; the end
    // pointer also bounds a list that has none.
    loop.end = loop.cursor ? loop.cursor + list->GetCount() : nullptr;
    loop.record = nullptr;
}

// Takes the next record and leaves the cursor one past it. At the end it returns 0 and keeps the
// last record as the current one.
int32_t Renderer::RenderLoopTestFast()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.cursor || loop.cursor == loop.end || !*loop.cursor) return 0;
    loop.record = *loop.cursor++;
    return 1;
}

// The step for passes that also need the record's object, set and block installed as the
// renderer's current ones.
int32_t Renderer::RenderLoopTest()
{
    if (!RenderLoopTestFast()) return 0;
    GEOMETRY_RECORD* record = GetSceneLists().loop.record;
    SetCurrentRenderBlock(record->object, record->set, record->blockIndex, record->block);
    return 1;
}

// Reads the member directly rather than through GetSceneLists, which would create the lists. Null
// before the first step of a loop.
GEOMETRY_RECORD* Renderer::GetCurrentRecord() const { return m_sceneLists ? m_sceneLists->loop.record : nullptr; }

// Returns 1 once per run of records sharing a material, so the caller sets up shaders and textures
// only then. Orders that keep a material's records adjacent give the fewest changes.
int32_t Renderer::RenderLoopMaterial()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || loop.record->material == loop.material) return 0;
    loop.material = loop.record->material;
    return 1;
}

// Passes over the rest of the current material's run. With materials A A A B and the first A
// current, the cursor moves on to B, which the next loop test takes.
void Renderer::RenderLoopMaterialSkip()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || !loop.cursor) return;
    while (loop.cursor != loop.end && *loop.cursor && (*loop.cursor)->material == loop.record->material) ++loop.cursor;
}

// Must run before a record is drawn: the draw routines dispatch on the draw type stored here, not
// on the record's own.
int32_t Renderer::RenderLoopVSTransform()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || loop.record->drawType == loop.drawType) return 0;
    loop.drawType = loop.record->drawType;
    if (m_device) m_device->SetVertexDeclaration(GetVertexDeclaration(uint32_t(loop.drawType)));
    // The draw routines bind their streams again for the new layout.
    m_bound.vertexSlot = m_bound.vertexOffset = -1;
    return 1;
}

// ---- Per-record state ---------------------------------------------------------------------------

void Renderer::RenderLoopTextureAddress()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || !m_device) return;
    const uint8_t clamp = BlockClampsTextures(loop.record->block) ? 1 : 0;
    if (clamp == loop.clamp) return;
    loop.clamp = clamp;
    for (uint32_t stage : kClampStages) clamp ? SetTextureAddressClamp(stage) : SetTextureAddressWrap(stage);
}

void Renderer::RenderLoopDoubleSided()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || !m_device) return;
    const uint8_t doubleSided = loop.record->material->GetDoubleSided() ? 1 : 0;
    if (doubleSided == loop.doubleSided) return;
    loop.doubleSided = doubleSided;
    // A reflection reverses triangle winding and two cancel out, so the culled side changes only
    // when the two mirror flags differ. It is sent only when the double-sided flag changes, so the
    // mirror flags have to stay the same throughout a loop.
    SetCullFace(doubleSided ? 0 : 1, m_renderMirror == m_cameraMirror ? tvk::gfx::Cull::CCW : tvk::gfx::Cull::CW);
}

// Same cached flag as RenderLoopDoubleSided, but the culled winding ignores the mirror flags.
void Renderer::RenderLoopDoubleSidedShadow()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || !m_device) return;
    const uint8_t doubleSided = loop.record->material->GetDoubleSided() ? 1 : 0;
    if (doubleSided == loop.doubleSided) return;
    loop.doubleSided = doubleSided;
    SetCullFace(doubleSided ? 0 : 1, tvk::gfx::Cull::CCW);
}

void Renderer::RenderLoopStencilMask()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || !m_device) return;
    const uint8_t mask = loop.record->material->GetStencilMask() ? 1 : 0;
    // Stencil therefore stays untouched until the first material with a mask. From then on it
    // remains enabled, and materials without one send reference 0.
    if (mask == loop.stencilMask) return;
    loop.stencilMask = mask;
    m_device->SetRenderState(tvk::gfx::RS::StencilEnable, 1);
    m_device->SetRenderState(tvk::gfx::RS::StencilFunc, tvk::gfx::Cmp::Always);
    m_device->SetRenderState(tvk::gfx::RS::StencilRef, mask);
    m_device->SetRenderState(tvk::gfx::RS::StencilMask, kStencilAllBits);
}

// Turns stencil off and stores a mark that equals neither 0 nor 1, so the next
// RenderLoopStencilMask call always enables it again.
void Renderer::RenderLoopStencilMaskFalse()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!m_device || loop.stencilMask == kStencilAllBits) return;
    loop.stencilMask = kStencilAllBits;
    m_device->SetRenderState(tvk::gfx::RS::StencilEnable, 0);
}

namespace {

// The blend mode and alpha reference of a record: its material's, or its fur module's for shells.
struct BlendChoice {
    int32_t mode;
    int32_t alphaReference;
};

BlendChoice BlendOf(const Material& material, bool fur)
{
    const ModuleFur* module = fur ? material.GetModuleFur() : nullptr;
    // A shell record whose material has no fur module falls back to the material's own values.
    if (module) return {module->GetFurTransparencyMode(), module->GetFurAlphaTestValue()};
    return {material.GetTransparencyMode(), material.GetAlphaTestValue()};
}

// The alpha test of a reference, on a change: 0 is off, else pass at or above it.
void ApplyAlphaReference(Renderer& renderer, tvk::RenderLoopState& loop, int32_t reference)
{
    if (reference == loop.alphaReference) return;
    loop.alphaReference = reference;
    renderer.SetAlphaTest(reference ? 1 : 0, tvk::gfx::Cmp::GreaterEqual, uint32_t(reference));
}

}  // namespace

void Renderer::RenderLoopTransparency(bool fur)
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || !m_device) return;
    const BlendChoice blend = BlendOf(*loop.record->material, fur);
    if (blend.mode != loop.transparencyMode) {
        loop.transparencyMode = blend.mode;
        switch (blend.mode) {
        // Mode 1 mixes by source alpha.
        case 1:
            SetAlphaBlend(1, tvk::gfx::Blend::SrcAlpha, tvk::gfx::Blend::InvSrcAlpha);
            break;
        // Mode 2 is a screen blend, source x (1 - target) + target: 0.5 over 0.5 gives 0.75, and
        // the sum never passes 1 for inputs within 0..1.
        case 2:
            SetAlphaBlend(1, tvk::gfx::Blend::InvDestColor, tvk::gfx::Blend::One);
            break;
        // Mode 3 multiplies: 0.5 over 0.5 gives 0.25.
        case 3:
            SetAlphaBlend(1, tvk::gfx::Blend::DestColor, tvk::gfx::Blend::Zero);
            break;
        default:
            SetAlphaBlend(0, 0, 0);
            break;
        }
        SetPSCFogColor(blend.mode);
    }
    ApplyAlphaReference(*this, loop, blend.alphaReference);
}

// Every mode keeps the target and adds to it; only the source factor varies. In mode 3, 0.5 over
// 0.4 gives 0.5 x 0.4 + 0.4 = 0.6. The cached mode is shared with RenderLoopTransparency, so
// switching between the two needs a RenderLoopBegin, or an equal mode number would leave the
// other's blend factors in place.
void Renderer::RenderLoopTransparencyAdditive(bool fur)
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record || !m_device) return;
    const BlendChoice blend = BlendOf(*loop.record->material, fur);
    if (blend.mode != loop.transparencyMode) {
        loop.transparencyMode = blend.mode;
        uint32_t source = tvk::gfx::Blend::One;
        if (blend.mode == 1) source = tvk::gfx::Blend::SrcAlpha;
        else if (blend.mode == 2) source = tvk::gfx::Blend::InvDestColor;
        else if (blend.mode == 3) source = tvk::gfx::Blend::DestColor;
        SetAlphaBlend(1, source, tvk::gfx::Blend::One);
        if (m_fog) {
            // Added light takes no fog colour.
            if (m_fog->GetUseFogMap() && m_fog->GetFogMap()) SetTexture(kFogMapSampler, m_fog->GetFogMap());
            // Black stays in the constant after the loop; a later pass that wants fog has to send
            // its colour again.
            m_pixelConstants[TVK_PC_FOG_COLOR] = VECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
            UploadPSC(TVK_PC_FOG_COLOR, 1);
        }
    }
    ApplyAlphaReference(*this, loop, blend.alphaReference);
}

void Renderer::RenderLoopTransparencyLayer()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record) return;
    const float layer = loop.record->material->GetCurrentTransparencyLayer();
    if (layer == loop.transparencyLayer) return;
    loop.transparencyLayer = layer;
    SetVSCViewProjMatrixTransparencyLayer(layer);
}

void Renderer::RenderLoopUVTransform()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record) return;
    const ModuleUVTransform* module = loop.record->material->GetModuleUVTransform();
    const int8_t decal = IsDecalRecord(*loop.record) ? 1 : 0;
    // Both parts are compared, since a decal and an ordinary block can share a module, or both
    // have none, and still need different scales.
    if (module == loop.uvModule && decal == loop.uvDecal) return;
    loop.uvModule = module;
    loop.uvDecal = decal;
    VECTOR4& u = m_vertexConstants[TVK_VC_UV_TRANSFORM];
    VECTOR4& v = m_vertexConstants[TVK_VC_UV_TRANSFORM + 1];
    if (module) {
        module->GetUVTransform(ModuleTime(), u, v);
    } else {
        // Without a module a stored coordinate of 2048 becomes 1.0.
        u = VECTOR4(kTextureCoordinateScale, 0.0f, 0.0f, 0.0f);
        v = VECTOR4(0.0f, kTextureCoordinateScale, 0.0f, 0.0f);
    }
    if (decal) {
        // Only x and y, the factors of the coordinate, are halved, on a module's rows as well; z
        // and w stay as they were. A decal edge at 4096 thus gives 4096 / 2048 x 0.5 = 1.
        for (VECTOR4* row : {&u, &v}) {
            row->x *= kDecalCoordinateFactor;
            row->y *= kDecalCoordinateFactor;
        }
    }
    UploadVSC(TVK_VC_UV_TRANSFORM, 2);
}

void Renderer::RenderLoopVertexTransform()
{
    tvk::RenderLoopState& loop = GetSceneLists().loop;
    if (!loop.record) return;
    const ModuleVertexTransform* module = loop.record->material->GetModuleVertexTransform();
    // The time is read only when the module changes, so neighbouring records with one module share
    // the same phase.
    if (module == loop.vertexModule) return;
    loop.vertexModule = module;
    VECTOR4& transform = m_vertexConstants[TVK_VC_VERTEX_TRANSFORM];
    // The default carries the phase in z and the strength in w: at time 3 it is (0, 0, 6, 0.02).
    if (module) module->GetVertexTransform(ModuleTime(), transform);
    else transform = VECTOR4(0.0f, 0.0f, kDefaultSwaySpeed * ModuleTime(), kDefaultSwayStrength);
    UploadVSC(TVK_VC_VERTEX_TRANSFORM, 1);
}

// ---- Draw ---------------------------------------------------------------------------------------

namespace {

struct Dispatch {
    bool bones, morph, fur;
};

// Fur types are the first four types plus 8 and dispatch like them with `fur` added. Leaves,
// billboard grass and vertex-transform blocks take the default: world matrix and plain primitives.
Dispatch DispatchOf(int32_t drawType)
{
    switch (drawType) {
    case DT_RIGID_MORPH: return {false, true, false};
    case DT_SKINNED: return {true, false, false};
    case DT_SKINNED_MORPH: return {true, true, false};
    case DT_FUR: return {false, false, true};
    case DT_FUR_MORPH: return {false, true, true};
    case DT_FUR_SKINNED: return {true, false, true};
    case DT_FUR_SKINNED_MORPH: return {true, true, true};
    default: return {false, false, false};
    }
}

}  // namespace

void Renderer::RenderLoopDrawTriangles(uint32_t pass)
{
    const Dispatch d = DispatchOf(GetSceneLists().loop.drawType);
    // Skinned types get the bone matrices in place of the world matrix, so exactly one of the two
    // is sent for each draw.
    d.bones ? SetVSCBoneMatrices() : SetVSCWorldMatrix();
    if (d.fur) d.morph ? DrawPrimitiveTrianglesFurMorph(pass) : DrawPrimitiveTrianglesFur(pass);
    else d.morph ? DrawPrimitiveTrianglesMorph(pass) : DrawPrimitiveTriangles(pass);
    tvk::RestoreGrassBlock(GetCurrentRecord());
}

void Renderer::RenderLoopDrawEdges(uint32_t pass)
{
    const Dispatch d = DispatchOf(GetSceneLists().loop.drawType);
    d.bones ? SetVSCBoneMatrices() : SetVSCWorldMatrix();
    if (d.fur) d.morph ? DrawPrimitiveEdgesFurMorph(pass) : DrawPrimitiveEdgesFur(pass);
    else d.morph ? DrawPrimitiveEdgesMorph(pass) : DrawPrimitiveEdges(pass);
    tvk::RestoreGrassBlock(GetCurrentRecord());
}

namespace {

// Draws the current record's fur shells, each through `draw` after the shell's offset.
template <class Draw>
void DrawFurShells(Renderer& renderer, Camera* camera, Draw draw)
{
    const GEOMETRY_RECORD* record = renderer.GetCurrentRecord();
    const ModuleFur* fur = record ? record->material->GetModuleFur() : nullptr;
    // A record without a fur module draws nothing here, not even its base surface.
    if (!fur) return;
    float fractions[tvk::kMaxFurShells];
    const float fov = camera ? camera->GetFov() : Camera::DEFAULT_FOV;
    const int32_t shells = tvk::FurShellFractions(record->distance, fov, fur->GetFurLayers(), fractions, tvk::kMaxFurShells);
    for (int32_t s = 0; s < shells; ++s) {
        const float f = fractions[s];
        const float offset = fur->GetFurLength() * f * kFurLengthScale;
        // The shell's offset goes in x, y and z, its fraction along the fur in w. It has to be
        // uploaded before `draw`, as each shell is the same geometry drawn again with only this
        // constant changed.
        renderer.VSC(TVK_VC_COLOR2) = VECTOR4(offset, offset, offset, f);
        renderer.UploadVSC(TVK_VC_COLOR2, 1);
        draw();
    }
}

}  // namespace

// Runs the whole triangle draw once per shell, so three fractions mean three draws, each sending
// the matrices again. The fur draw type must already be current.
void Renderer::RenderLoopDrawTrianglesFur(uint32_t pass)
{
    DrawFurShells(*this, m_camera, [&] { RenderLoopDrawTriangles(pass); });
}

void Renderer::RenderLoopDrawEdgesFur(uint32_t pass)
{
    DrawFurShells(*this, m_camera, [&] { RenderLoopDrawEdges(pass); });
}
