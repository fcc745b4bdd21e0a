/*
 * Connects two field-of-view hooks to the code above them. A GUI request becomes a one-frame order
 * of the effect manager, and the notice that the field of view was applied reaches the local
 * player's aim. Each seam has one slot, so installing and removing first look at who holds it.
 */
#include "core/EffectLinks.h"

#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "gui/GuiFovSeam.h"
#include "particles/EffectFovSeam.h"
#include "particles/EffectManager.h"
#include "world/World.h"

namespace tvk {
namespace {

class GuiFovOrders final : public GuiFovSeam {
public:
    void AddFOVOneFrame(int32_t order, float fov) override
    {
        // Without an effect manager the request is dropped.
        if (EffectManager* effects = EffectManager::GetExisting()) effects->AddFOVOneFrame(uint16_t(order), fov);
    }
};

// The local player's shot leaves along the view as drawn with this frame's field of view.
class PlayerAimFov final : public EffectFovSeam {
public:
    void OnFovApplied() override
    {
        World* world = World::GetWorld();
        auto* player = world ? dynamic_cast<BaseActor*>(world->GetLocalPlayer()) : nullptr;
        auto* controller = player ? dynamic_cast<csControllerActorPlayer*>(player->GetControllerActor()) : nullptr;
        // Any null on the way (no world, a player or controller of another type, no screen aim)
        // leaves the shot matrix as it was.
        if (csPlayerCameraScreenAim* aim = controller ? controller->GetCameraScreenAim() : nullptr)
            aim->UpdateShootMatrix();
    }
};

GuiFovOrders s_gui_fov_orders;
PlayerAimFov s_player_aim_fov;

}  // namespace

void InstallEffectLinks()
{
    if (!GuiFovSeam::Installed()) GuiFovSeam::Install(&s_gui_fov_orders);
    if (!EffectFovSeam::Installed()) EffectFovSeam::Install(&s_player_aim_fov);
}

void RemoveEffectLinks()
{
    // Only this file's own object is taken out; one installed by another owner stays.
    if (GuiFovSeam::Installed() == &s_gui_fov_orders) GuiFovSeam::Install(nullptr);
    if (EffectFovSeam::Installed() == &s_player_aim_fov) EffectFovSeam::Install(nullptr);
}

}  // namespace tvk
