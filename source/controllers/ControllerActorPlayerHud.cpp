// csControllerActorPlayer: what the HUD reads of the player's aim.
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerCameraScreenAim.h"

bool csControllerActorPlayer::GetHudScreenAim(VECTOR2& axis, VECTOR2& position)
{
    const csPlayerCameraScreenAim* aim = m_camera_screen_aim.get();
    if (!aim) return false;
    axis = aim->GetLastUpdateAxis();
    position = aim->GetFinalScreenPos();
    return true;
}
