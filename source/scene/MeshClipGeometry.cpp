// What the world clipper reads of a mesh's drawn geometry: the chain's renderable object, its
// geometry set and its mesh matrices. Without a loaded file and a chain the mesh has no drawn
// geometry, and a renderable object with fewer matrices than its set has blocks is not read.
#include <memory>

#include "anim/GeometrySet.h"
#include "materials/RenderableObject.h"
#include "scene/Mesh.h"

namespace {

// The renderable object whose geometry set and matrices can be read block by block, or null.
const RenderableObject* ReadableGeometry(Mesh& mesh)
{
    const RenderableObject* renderable = mesh.GetRenderableObject();
    if (!renderable) return nullptr;
    const GeometrySet* set = renderable->GetGeometrySet();
    if (!set || !renderable->GetMeshMatrices() || renderable->GetMeshCount() < set->GetRenderBlockCount()) return nullptr;
    return renderable;
}

}  // namespace

bool Mesh::HasDrawnGeometry() { return ReadableGeometry(*this) != nullptr; }

int32_t Mesh::GetDrawnMeshCount()
{
    const RenderableObject* renderable = ReadableGeometry(*this);
    return renderable ? renderable->GetMeshCount() : 0;
}

BOUNDING_VOLUME Mesh::GetDrawnBoundingVolume()
{
    BOUNDING_VOLUME box;
    if (const RenderableObject* renderable = ReadableGeometry(*this))
        renderable->GetGeometrySet()->ComputeBoundingVolume(renderable->GetMeshMatrices(), box);
    return box;
}

BOUNDING_VOLUME Mesh::GetDrawnLocalBoundingVolume()
{
    const RenderableObject* renderable = ReadableGeometry(*this);
    return renderable ? renderable->GetGeometrySet()->GetBoundingVolume() : BOUNDING_VOLUME();
}

MATRIX4 Mesh::GetDrawnMeshMatrix()
{
    const RenderableObject* renderable = ReadableGeometry(*this);
    return renderable ? renderable->GetMeshMatrices()[0] : MATRIX4::IdentityMatrix;
}

void Mesh::ComputeConvexHull(std::vector<PLANE>& planes)
{
    planes.clear();
    const RenderableObject* renderable = ReadableGeometry(*this);
    if (!renderable) return;
    PLANE* hull = nullptr;
    int32_t count = 0;
    renderable->GetGeometrySet()->ComputeConvexHull(renderable->GetMeshMatrices(), hull, count);
    const std::unique_ptr<PLANE[]> owned(hull);
    planes.assign(hull, hull + count);
}

bool Mesh::IsInsideConvexHull(const PLANE* planes, int32_t count, bool whole)
{
    const RenderableObject* renderable = ReadableGeometry(*this);
    if (!renderable) return false;
    const GeometrySet* set = renderable->GetGeometrySet();
    return whole ? set->IsInsideConvexHullWhole(renderable->GetMeshMatrices(), planes, count)
                 : set->IsInsideConvexHull(renderable->GetMeshMatrices(), planes, count);
}
