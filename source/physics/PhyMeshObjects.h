// PhyMeshObjects.h: the objects of the mesh file whose physics description is being read, as the
// description sees them.
//
// A triangle-mesh part that carries no triangles of its own collides with the drawn triangles of
// the mesh object of its name. Physics sits below the meshes, so the mesh reader hands the
// physics world this view of its file while the description is read and its shapes are built
// (PhyWorld::LoadOwnPhySystem); the view is not kept afterwards. Only mesh objects answer: a bone
// or dummy of that name gives the part no shape.
#pragma once

#include "base/Types.h"

namespace tvk {

// A drawn mesh object's triangles: 32-byte vertices whose first three floats are the position,
// and three 16-bit indices per triangle, each below the vertex count.
struct PhyRenderBlockTriangles {
    static constexpr int32_t kVertexStride = 32;

    const uint8_t* vertices = nullptr;
    int32_t vertex_count = 0;
    const uint16_t* indices = nullptr;
    int32_t triangle_count = 0;
};

class PhyMeshObjects {
public:
    // The index of the first mesh object of that name; -1 when no mesh object has it.
    virtual int32_t FindMeshObject(const char* name) const = 0;
    // The triangles of that mesh object; false when there is no such mesh object.
    virtual bool GetMeshTriangles(int32_t object, PhyRenderBlockTriangles& out) const = 0;

protected:
    ~PhyMeshObjects() = default;
};

}  // namespace tvk
