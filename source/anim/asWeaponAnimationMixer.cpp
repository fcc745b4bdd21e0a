// asWeaponAnimationMixer.cpp: the weapon mixer's chain.
#include "anim/asWeaponAnimationMixer.h"

void asWeaponAnimationMixer::CreateAnimableObject()
{
    // Returning here also keeps MakeNodeAnimable from running again on a chain already built.
    if (GetAnimableObject() || !GetMeshContainer()) return;
    asAnimationMixer::CreateAnimableObject();
    MakeNodeAnimable();
}
