#include "controllers/WeaponTweak.h"

#include "controllers/DebugTools.h"
#include "foundation/DebugLines.h"
#include "objects/BaseObject.h"

void csControllerWeaponTweak::Initialize(ControllableObject* object)
{
    csBaseController::Initialize(object);
    LoadBindings(tvk::kDebugBindings, "weapontweak");
}

void csControllerWeaponTweak::Activate()
{
    World* world = BaseObject::GetWorld();
    if (!world || m_active) return;
    tvk::MaskLocalPlayer(true);
    DBGEnableType(kWeaponDebugType, true);
    s_weapon_tweak = true;
    s_tweak_mode_ix = -1;
    m_active = true;
}

void csControllerWeaponTweak::Deactivate()
{
    World* world = BaseObject::GetWorld();
    if (!world || !m_active) return;
    tvk::MaskLocalPlayer(false);
    s_weapon_tweak = false;
    s_tweak_mode_ix = -1;
    m_active = false;
}
