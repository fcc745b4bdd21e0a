// BulletReceiver.h: what a bullet asks of the weapon that fired it (`wsBulletReceiver`).
//
// A bullet reports its first hit to the weapon that fired it, not to whatever weapon its shooter
// holds when the bullet ends: shot ids count per weapon, so a report to another weapon would
// complete a record of that weapon's. The bullet keeps the weapon by its object's liveness handle
// (a weapon is a BaseObject); a weapon gone before the bullet ends gets no report.
//
// The hit object travels as its object id (`BaseObject::GetID`), never as a pointer: the report
// comes a frame or more after the hit, possibly after the object was deleted. The receiver
// resolves the id (`BaseObject::GetObjectFromID`) when it needs the object; NO_ID means nothing was
// hit. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class wsBulletReceiver {
public:
    virtual ~wsBulletReceiver() = default;

    // One pellet of shot `shot_id` ended: the object it hit first (its id, NO_ID for none), where
    // it hit it and whether that object was dead at the time.
    virtual void SetBulletHit(uint32_t shot_id, uint32_t hit_object_id, const VECTOR3& hit_position, bool hit_dead) = 0;
    // The weapon's "bot_accuracy_decay"; negative when the weapon has none (the hit then carries
    // no accuracy decay).
    virtual float GetBotAccuracyDecay() { return -1.0f; }
    // The field of view the weapon's first-person model is drawn with (a grenade held in the
    // player's hand is drawn with it); 0 for the scene's.
    virtual float GetModelFov() { return 0.0f; }
};
