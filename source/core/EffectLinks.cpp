#include "core/EffectLinks.h"

#include "gui/GuiFovSeam.h"
#include "particles/EffectManager.h"
#include "particles/Particle.h"
#include "render/RenderSeams.h"

namespace tvk {
namespace {

class GuiFovOrders final : public GuiFovSeam {
public:
    void AddFOVOneFrame(int32_t order, float fov) override
    {
        if (EffectManager* effects = EffectManager::GetExisting()) effects->AddFOVOneFrame(uint16_t(order), fov);
    }
};

GuiFovOrders s_gui_fov_orders;

// The renderer's scene work: only the particle definitions' end of loading exists yet.
class ParticleLoadEnd final : public RenderSceneSeam {
public:
    void ProcessDelayedDecals() override {}
    // Filter definitions count as loaded, as with no seam.
    void EndParticleLoad() override { Particle::EndLoad(); }
};

ParticleLoadEnd s_particle_load_end;

}  // namespace

void InstallEffectLinks()
{
    if (!GuiFovSeam::Installed()) GuiFovSeam::Install(&s_gui_fov_orders);
    if (!RenderSceneSeam::Installed()) RenderSceneSeam::Install(&s_particle_load_end);
}

void RemoveEffectLinks()
{
    if (GuiFovSeam::Installed() == &s_gui_fov_orders) GuiFovSeam::Install(nullptr);
    if (RenderSceneSeam::Installed() == &s_particle_load_end) RenderSceneSeam::Install(nullptr);
}

}  // namespace tvk
