// GlowPasses.cpp: the additive colour passes: X-ray materials (objects seen through walls, where
// the deferred stencil mark allows) and the glow modules of Phong materials. An animal's colour
// fades in over its first moments and out with its death timer.
#include <algorithm>
#include <cmath>

#include "materials/Material.h"
#include "materials/ModuleGlowFur.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderXRAY.h"
#include "objects/ActorSeam.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ScenePassBits.h"
#include "render/scene/ScenePassTrace.h"
#include "render/scene/SpecialPassLoop.h"
#include "render/scene/SpecialPassKeys.h"
#include "scene/Camera.h"
#include "scene/Fog.h"

namespace {

using namespace tvk::pass;

constexpr uint32_t kCmpEqual = 3;
// The vertex register 22 of the additive passes: no ambient map.
constexpr float kGlowVertexScale = 1.0f / 16384.0f;

// What an X-ray material and a glow module share.
struct GlowLook {
    TEXTURE_STRUCT* map;
    COLOR color;
    // A radius of zero means the look has no radial fade. It picks the shader keys without one and
    // keeps the reflection register from being written.
    float centre, radius;
    bool depthTest, stencilTest, onlyHunterSense;
};

// The initialisers follow the field order of GlowLook by position. The three flags at the end are
// of one type, so swapping two of them would still compile and quietly change which test is
// applied.
GlowLook LookOf(const ShaderXRAY& x)
{
    return {x.GetXRAYDiffuseMap(), x.GetCurrentXRAYColor(), x.GetCenter(), x.GetRadius(),
            x.GetDepthTest(),      x.GetStencilTest(),      x.GetOnlyHunterSenseVisible()};
}

GlowLook LookOf(const ModuleGlow& g)
{
    return {g.GetGlowDiffuseMap(), g.GetCurrentGlowColor(), g.GetCenter(), g.GetRadius(),
            g.GetDepthTest(),      g.GetStencilTest(),      g.GetOnlyHunterSenseVisible()};
}

}  // namespace

namespace tvk {

// Gives the factor by which SetGlowLook scales a record's colour. A record without an object or
// owner, or one whose owner is not an animal, gets the full ramp, so ordinary scenery glows at
// constant strength.
float GlowRamp(const GEOMETRY_RECORD& record)
{
    GeometricObject* owner = record.object ? record.object->GetOwner() : nullptr;
    if (!owner || owner->GetType() != OT_ANIMAL) return tvk::kFullRamp;
    // Until actors land their state comes through the seam; without one an animal is grown.
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    if (!actors) return tvk::kFullRamp;
    const bool dead = actors->IsDead(owner);
    const float age = actors->GetAnimalAge(owner);
    // A negative age is replaced by the full ramp, so such an animal does not fade in: an age of
    // -1 is passed on as kFullRamp, while an age of 0 is passed on as 0.
    return tvk::IntensityRamp(true, dead, actors->GetDeathTimer(owner), age < 0.0f ? tvk::kFullRamp : age);
}

}  // namespace tvk

namespace {

void SetSimpleShaders(Renderer& r, const tvk::SimpleKeys& keys)
{
    r.SetSimpleVertexShader(keys.vertex, 0);
    r.SetSimplePixelShader(keys.pixel);
}

// Sets the state shared by both additive passes. Blending is left to the caller, because the two
// passes treat alpha differently, and the depth and stencil tests set here are replaced for each
// record by SetGlowLook.
void BeginAdditiveColorPass(Renderer& r)
{
    r.SetStencilTest(0, kCmpAlways, 0, 255);
    r.SetStencilState(1, kStencilKeep, kStencilKeep, kStencilKeep);
    r.SetAlphaTest(0, 0, 0);
    r.SetCullFace(0, tvk::gfx::Cull::None);
    r.SetDepthTest(1, kCmpLessEqual);
    // Glows are added over the scene without writing depth, so they do not hide one another or
    // anything drawn later.
    r.SetDepthWrite(0);
    r.SetTextureAddressWrap(TVK_S_DIFFUSE);
    r.SetTextureFilterTrilinear(TVK_S_DIFFUSE);
    r.SetVSCWorldEyePosition();
    r.SetVSCXYTransform();
    r.SetVSCFogParams();
    r.SetVSCViewProjMatrix();
    r.VSC(TVK_VC_VERTEX_LIGHTING) = VECTOR4(kGlowVertexScale, kGlowVertexScale, 0, 0);
    r.UploadVSC(TVK_VC_VERTEX_LIGHTING, 1);
    r.SetPSCXYTransform();
    // The fog colour is made black because these draws are added to the image: a coloured fog
    // would be added once more for every layer, brightening the fogged scene.
    if (Fog* fog = r.GetFog()) {
        if (HasFogMap(fog)) r.SetTexture(TVK_S_FOG_MAP, fog->GetFogMap());
        r.PSC(TVK_PC_FOG_COLOR) = VECTOR4(0, 0, 0, 0);
        r.UploadPSC(TVK_PC_FOG_COLOR, 1);
    }
    r.SetPSCHDRColor();
}

// Both branches of each test set the state in full, since the record before may have left the
// opposite setting. The caller passes the inverse radius because the glow pass narrows it with
// distance and the X-ray pass does not.
void SetGlowLook(Renderer& r, const GEOMETRY_RECORD& record, const GlowLook& look, float inverseRadius)
{
    if (look.depthTest) r.SetDepthTest(1, kCmpLessEqual);
    else r.SetDepthTest(0, kCmpLessEqual);
    // With the stencil test only the pixels the deferred pass marked are drawn.
    if (look.stencilTest) r.SetStencilTest(1, kCmpEqual, 1, 255);
    else r.SetStencilTest(0, kCmpAlways, 0, 255);
    r.SetTexture(TVK_S_DIFFUSE, look.map);
    const float strength = tvk::GlowRamp(record);
    const float hunter = look.onlyHunterSense ? r.GetHunterSenseGlowWeight() : 1.0f;
    // The ramp and the hunter-sense weight multiply the colour, since with additive blending a
    // dimmer colour is a fainter glow. A ramp of 0.5, a red of 0.8 and a weight of 0.5 give 0.2; a
    // weight of 0 adds nothing.
    r.PSC(TVK_PC_MIRROR) = VECTOR4(strength * look.color.r * hunter, strength * look.color.g * hunter,
                                 strength * look.color.b * hunter, 1.0f);
    // Without a radius the register keeps the values of an earlier record and is still uploaded.
    // The callers choose their keys by the same radius test, so the two conditions must stay
    // alike.
    if (look.radius != 0.0f) r.PSC(TVK_PC_REFLECTION) = VECTOR4(look.centre, inverseRadius, 1.0f, 1.0f);
    r.UploadPSC(TVK_PC_MIRROR, 2);
}

// Puts back the diffuse filter and the stencil test. Blending, culling, depth write and the last
// record's depth test stay as the pass left them, so the next pass has to set its own.
void EndAdditiveColorPass(Renderer& r)
{
    r.SetTextureFilterNone(TVK_S_DIFFUSE);
    r.SetStencilTest(0, kCmpAlways, 0, 255);
}

}  // namespace

void Renderer::RenderXRAY(const RecordPointerList* list, uint32_t)
{
    // The trace comes before the early return, so a pass with an empty list is still recorded.
    tvk::TraceScenePass(*this, tvk::ScenePass::XRay);
    if (!list || list->GetCount() == 0 || !m_device) return;
    BeginAdditiveColorPass(*this);
    SetAlphaBlend(1, tvk::gfx::Blend::One, tvk::gfx::Blend::One);

    // Runs per record ahead of its draw. A material of another shader type, or one without a
    // shader, is refused before its cast to ShaderXRAY and before any state is touched.
    const auto setUp = [this](GEOMETRY_RECORD& record) {
        Material& material = *record.material;
        if (material.GetShaderType() != tvk::ST_XRAY || !material.GetShader()) return false;
        const GlowLook look = LookOf(*static_cast<const ShaderXRAY*>(material.GetShader()));
        // The zero check avoids a division by zero; a radius of 2 gives 0.5.
        SetGlowLook(*this, record, look, look.radius != 0.0f ? 1.0f / look.radius : 0.0f);
        tvk::SimpleKeys keys;
        if (tvk::XrayKeys(look.radius != 0.0f, record.drawType, keys)) SetSimpleShaders(*this, keys);
        return true;
    };
    tvk::WalkSpecialList(*this, list, setUp, [this](GEOMETRY_RECORD&) { RenderLoopDrawTriangles(0); });
    EndAdditiveColorPass(*this);
}

void Renderer::RenderGlow(const RecordPointerList* list, uint32_t)
{
    tvk::TraceScenePass(*this, tvk::ScenePass::Glow);
    if (!list || list->GetCount() == 0 || !m_device) return;
    BeginAdditiveColorPass(*this);
    // Colour added, alpha replaced.
    SetAlphaBlendExt(1, tvk::gfx::Blend::One, tvk::gfx::Blend::One, tvk::gfx::Blend::One, tvk::gfx::Blend::Zero);
    const float fov = m_camera ? m_camera->GetFov() : 1.0f;

    // Accepts Phong materials that carry a glow module; others are refused before any state
    // changes. The field of view is captured once, as it is the same for the whole list.
    const auto setUp = [this, fov](GEOMETRY_RECORD& record) {
        Material& material = *record.material;
        const ModuleGlow* glow = material.GetModuleGlow();
        if (material.GetShaderType() != tvk::ST_PHONG || !glow) return false;
        const GlowLook look = LookOf(*glow);
        // Far glows keep their size on screen: the fade narrows less with distance.
        const float spread = std::sqrt(std::sqrt(record.distance) * fov);
        // The spread grows with the fourth root of the distance. With a field of view of 1,
        // distance 256 gives a spread of 4 and no narrowing, while 4096 gives 8 and a factor of
        // 0.5, so a glow of radius 2 fades as if its radius were 4. Nearer glows are capped at 1,
        // and a zero spread also yields 1.
        const float narrowing = std::min(1.0f, spread > 0.0f ? 4.0f / spread : 1.0f);
        SetGlowLook(*this, record, look, look.radius != 0.0f ? narrowing / look.radius : 0.0f);
        tvk::SimpleKeys keys;
        if (tvk::GlowKeys(glow->GetOutline(), look.radius != 0.0f, record.drawType, keys)) SetSimpleShaders(*this, keys);
        return true;
    };
    tvk::WalkSpecialList(*this, list, setUp, [this](GEOMETRY_RECORD&) { RenderLoopDrawTriangles(0); });
    EndAdditiveColorPass(*this);
}
