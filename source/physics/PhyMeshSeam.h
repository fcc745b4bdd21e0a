// PhyMeshSeam.h: what the physics subsystem needs of mesh files and mesh containers.
//
// A mesh file's physics description names, for triangle-mesh parts that carry no triangles of
// their own, a mesh object whose drawn triangles the part collides with; the description is kept
// by the mesh file that owns it. A collidable object's bodies are built from the descriptions of
// the mesh files of its mesh container and mapped to the container's objects by name. Mesh files,
// geometry sets and containers belong to the meshes subsystem, which installs one implementation
// here; the types stay opaque to physics.
//
// With nothing installed no part finds a mesh object (it gets no shape), no mesh file keeps a
// description, and a container has no mesh files and no objects. `Install (nullptr)` resets the
// seam. Loading runs on the resource loader's thread: an implementation answers the loading
// calls from there.
#pragma once

#include "foundation/Types.h"

class GeometrySet;
class MeshContainer;
class MeshFile;
struct PhySystemData;

namespace tvk {

// A drawn render block's triangles: 32-byte vertices whose first three floats are the position,
// and three 16-bit indices per triangle.
struct PhyRenderBlockTriangles {
    const uint8_t* vertices = nullptr;
    int32_t vertex_count = 0;
    const uint16_t* indices = nullptr;
    int32_t triangle_count = 0;
};

class PhyMeshSeam {
public:
    static constexpr int32_t kVertexStride = 32;

    virtual ~PhyMeshSeam() = default;

    // ---- Loading a description (resource loader's thread)
    // The index of the mesh object of that name in the mesh file; -1 when none.
    virtual int32_t GetObjectIndexByName(MeshFile* mesh, const char* name) = 0;
    virtual GeometrySet* GetGeometrySet(MeshFile* mesh) = 0;
    // The triangles of the render block; false when the block does not exist.
    virtual bool GetRenderBlockTriangles(GeometrySet* geometry, int32_t block, PhyRenderBlockTriangles& out) = 0;
    // The mesh file keeps the description as its physics data.
    virtual void SetPhyData(MeshFile* mesh, PhySystemData* data) = 0;

    // ---- Mesh containers (main thread)
    virtual int32_t GetMeshFileCount(MeshContainer* container) = 0;
    virtual MeshFile* GetMeshFile(MeshContainer* container, int32_t index) = 0;
    virtual int32_t GetObjectCount(MeshContainer* container) = 0;
    // The CRC-32 of the name of the container's object.
    virtual uint32_t GetObjectNameCRC(MeshContainer* container, int32_t object) = 0;
    // Makes the body-to-object map (one entry per body) and the object-to-body map (one entry per
    // object), both holding -1.
    virtual void AllocateRBMaps(MeshContainer* container, int32_t body_count) = 0;
    virtual int32_t GetObjectBody(MeshContainer* container, int32_t object) = 0;
    // Sets object-to-body[object] = body and body-to-object[body] = object.
    virtual void MapBodyToObject(MeshContainer* container, int32_t body, int32_t object) = 0;
    // Gives every object without a body the body of its nearest mapped ancestor.
    virtual void ComputeNearestRBMap(MeshContainer* container) = 0;

    static void Install(PhyMeshSeam* seam) { s_installed = seam; }
    static PhyMeshSeam* Installed() { return s_installed; }

private:
    inline static PhyMeshSeam* s_installed = nullptr;
};

}  // namespace tvk
