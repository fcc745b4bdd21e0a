// ItemGround: ground for items to fall on: a static box of the physics world whose top face
// passes through a point, turned by a roll about the z axis; a level mesh unless told otherwise
// (items stop falling only on level meshes).
#pragma once

#include <cmath>

#include "objects/DestroyableObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhySystem.h"

namespace tvk::test {

class ItemGround : public DestroyableObject {
public:
    ItemGround(PhySystemData* data, float height, const VECTOR3& top, float roll = 0.0f, uint32_t type = OT_MESH)
    {
        SetType(type);
        SetCollisionType(1);
        SetForceSimplifiedRaycast(true);
        const QUAT turn(0.0f, 0.0f, std::sin(roll * 0.5f), std::cos(roll * 0.5f));
        // The box stands on its origin: its top face's centre is `height` up its own y axis.
        const VECTOR3 up(-std::sin(roll) * height, std::cos(roll) * height, 0.0f);
        GetPhySystem()->GetBulletSystem().AddData(data);
        GetPhySystem()->SetTransform(0, top - up, turn, 0.0f, true);
        GetPhySystem()->AddToWorld();
    }
    ~ItemGround() override { GetPhySystem()->RemoveFromWorld(); }
};

}  // namespace tvk::test
