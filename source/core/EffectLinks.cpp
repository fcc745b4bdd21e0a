#include "core/EffectLinks.h"

#include "gui/GuiFovSeam.h"
#include "particles/EffectManager.h"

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

}  // namespace

void InstallEffectLinks()
{
    if (!GuiFovSeam::Installed()) GuiFovSeam::Install(&s_gui_fov_orders);
}

void RemoveEffectLinks()
{
    if (GuiFovSeam::Installed() == &s_gui_fov_orders) GuiFovSeam::Install(nullptr);
}

}  // namespace tvk
