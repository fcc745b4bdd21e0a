// asWeaponAnimationMixer.h: the animation mixer of the weapons an actor holds
// (`asWeaponAnimationMixer`).
//
// Its chain is the plain mixer's pose owner with the node-animation layer on top, so that a weapon
// can play clips on single nodes by name on top of its clip animation. The chain is built once, on
// the first `CreateAnimableObject` that finds a mesh container; before that, and afterwards, the
// call changes nothing. Main thread.
#pragma once

#include "anim/asAnimationMixer.h"

class asWeaponAnimationMixer : public asAnimationMixer {
public:
    asWeaponAnimationMixer() = default;

    void CreateAnimableObject() override;
};
