#include "core/RenderSceneLinks.h"

#include "core/WorldTasks.h"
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
        DecalInterface::ProcessDelayedDecals();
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
