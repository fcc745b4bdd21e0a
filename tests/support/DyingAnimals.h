// DyingAnimals.h: an actor seam that answers, as the animals will, that the objects it holds are
// dead animals 1.5 seconds from the end of their death timer; nothing else is an actor. Installed
// for its lifetime.
#pragma once

#include <algorithm>
#include <vector>

#include "objects/ActorSeam.h"

namespace tvk::test {

class DyingAnimals : public ActorSeam {
public:
    // The timer and the dissolve threshold it gives a material without an alpha reference:
    // floor((2 - 1.5) x 128).
    static constexpr float kTimer = 1.5f, kThreshold = 64.0f;

    DyingAnimals() { Install(this); }
    ~DyingAnimals() override { Install(nullptr); }
    bool IsBaseActor(BaseObject*) override { return false; }
    bool IsDead(BaseObject* object) override { return Dying(object); }
    ControllableObject* GetBulletOwner(BaseObject*) override { return nullptr; }
    bool GetActiveWeaponRateOfFire(ControllableObject*, float&) override { return false; }
    bool IsBulletCamera(ControllableObject*) override { return false; }
    ControllableObject* GetLocalPlayer() override { return nullptr; }
    void StartPushMove(ControllableObject*, const VECTOR3&, float) override {}
    void PushController(luaParams&, csBaseController*, tvk::ScriptHandle) override {}
    float GetDeathTimer(BaseObject* object) override { return Dying(object) ? kTimer : -1.0f; }

    bool Dying(BaseObject* object) const { return std::find(dying.begin(), dying.end(), object) != dying.end(); }
    std::vector<BaseObject*> dying;
};

}  // namespace tvk::test
