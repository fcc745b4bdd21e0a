// ConsoleFrame.cpp: the console-preview frame: the console lists of the visible objects drawn
// straight into the back buffer with the console pass (or their edges in wireframe mode), the
// sky behind them and the coronas over them. Particles are computed and sorted but not drawn in
// this look (but as edges in wireframe mode).
#include "render/Renderer.h"
#include "render/scene/ParticlePasses.h"
#include "render/scene/RenderLists.h"

namespace {

constexpr uint32_t kConsoleTransparent = 0x20;
constexpr uint32_t kConsoleTrailingNull = 0x4;
constexpr uint32_t kConsoleNoParticles = 0x100;
constexpr uint32_t kConsoleColorRGB = 7, kConsoleColorAll = 15;
constexpr float kConsoleSkyFrom = 0.99f, kConsoleSkyTo = 1.0f, kConsoleWorldFrom = 0.01f, kConsoleWorldTo = 0.99f;

}  // namespace

void Renderer::RenderSceneNormalWii(Camera* camera, RenderableList* objects, uint32_t flags)
{
    ++m_frameCounter;
    ResetMaterialOrder();
    SetCamera(camera);
    tvk::SceneLists& scene = GetSceneLists();
    scene.passTrace.clear();
    PrepareNormalWiiRenderLists(objects, flags);
    if (!m_device || !camera) return;
    tvk::NormalListSet& n = scene.normal;
    PrepareFrameParticles(false);
    BeginRenderToBackBuffer();

    if (m_wireframe) {
        DrawWithOwnFov(n.zBiasOpaque, [&] { RenderWireframe(&n.zBiasOpaque.pointers, flags); });
        RenderWireframe(&n.opaque.pointers, flags);
        RenderWireframe(&n.transparent.pointers, flags | kConsoleTransparent);
        RenderWireframe(&n.xray.pointers, flags);
        tvk::ParticleFrame& frame = GetParticleFrame();
        if ((flags & kConsoleNoParticles) == 0 && frame.unitCount > 0 && frame.train.bucketCount > 0)
            RenderParticlesWireframe(frame.units.data(), frame.train.OrdinaryCount(0), frame.train.OrdinaryBucket(0));
        DrawWithOwnFov(n.zBiasTransparent,
                       [&] { RenderWireframe(&n.zBiasTransparent.pointers, flags | kConsoleTransparent); });
        return;
    }
    // First-person objects in front of the world, through their own projection.
    DrawWithOwnFov(n.zBiasOpaque, [&] { RenderNormalWii(&n.zBiasOpaque.pointers, flags); });
    RenderNormalWii(&n.opaque.pointers, flags | kConsoleTrailingNull);
    if (scene.environment.Count() > 0) {
        SetDepthRange(kConsoleSkyFrom, kConsoleSkyTo);
        RenderEnvironmentWii(&scene.environment.pointers, flags);
        SetDepthRange(kConsoleWorldFrom, kConsoleWorldTo);
    }
    SetColorWrite(0, kConsoleColorRGB);
    RenderNormalWii(&n.transparent.pointers, flags | kConsoleTransparent);
    DrawWithOwnFov(n.zBiasTransparent,
                   [&] { RenderNormalWii(&n.zBiasTransparent.pointers, flags | kConsoleTransparent); });
    RenderCorona(flags);
    SetColorWrite(0, kConsoleColorAll);
}
