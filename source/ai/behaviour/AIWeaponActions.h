// AIWeaponActions.h: the AI's answers to the weapon modes (`AIWeaponActions`, a
// `tvk::WeaponActionHost`): a grenade the grenade mode throws is registered with the world's AI
// manager, so that the bots can keep away from it; a defence stops the manager's steps while it
// holds the attacker, and freezes the other bots for as long. Every other answer stays the
// weapon's own. `CollectLockBots` is the target lock's source of bots (`WeaponLockLink`).
//
// A bot is named to the weapons by its character's object id, as the weapons keep every object;
// without a manager there is no bot, nothing stops and nothing is frozen.
//
// The game core installs it with the AI's links. Main thread.
#pragma once

#include <vector>

#include "weapons/WeaponActionHost.h"
#include "weapons/WeaponLockLink.h"

class AIWeaponActions : public tvk::WeaponActionHost {
public:
    // Nothing without a manager or a grenade, or while the manager is not running.
    void AddGrenade(wsBullet* grenade, float lifeTime) override;
    void StopAI() override;
    void StartAI() override;
    // The characters' ids of the manager's live, shown bots, in list order, but the attacker's.
    void CollectFreezableBots(uint32_t attacker, std::vector<uint32_t>& bots) override;
    // Freezes or thaws the bot of the character with that id; false when no bot drives one.
    bool FreezeBot(uint32_t bot, bool frozen) override;

    // The manager's bots that drive a character, in list order: the character's id, the bot's
    // position and whether it is dead or hidden (the lock's step to the next target skips those).
    static void CollectLockBots(std::vector<tvk::WeaponLockLink::Bot>& out);
};
