// SceneFrame.cpp: the PC game's scene frame: the render lists of the visible objects, the lights'
// occlusion bookkeeping, the shadow maps, the depth pre-pass (normal set) or the deferred pass
// (high set), the lighting passes into normal target 0, the transparent lists, and the post
// chain that carries the picture to the back buffer.
//
// Particles are computed and sorted every frame and drawn between the records sorted with them;
// coronas close the transparent passes.
//
// First-person objects (the Z-bias lists: the player's hands and weapon) are drawn before the
// world's opaque objects and after every other transparent record, each time through their own
// near-field projection, whose depth range lies in front of the whole world's: a weapon held
// against a wall is drawn whole instead of sinking into it.
#include "render/scene/SceneFrame.h"

#include <limits>
#include <utility>

#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "scene/BaseLight.h"
#include "scene/Camera.h"
#include "scene/OcclusionRecords.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"

namespace {

constexpr uint32_t kTransparentList = 0x20;
constexpr uint32_t kTrailingNull = 0x4;
constexpr uint32_t kNoParticles = 0x100;
constexpr uint32_t kColorWriteRGB = 7, kColorWriteAll = 15;
// Normal-target kinds of the frame.
constexpr uint32_t kSceneTarget = 0, kDepthTarget = 1, kGeometryBuffer = 3, kGlowTargetA = 4, kGlowTargetB = 5;
// The environment is drawn behind everything else.
constexpr float kFarDepthFrom = 0.99f, kFarDepthTo = 1.0f, kSceneDepthFrom = 0.01f, kSceneDepthTo = 0.99f;

}  // namespace

namespace tvk {

float ReadVisibilityRecord(OcclusionRecords& record, uint32_t frame, uint32_t& ring,
                           const std::function<float(uint32_t)>& queryValue)
{
    const int32_t parity = int32_t(frame & 1);
    // The query of two frames ago, under the same parity, has had time to finish.
    const float visibility = record.GetOcclusionQueryFrame(parity) == frame - 2
                                 ? queryValue(record.GetOcclusionQueryIndex(parity))
                                 : 1.0f;
    record.SetRenderVisibility(visibility);
    record.SetOcclusionQueryFrame(parity, frame);
    record.SetOcclusionQueryIndex(parity, ring);
    ring = (ring + 1) % kQueryRing;
    return visibility;
}

void TraceScenePass(Renderer& renderer, ScenePass pass) { renderer.GetSceneLists().passTrace.push_back(pass); }

const std::vector<ScenePass>& ScenePassesOf(Renderer& renderer) { return renderer.GetSceneLists().passTrace; }

}  // namespace tvk

void Renderer::DrawWithOwnFov(const tvk::RenderList& list, const std::function<void()>& draw)
{
    if (list.Count() == 0 || m_makeCubemap || !m_camera) return;
    const float saved = m_camera->GetFov();
    // Different arguments select the near-field projection; the objects share one field of view.
    SetFOV(std::numeric_limits<float>::max(), list.values[0].object->GetFOV());
    draw();
    SetFOV(saved, saved);
}

void Renderer::ReadLightVisibility()
{
    tvk::SceneLists& scene = GetSceneLists();
    const auto query = [this](uint32_t slot) { return OcclusionQueryValue(slot, kKeepQueryReference); };
    for (BaseLight* light : scene.normal.frameLights) {
        if (light && (light->GetType() == OT_POINT_LIGHT || light->GetType() == OT_SPOT_LIGHT)) {
            tvk::ReadVisibilityRecord(*static_cast<ProjectedLight*>(light), m_frameCounter, scene.queryRing, query);
            continue;
        }
        // Every light of the list takes a query slot.
        scene.queryRing = (scene.queryRing + 1) % tvk::kQueryRing;
    }
}

void Renderer::RenderSceneNormal(Camera* camera, RenderableList* objects, uint32_t flags)
{
    // 1: the frame's lists.
    ++m_frameCounter;
    ResetMaterialOrder();
    SetCamera(camera);
    tvk::SceneLists& scene = GetSceneLists();
    scene.passTrace.clear();
    PrepareNormalRenderLists(objects, flags);
    if (!m_device || !camera) return;
    tvk::NormalListSet& n = scene.normal;
    const bool dynamicLights = n.frameLights.GetCount() > 0;
    const bool high = HasHighTargetSet(m_shaderMode);
    const bool particles = (flags & kNoParticles) == 0;

    // 2: this frame's particle units, sorted between the records sorted with particles (also
    // with flag 0x100, which only keeps them from being drawn).
    PrepareFrameParticles(true);

    // 3: wireframe mode draws the lists' edges into the back buffer (cleared to black at the
    // frame's start) and nothing else.
    if (m_wireframe) {
        BeginRenderToBackBuffer();
        RenderWireframeLists(flags, particles);
        return;
    }

    // 4: the lights' visibility from their queries of two frames ago.
    ReadLightVisibility();

    // 5: the grass collections' rows of the material table.
    RegisterGrassCollections();

    // 6: shadow maps, then the light maps of the furred objects (lit by the maps just drawn);
    // this game makes no light-map targets, so its fur draws none.
    if (m_directionalLight) RenderShadowDirectional(flags, m_directionalLight);
    RenderShadowPoint(flags);
    RenderShadowSpot(flags);
    RenderFurLightMaps(n.furLightMap, flags);

    // 7: mirror views, with the frame's particles among their reflected transparent objects.
    RenderMirrorViews(flags, dynamicLights);

    // 8-9: depth (normal set) or the geometry buffer (high set).
    if (!high) {
        BeginRenderToNormalAntialiased(kDepthTarget);
        DrawWithOwnFov(n.zBiasOpaque, [&] { RenderZPass(&n.zBiasOpaque.pointers, flags); });
        RenderZPass(&n.opaque.pointers, flags);
        EndRenderToNormalAntialiased(kDepthTarget);
    } else {
        BeginRenderToNormalAntialiased(kGeometryBuffer);
        DrawWithOwnFov(n.zBiasOpaque, [&] { RenderDefer(&n.zBiasOpaque.pointers, flags); });
        RenderDefer(&n.opaque.pointers, flags | kTrailingNull);
        EndRenderToNormalAntialiased(kGeometryBuffer);
        CopyMaterialRows();
    }

    // 10: the opaque lighting.
    BeginRenderToNormalAntialiased(kSceneTarget);
    if (!high) {
        const auto light = [&](tvk::RenderList& list) {
            if (m_directionalLight) RenderAmbientDirectional(&list.pointers, flags);
            else RenderAmbient(&list.pointers, flags);
            if (dynamicLights) RenderDynamic(&list.pointers, flags);
        };
        DrawWithOwnFov(n.zBiasOpaque, [&] { light(n.zBiasOpaque); });
        light(n.opaque);
    } else {
        if (m_directionalLight) RenderShadeAmbientDirectional(flags);
        else RenderShadeAmbient(flags);
        if (dynamicLights) RenderShadeDynamic(flags);
        // Glow groups, each only where its target exists.
        const std::pair<tvk::RenderList*, uint32_t> glows[] = {{&n.glow, kGlowTargetA}, {&n.secondGlow, kGlowTargetB}};
        for (const auto& [glow, target] : glows) {
            if (glow->Count() == 0 || !GetNormalTexture(target)) continue;
            BeginRenderToNormalAntialiased(target);
            RenderGlow(&glow->pointers, flags);
            EndRenderToNormalAntialiased(target);
        }
    }

    // 11: the sky.
    if (scene.environment.Count() > 0) {
        SetDepthRange(kFarDepthFrom, kFarDepthTo);
        RenderEnvironment(&scene.environment.pointers, flags);
        SetDepthRange(kSceneDepthFrom, kSceneDepthTo);
    }

    // 12: mirror and refracting surfaces, the blended list lit over what is there, X-ray, and
    // the entries sorted with particles.
    SetColorWrite(0, kColorWriteRGB);
    if (n.mirror.Count() > 0) {
        RenderAlphaMask(&n.mirror.pointers, flags);
        RenderMirror(&n.mirror.pointers, flags);
    }
    if (n.refraction.Count() > 0) {
        RenderAlphaMask(&n.refraction.pointers, flags);
        RenderRefraction(&n.refraction.pointers, flags);
    }
    if (n.transparent.Count() > 0) {
        if (m_directionalLight) RenderAmbientDirectional(&n.transparent.pointers, flags | kTransparentList);
        else RenderAmbient(&n.transparent.pointers, flags | kTransparentList);
        if (dynamicLights) RenderDynamicEx(&n.transparent.pointers, flags | kTransparentList);
    }
    if (n.xray.Count() > 0) RenderXRAY(&n.xray.pointers, flags);
    // 12.4-12.5: particle groups between the records sorted with them, the last group after them.
    RenderParticleInterleave(flags, particles);
    // 12.6: the first-person objects' blended parts over everything of the world.
    DrawWithOwnFov(n.zBiasTransparent, [&] {
        if (m_directionalLight) RenderAmbientDirectional(&n.zBiasTransparent.pointers, flags | kTransparentList);
        else RenderAmbient(&n.zBiasTransparent.pointers, flags | kTransparentList);
        if (dynamicLights) RenderDynamicEx(&n.zBiasTransparent.pointers, flags | kTransparentList);
    });
    // 12.7: coronas over everything drawn.
    RenderCorona(flags);
    SetColorWrite(0, kColorWriteAll);
    EndRenderToNormalAntialiased(kSceneTarget);

    // 13: the post chain; only the filter composite writes the back buffer.
    tvk::TraceScenePass(*this, tvk::ScenePass::Post);
    RenderDOF(0.0f);
    RenderHDR(0.0f);
    RenderFilter(0.0f);
}
