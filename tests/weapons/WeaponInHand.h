// WeaponInHand: the inventory link that hands every actor the one weapon while it lives.
#pragma once

#include "controllers/ControllerWeapon.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {

class WeaponInHand : public ControllerInventoryLink {
public:
    explicit WeaponInHand(wsWeapon* weapon) : m_weapon(weapon) { Install(this); }
    ~WeaponInHand() override { Install(nullptr); }
    WeaponInHand(const WeaponInHand&) = delete;
    WeaponInHand& operator=(const WeaponInHand&) = delete;
    ControllerWeapon* GetWeapon(Actor&) override { return m_weapon; }

private:
    wsWeapon* m_weapon;
};

}  // namespace tvk::test
