// asTargetAnimableObject.h: the pose owner of a shooting-target part (component "Target"): a
// keyframed pose owner whose root pose is its owner part's world placement, taken at every
// update, so that a handler's movement carries the part's mesh.
//
// The flying pieces of breakable marks belong here too; they are not built yet.
//
// Main thread, inside the owner's animation step.
#pragma once

#include "anim/asKeyframedAnimableObject.h"

class TargetPart;

class asTargetAnimableObject : public asKeyframedAnimableObject {
public:
    explicit asTargetAnimableObject(TargetPart* owner) : m_owner_part(owner) {}

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    TargetPart* GetOwnerPart() const { return m_owner_part; }

private:
    TargetPart* m_owner_part;
};
