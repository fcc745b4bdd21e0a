// The obstacle mode: only the weapon's mode type changes; the state stays inactive.
#include "weapons/wsModeObstacle.h"

#include "weapons/wsWeapon.h"

bool wsModeObstacle::Enter()
{
    SetState(WS_MS_INACTIVE);
    if (m_weapon) m_weapon->SetMode(WS_WM_OBSTACLE);
    return true;
}

bool wsModeObstacle::Leave()
{
    if (m_weapon) m_weapon->SetMode(WS_WM_NORMAL);
    SetState(WS_MS_INACTIVE);
    return true;
}
