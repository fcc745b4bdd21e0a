// MeshPhysics.h: where meshes meet physics.
//
// Physics sits below the meshes and never looks into them: while a mesh file is read, its objects
// are offered to the physics description through `tvk::MeshFileObjects` (a mesh object's drawn
// triangles by its name; bones and dummies answer nothing), and a collidable object's physics
// system is built from a mesh container by `SetPhySystemFromMeshContainer`, which hands physics the
// descriptions of the container's mesh files and the name keys of its objects, and keeps the
// pairing of bodies and objects in the container's maps. Main thread, except the view, which
// lives on the thread reading the file.
#pragma once

#include "physics/PhyMeshObjects.h"

class GeometrySet;
class MeshContainer;
class MeshFile;
class PhySystem;

namespace tvk {

class MeshFileObjects final : public PhyMeshObjects {
public:
    explicit MeshFileObjects(const MeshFile& mesh) : m_mesh(mesh) {}
    int32_t FindMeshObject(const char* name) const override;
    bool GetMeshTriangles(int32_t object, PhyRenderBlockTriangles& out) const override;

private:
    const MeshFile& m_mesh;
};

// Rebuilds the system's bodies from the descriptions of the container's mesh files (in order; a
// file without one adds nothing), then maps every body to the container's object of its name
// (MeshContainer::AllocateRBMaps, then the nearest-body map). Keeps the system's world states.
// False for a null container (the system is then left without bodies).
bool SetPhySystemFromMeshContainer(PhySystem& system, MeshContainer* container);

}  // namespace tvk
