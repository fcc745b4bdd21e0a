#include "gameplay/objects/asTargetAnimableObject.h"

#include <strings.h>

#include "gameplay/objects/TargetPart.h"

void asTargetAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                    QUAT** relRotations, uint8_t** computed, bool* valid)
{
    if (m_owner_part) SetRootMatrix(m_owner_part->GetWorldMatrix());
    asKeyframedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
}

asAbstractAnimableObject* asTargetAnimableObject::GetComponent(const char* name)
{
    if (name && strcasecmp(name, "Target") == 0) return this;
    return asKeyframedAnimableObject::GetComponent(name);
}
