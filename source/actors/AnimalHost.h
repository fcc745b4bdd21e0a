// AnimalHost.h: what animals ask of the layers above the actors: the item an animal drops (the
// weapons folder's item templates), and the title's hooks for scores, trophies, the animal's start
// and the hunter sense.
//
// With nothing installed no item template exists (an animal drops nothing), no score or trophy is
// kept, a respawned animal's create time is 0, and nothing is highlighted. `Install(nullptr)`
// removes the host; the installer keeps it alive. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class Animal;
class BaseObject;

namespace tvk {

class AnimalHost {
public:
    virtual ~AnimalHost() = default;

    // ---- The dropped item
    // The item template of that name (owned by the weapons folder); null when there is none.
    virtual void* CreateItemTemplate(const char* /*name*/) { return nullptr; }
    // Whether the top game state lets an item of that type be spawned.
    virtual bool CanSpawnItemType(int32_t /*type*/) { return true; }
    // A copy of the template's item at the position, with the animal's pick-up score, autorotate
    // and force-pickup values and the animal as its custom spawner; false when none was made.
    virtual bool SpawnItem(Animal& /*animal*/, void* /*item_template*/, const VECTOR3& /*position*/,
                           const QUAT& /*rotation*/)
    {
        return false;
    }

    // ---- The title's hooks
    // A score event: kind 0 the damage a player's hit dealt, 3 a kill's score.
    virtual void ScoreEvent(int32_t /*kind*/, float /*value*/) {}
    // A player's hit on a trophy: code 0 brain, 1 heart, 2 spine, 3 lungs, 4 anything else.
    virtual void UpdateTrophyIntegrity(Animal& /*animal*/, int32_t /*code*/, float /*value*/) {}
    virtual void OnAnimalInit(Animal& /*animal*/) {}
    // The create time a respawned animal takes.
    virtual float GetRespawnCreateTime(Animal& /*animal*/) { return 0.0f; }
    virtual void AddObjectHighlightedInHunterSense(BaseObject* /*object*/) {}
    virtual void RemoveObjectHighlightedInHunterSense(BaseObject* /*object*/) {}
    // The bullet's trophy value (1 without one) and its kind value (0 without one).
    virtual float GetBulletTrophyValue(BaseObject* /*bullet*/) { return 1.0f; }
    virtual int32_t GetBulletKindValue(BaseObject* /*bullet*/) { return 0; }
    // The bullet's id (-1 without one) and whether its flags keep the inner zones out of its way.
    virtual int32_t GetBulletId(BaseObject* /*bullet*/) { return -1; }
    virtual bool BulletSkipsInnerZones(BaseObject* /*bullet*/) { return false; }
    // The shooter's active weapon: its name (null when none) and whether its aim mode has a scope
    // and it is aimed through it now.
    virtual const char* GetActiveWeaponName(BaseObject* /*shooter*/) { return nullptr; }
    virtual bool IsActiveWeaponScoped(BaseObject* /*shooter*/) { return false; }
    virtual bool IsScopeAiming(BaseObject* /*shooter*/) { return false; }
    // Whether the shooter's hunter sense is on.
    virtual bool IsHunterSenseOn(BaseObject* /*shooter*/) { return false; }
    // The damage multiplier of player shots on bots at the current difficulty.
    virtual float GetBotDamageMultiplier() { return 1.0f; }
    // Whether the shooter's player controller has its instant-kill bonus.
    virtual bool IsBonusInstantKill(BaseObject* /*shooter*/) { return false; }

    static void Install(AnimalHost* host) { s_installed = host; }
    // The installed host, or one that answers as described above.
    static AnimalHost& Get()
    {
        static AnimalHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static AnimalHost* s_installed = nullptr;
};

}  // namespace tvk
