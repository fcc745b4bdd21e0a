// Reads arbitrary bytes as a mesh chunk file's physics description ("PhysicsRigidBody" chunks),
// builds its shapes, makes bodies from it and steps them once.
#include "files/UChunkFile.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/PhysicsFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One world for every input: making one takes far longer than an input.
    static tvk::test::PhysicsScope physics;
    UChunkFile file("fuzz.msh", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    MeshFile* owner = tvk::test::PhysicsScope::Mesh(0);
    if (physics.world().LoadOwnPhySystem(&file, nullptr, owner) == nullptr) return 0;
    {
        PhySystem system;
        system.GetBulletSystem().AddData(physics.world().GetPhySystemData(owner));
        system.AddToWorld();
        physics.Step(2);
    }
    physics.world().UnloadPhySystem(owner);
    return 0;
}
