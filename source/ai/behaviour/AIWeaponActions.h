// AIWeaponActions.h: the AI's answers to the weapon modes (`AIWeaponActions`, a
// `tvk::WeaponActionHost`): a grenade the grenade mode throws is registered with the world's AI
// manager, so that the bots can keep away from it. Every other answer stays the weapon's own.
//
// The game core installs it with the AI's links. Main thread.
#pragma once

#include "weapons/WeaponActionHost.h"

class AIWeaponActions : public tvk::WeaponActionHost {
public:
    // Nothing without a manager or a grenade, or while the manager is not running.
    void AddGrenade(wsBullet* grenade, float lifeTime) override;
};
