// BulletConvert.h: the physics layer's conversions between our vectors and Bullet's, and the
// shorthand for putting a body into the current physics world, taking it out or refreshing its
// bounds there, shared by the files that talk to Bullet.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "foundation/math/Vector.h"
#include "physics/BulletPhyWorld.h"

namespace tvk {

inline btVector3 ToBullet(const VECTOR3& v) { return btVector3(v.x, v.y, v.z); }
inline VECTOR3 ToVector(const btVector3& v) { return VECTOR3(v.x(), v.y(), v.z()); }

// Nothing happens while no physics world exists.
inline void AddToSimulation(btRigidBody* body)
{
    if (BulletPhyWorld* world = BulletPhyWorld::Get()) world->AddBody(body);
}

inline void RemoveFromSimulation(btRigidBody* body)
{
    if (BulletPhyWorld* world = BulletPhyWorld::Get()) world->RemoveBody(body);
}

// After a body was placed anew.
inline void RefreshSimulationBounds(btRigidBody* body)
{
    if (BulletPhyWorld* world = BulletPhyWorld::Get()) world->RefreshBounds(body);
}

}  // namespace tvk
