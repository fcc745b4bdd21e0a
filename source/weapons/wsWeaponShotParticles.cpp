// The muzzle flash of a local player's shot: the shot marks its barrel, and the weapon's next
// after-advance step starts the barrel's shoot emitters at their pins on the model the player
// sees. AI and remote shots flash through the item's first emitter at once (wsWeaponFiring.cpp).
#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "particles/Emitter.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"

void wsWeapon::EmitShootParticles(bool barrel1, bool realTime)
{
    const bool local = IsOwnerLocalPlayer();
    wsInventory* inventory = GetItemInventory();
    // A weapon the inventory does not draw shows no flash either.
    if (local && inventory && !inventory->GetRenderWeapon()) return;
    const bool firstPerson = local && IsOwnerFirstPerson();
    // A light gun's flash starts at its aim point (first person or third-person combat).
    const bool screenAim = local && IsScreenAimEmitterPlay(firstPerson);
    asAbstractAnimableObject* pins = GetAnimableObject();
    for (int32_t id : Barrel(barrel1).shoot_emitters) {
        EmitterInfo* info = GetEmitterInfo(id);
        if (!info) continue;
        Emitter* emitter = firstPerson || !info->tp_emitter ? info->fp_emitter : info->tp_emitter;
        if (!emitter) continue;
        float fov = GetModelFov();
        if (pins) {
            if (screenAim) {
                if (info->pin_crc != ShotPinCRC() || !PlaceEmitterAtScreenAim(*emitter, fov)) continue;
            } else {
                VECTOR3 position;
                QUAT rotation;
                if (pins->GetAffineParts(info->pin_crc, &position, &rotation)) {
                    MATRIX4 matrix;
                    mtQuatToMatrix(rotation, matrix);
                    matrix.SetTranslation(position);
                    emitter->SetMatrix(matrix);
                }
            }
            emitter->UpdatePos();
        }
        // The first-person model's own field of view; at the aim point the view camera's.
        if (firstPerson || (pins && screenAim)) emitter->SetFovBias(fov);
        emitter->Activate();
        if (realTime) emitter->SetUseRealTime(true);
    }
}
