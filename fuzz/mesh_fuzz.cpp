// Fuzz target: a ".msh" file (physics chunks included) read through the mesh reader, its box and
// levels computed, a ray and the whole-mesh arrays taken, and a container with its physics
// system built over it.
#include <memory>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/MeshPhysics.h"
#include "physics/PhySystem.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvk::test::PhysicsScope physics;
    static tvk::test::MeshFixture fixture;
    fixture.Write("fuzz/input.msh", std::vector<uint8_t>(data, data + size));
    MeshFile* mesh = fixture.meshes->createAndLoad("fuzz/input.msh", 1);
    if (mesh) {
        GeometrySet* set = mesh->GetGeometrySet();
        float t = 1000.0f;
        int32_t block = -1;
        set->RayIntersectNearestTriangle(VECTOR3(0.1f, 50.0f, 0.2f), VECTOR3(0.0f, -1.0f, 0.0f), t, &block, nullptr, nullptr);
        VECTOR3* positions = nullptr;
        uint32_t* triangles = nullptr;
        int32_t vertices = 0, faces = 0;
        set->GetPositionTriangleArray(&positions, &triangles, &vertices, &faces);
        delete[] positions;
        delete[] triangles;
        for (int32_t i = 0; i < set->GetRenderBlockCount(); ++i) set->AdaptBoneMap(set, set->GetRenderBlock(i));
        if (MeshContainer* container = MeshContainer::Create(mesh)) {
            PhySystem system;
            tvk::SetPhySystemFromMeshContainer(system, container);
            system.AddToWorld();
            physics.Step(1);
            container->RemoveReference();
        }
        fixture.meshes->destroy(mesh);
    }
    fixture.loader().waitForCompleteAllJobs();
    return 0;
}
