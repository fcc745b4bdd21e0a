// wsModeCloseCombat.h: the strike with the weapon or with the inventory's close-combat item
// (mode type WS_WM_CLOSE_COMBAT).
//
// A player's request pushes the mode (a reload in progress is cut short); every owner's body plays
// its strike. Within the strike the hit test is armed after the attack start delay and probes by
// world rays until one hits or the strike's window closes: a local player's from the camera (2.0
// units, turned -10 then +10 degrees on a miss), anyone else's from half a unit above the centre
// along the facing (1.33 units, +20 then -15 degrees). The first hit is the only one. An item that
// fires (a bullet on barrel 0, "shoot_close_combat" off) fires one shot instead of probing.
// Main thread.
#pragma once

#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

namespace tvk {
class WeaponModeAnimation;
}

class wsModeCloseCombat : public wsModeBase {
public:
    // The close-combat item shows this long after the strike clip starts, and hides this long
    // before it ends.
    static constexpr float kItemMargin = 0.2f;
    static constexpr float kDefaultAttackStart = 0.1f;
    static constexpr int32_t kDefaultEffectCategory = 7;
    // Damage to a target struck from behind, in any session.
    static constexpr float kBackstabDamage = 1000.0f;
    static constexpr float kStrikeImpulse = 100.0f;

    wsModeCloseCombat() : wsModeBase(WS_WM_CLOSE_COMBAT) {}

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    bool ProcessRequests(uint32_t requests) override;
    void OnWeaponDeactivate() override { m_item_weapon = nullptr; }
    void ParseXMLElement(XMLElement* element) override;
    const char* GetModeName() override { return "wsModeCloseCombat"; }
    const char* GetTweakAnimName() override { return "combat_short"; }

    // The mode's weapon becomes the active item again and shows its rounds as it does when drawn.
    void RestoreWeapon();
    // The rounds and shells of both barrels shown or hidden as a drawn weapon shows them.
    static void ShowRoundObjects(wsWeapon& weapon);

    float GetAttackStart() const { return m_attack_start; }
    float GetStrikeCountdown() const { return m_strike_countdown; }
    int32_t GetEffectCategory() const { return m_effect_category; }
    wsWeapon* GetItemWeapon() const { return m_item_weapon; }

protected:
    void AdvanceTimeWithItem(float dt);
    // The hit test of the strike (see the header comment).
    void CloseCombatProgress(float dt);

private:
    static tvk::WeaponModeAnimation& Anim();
    // The strike of an owner that is not a local player: a fixed duration and window.
    void AdvanceTimed(float dt, float duration, float windowEnd);
    // The rays of one probe; true when one hit (and the hit was dealt).
    bool Probe();

    float m_attack_start = kDefaultAttackStart;
    float m_strike_countdown = -1.0f;
    float m_timer = 0.0f;
    int32_t m_effect_category = kDefaultEffectCategory;
    wsWeapon* m_item_weapon = nullptr;
};
