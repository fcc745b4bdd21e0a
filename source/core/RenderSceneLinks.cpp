/*
 * Connects the renderer's frame and load events to the decal and particle code through one static
 * seam object. Installing gives way to a seam that is already present, and removing takes out this
 * object alone, so another's seam survives both calls.
 */
#include "core/RenderSceneLinks.h"

#include "core/WorldTasks.h"
#include "base/Log.h"
#include "materials/DecalInterface.h"
#include "particles/Particle.h"
#include "render/RenderSeams.h"

namespace tvk {
namespace {

class SceneUpCalls final : public RenderSceneSeam {
public:
    void ProcessDelayedDecals() override
    {
        // While the loading task builds a world its objects are its own: loaded decals wait.
        if (!GameLoaderTask::IsBuildingWorld()) DecalInterface::AdoptLoadedDecals();
        // Counted after the adoption, so decals just taken over are included, and before the
        // build. With none pending, the walk over the whole decal list is skipped.
        const int32_t pending = DecalInterface::GetPendingCount();
        DecalInterface::ProcessDelayedDecals();
        if (pending == 0) return;
        int32_t triangles = 0;
        for (int32_t i = 0; i < DecalInterface::GetDecalCount(); ++i) triangles += DecalInterface::GetDecalAt(i)->triangle_total;
        LOG("decals: %d built; %d decals of %d triangles in all", pending, DecalInterface::GetDecalCount(), triangles);
    }
    void EndParticleLoad() override { Particle::EndLoad(); }
};

SceneUpCalls s_scene_up_calls;

}  // namespace

void InstallRenderSceneLinks()
{
    if (!RenderSceneSeam::Installed()) RenderSceneSeam::Install(&s_scene_up_calls);
}

void RemoveRenderSceneLinks()
{
    if (RenderSceneSeam::Installed() == &s_scene_up_calls) RenderSceneSeam::Install(nullptr);
}

}  // namespace tvk
