// DebugFrames.cpp: the frames drawn for inspection instead of the game look: the scene frame's
// wireframe step, the information, wireframe, solid and textured frames and the environment
// alone. Each builds the normal lists of the given objects (the environment frame its own list)
// and draws them with one debug pass; the host chooses the target, the wireframe step of the
// scene frame draws into the back buffer, which the frame start cleared to black.
#include "render/Renderer.h"
#include "render/scene/ParticlePasses.h"
#include "render/scene/RenderLists.h"

namespace {

constexpr uint32_t kDebugFrameTransparent = 0x20;
constexpr uint32_t kDebugFrameTrailingNull = 0x4;
constexpr uint32_t kDebugFrameNoParticles = 0x100;
constexpr float kSkyDepthFrom = 0.99f, kSkyDepthTo = 1.0f, kWorldDepthFrom = 0.01f, kWorldDepthTo = 0.99f;

// The lists every whole-scene debug frame draws, in its order: opaque, mirror and refraction
// surfaces (each with its part sorted with particles), the blended lists, X-ray.
template <class Pass>
void DrawDebugLists(tvk::NormalListSet& n, uint32_t flags, Pass pass)
{
    pass(&n.opaque.pointers, flags | kDebugFrameTrailingNull);
    for (tvk::RenderList* list : {&n.mirror, &n.mirrorParticles, &n.refraction, &n.refractionParticles})
        pass(&list->pointers, flags);
    pass(&n.transparent.pointers, flags | kDebugFrameTransparent);
    pass(&n.particleSorted.pointers, flags | kDebugFrameTransparent);
    pass(&n.xray.pointers, flags);
    pass(&n.xrayParticles.pointers, flags);
}

}  // namespace

void Renderer::RenderWireframeLists(uint32_t flags, bool particles)
{
    tvk::NormalListSet& n = GetSceneLists().normal;
    // The first-person objects' edges first and last, each through their own projection.
    DrawWithOwnFov(n.zBiasOpaque, [&] { RenderWireframe(&n.zBiasOpaque.pointers, flags); });
    DrawDebugLists(n, flags, [this](const RecordPointerList* list, uint32_t f) { RenderWireframe(list, f); });
    if (particles) {
        // Every ordinary bucket: the frame's sort may have cut them at its records' depths.
        tvk::ParticleFrame& frame = GetParticleFrame();
        for (int32_t b = 0; b < frame.train.bucketCount && frame.unitCount > 0; ++b)
            RenderParticlesWireframe(frame.units.data(), frame.train.OrdinaryCount(b), frame.train.OrdinaryBucket(b));
    }
    DrawWithOwnFov(n.zBiasTransparent,
                   [&] { RenderWireframe(&n.zBiasTransparent.pointers, flags | kDebugFrameTransparent); });
}

void Renderer::RenderSceneWireframe(Camera* camera, RenderableList* objects, uint32_t flags)
{
    SetCamera(camera);
    PrepareNormalRenderLists(objects, flags);
    if (!m_device) return;
    PrepareFrameParticles(false);
    RenderWireframeLists(flags, (flags & kDebugFrameNoParticles) == 0);
}

void Renderer::RenderSceneWireframe(Camera* camera, RecordPointerList* records, uint32_t flags)
{
    SetCamera(camera);
    RenderWireframe(records, flags);
}

void Renderer::RenderSceneSolid(Camera* camera, RenderableList* objects, uint32_t flags)
{
    SetCamera(camera);
    PrepareNormalRenderLists(objects, flags);
    if (!m_device) return;
    DrawDebugLists(GetSceneLists().normal, flags,
                   [this](const RecordPointerList* list, uint32_t f) { RenderSolid(list, f); });
}

void Renderer::RenderSceneTextured(Camera* camera, RenderableList* objects, uint32_t flags)
{
    SetCamera(camera);
    PrepareNormalRenderLists(objects, flags);
    if (!m_device) return;
    DrawDebugLists(GetSceneLists().normal, flags,
                   [this](const RecordPointerList* list, uint32_t f) { RenderTextured(list, f); });
}

void Renderer::RenderSceneInfo(Camera* camera, RenderableList* objects, uint32_t flags)
{
    SetCamera(camera);
    PrepareNormalRenderLists(objects, flags);
    if (!m_device) return;
    tvk::NormalListSet& n = GetSceneLists().normal;
    RenderInfo(&n.opaque.pointers, flags);
    RenderInfo(&n.transparent.pointers, flags | kDebugFrameTransparent);
    RenderInfo(&n.particleSorted.pointers, flags | kDebugFrameTransparent);
}

void Renderer::RenderSceneEnvironment(Camera* camera, RenderableList* objects, uint32_t flags)
{
    SetCamera(camera);
    PrepareEnvironmentRenderLists(objects, flags);
    if (!m_device) return;
    SetDepthRange(kSkyDepthFrom, kSkyDepthTo);
    RenderEnvironment(&GetSceneLists().environment.pointers, flags);
    SetDepthRange(kWorldDepthFrom, kWorldDepthTo);
}
