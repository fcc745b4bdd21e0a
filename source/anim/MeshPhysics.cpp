#include "anim/MeshPhysics.h"

#include <vector>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"

namespace tvk {

int32_t MeshFileObjects::FindMeshObject(const char* name) const
{
    const int32_t index = m_mesh.GetObjectIndexByName(name);
    // Only drawn meshes have triangles: a bone or dummy of the name gives nothing.
    return index < m_mesh.GetMeshCount() ? index : -1;
}

bool MeshFileObjects::GetMeshTriangles(int32_t object, PhyRenderBlockTriangles& out) const
{
    if (object < 0 || object >= m_mesh.GetMeshCount()) return false;
    const RENDER_BLOCK* block = m_mesh.GetGeometrySet()->GetRenderBlock(object);
    if (!block || !block->vertices || !block->triangles) return false;
    out.vertices = reinterpret_cast<const uint8_t*>(block->vertices);
    out.vertex_count = block->vertexCount;
    out.indices = block->triangles[0].v;
    out.triangle_count = block->triangleCount;
    return true;
}

bool SetPhySystemFromMeshContainer(PhySystem& system, MeshContainer* container)
{
    std::vector<PhySystemData*> descriptions;
    PhyWorld* world = PhyWorld::GetExisting();
    for (int32_t f = 0; container && world && f < container->GetMeshCount(); ++f)
        descriptions.push_back(world->GetPhySystemData(container->GetMesh(f)));
    system.SetPhySystemFromDescriptions(descriptions.data(), int32_t(descriptions.size()));
    if (!container) return false;
    const int32_t bodies = system.GetBulletSystem().GetBodyCount();
    container->AllocateRBMaps(bodies);
    std::vector<uint32_t> keys(size_t(container->GetObjectCount()));
    for (int32_t k = 0; k < container->GetObjectCount(); ++k) keys[size_t(k)] = container->GetObjectHeader(k)->nameCRC;
    system.GetBulletSystem().MapBodiesToObjects(keys.data(), int32_t(keys.size()), container->GetObjToRbMap(),
                                                container->GetRbToObjMap());
    container->ComputeNearestRBMap();
    // The physics joins the bodies by nothing, so without this a hit would reach the hit body
    // alone and no body would have a child.
    container->ComputeRbParentMap();
    return true;
}

}  // namespace tvk
