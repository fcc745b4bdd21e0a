// PackGroundFixture: flat ground for the AI's ground rays: one static box of the physics world
// whose top is the plane y = 0, `half` to each side of the origin; or any other static box (a
// wall in the way of the AI's sight rays).
#pragma once

#include <gtest/gtest.h>

#include "objects/CollidableObject.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {

class PackGround {
public:
    PackGround(PhysicsScope& physics, float half)
        : PackGround(physics, 77, VECTOR3(0.0f, -1.0f, 0.0f), VECTOR3(2.0f * half, 1.0f, 2.0f * half))
    {
    }
    // A box `size` wide (x) and deep (z) round `base` and `size.y` high above it; every box of one
    // physics world needs a mesh number of its own.
    PackGround(PhysicsScope& physics, int mesh_number, const VECTOR3& base, const VECTOR3& size)
    {
        MeshFile* mesh = PhysicsScope::Mesh(mesh_number);
        EXPECT_TRUE(physics.Load(mesh, {BoxBody("ground", 0.0f, size)}));
        m_proxy.SetCollisionType(1);
        // It draws nothing: rays take the raw physics hit.
        m_proxy.SetForceSimplifiedRaycast(true);
        m_body.GetBulletSystem().AddData(physics.world().GetPhySystemData(mesh));
        m_body.SetTransform(0, base, QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
        m_body.AddToWorld();
        m_body.SetOwner(&m_proxy);
    }

private:
    CollidableObject m_proxy;
    PhySystem m_body;
};

}  // namespace tvk::test
