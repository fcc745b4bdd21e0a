// WeaponTweakSurface.h: what the weapon tweak controller edits on the player's weapon (its view
// offsets and rotations, those of its modes and item attachments, its model field of view), as the
// weapons folder above implements it; a weapon hands it out through
// `ControllerWeapon::GetTweakSurface`.
//
// Vectors are read and written by kind and index (the mode index for the mode kinds, the item
// offset index for item offsets); `GetTweakVector` answers false for one the weapon lacks, and
// `SetTweakVector` then changes nothing. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class WeaponTweakSurface {
public:
    enum class Vector {
        Position,             // the weapon's view position offset
        Rotation,             // the weapon's view rotation offset
        MountedOffset,        // a mounted weapon's offset
        MountedCameraOffset,  // a mounted weapon's camera offset
        ModePosition,         // the position offset of the mode at the index
        ModeRotation,         // the rotation offset of the mode at the index
        ItemOffset,           // the offset of the attached item at the index
    };

    virtual ~WeaponTweakSurface() = default;

    virtual bool IsTweakAiming() = 0;
    virtual bool IsTweakMounted() = 0;

    virtual int32_t GetTweakModeCount() = 0;
    // The index of the mode of that class name; -1 when the weapon has none.
    virtual int32_t FindTweakMode(const char* name) = 0;
    // The mode's class name; null for a mode without one or an index out of range.
    virtual const char* GetTweakModeName(int32_t mode) = 0;
    // Plays the mode's tweak animation unless it already plays; nothing without one.
    virtual void PlayTweakAnimation(int32_t mode) = 0;

    virtual int32_t GetTweakItemOffsetCount() = 0;
    // The name of the attached item at the index; null when there is none.
    virtual const char* GetTweakItemName(int32_t index) = 0;

    virtual bool GetTweakVector(Vector which, int32_t index, VECTOR3& out) = 0;
    virtual void SetTweakVector(Vector which, int32_t index, const VECTOR3& value) = 0;

    // The model field of view: read in radians, written in degrees.
    virtual float GetTweakModelFov() = 0;
    virtual void SetTweakModelFovDegrees(float degrees) = 0;
};
