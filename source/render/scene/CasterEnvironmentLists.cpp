// CasterEnvironmentLists.cpp: the shadow-caster list (one list for the directional and the
// dynamic shadow passes) and the environment list with its centre.
#include <algorithm>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneRecords.h"
#include "scene/Camera.h"

namespace {

// Mesh flags that keep a mesh's renderables out of the casters (hidden, always visible, cell,
// portal, kept out of clipping, environment-mapped).
constexpr uint32_t kNoCasterMeshFlags = 0x23d;
// The environment box starts inside out, so the first object sets it.
constexpr float kEnvironmentBoxStart = 10000000.0f;

// The object's own flag is checked first. The mesh flags count only when the owner is a mesh, so
// an object with no owner, or with an owner of another type, casts unless its own flag forbids it.
bool CastsShadows(RenderableObject* object)
{
    if (object->GetFlags() & RenderableObject::LIGHTING_FLAG_NO_SHADOW) return false;
    GeometricObject* owner = object->GetOwner();
    return !(owner && owner->GetType() == OT_MESH && (owner->GetMeshFlags() & kNoCasterMeshFlags));
}

}  // namespace

void Renderer::ReleaseShadowDirectionalRenderLists() { GetSceneLists().shadowCasters.Clear(); }

void Renderer::PrepareShadowDirectionalRenderLists(RenderableList* objects, uint32_t flags)
{
    ReleaseShadowDirectionalRenderLists();
    // The list is already cleared at this point, so with no directional light the casters of an
    // earlier frame do not linger.
    if (!m_directionalLight) return;
    PrepareShadowDynamicRenderLists(objects, flags);
}

void Renderer::PrepareShadowDynamicRenderLists(RenderableList* objects, uint32_t)
{
    tvk::SceneLists& scene = GetSceneLists();
    tvk::RenderList& casters = scene.shadowCasters;
    casters.Clear();
    if (!objects) return;
    // Room is made up front for about eight blocks per object: 100 objects ask for 1312 records. A
    // list that already has the capacity is left as it is.
    const int32_t reserve = 8 * objects->GetCount() + 512;
    if (casters.values.GetCapacity() < reserve) casters.values.Resize(reserve);
    // In the develop render no casters are gathered, yet the pointer list below is still built,
    // from an empty set.
    if (!m_developRender) {
        tvk::RecordContext context;
        for (RenderableObject* object : *objects) {
            if (!object || !CastsShadows(object)) continue;
            GeometricObject* owner = object->GetOwner();
            const BOUNDING_VOLUME* box = owner ? owner->GetBoundingVolume() : nullptr;
            const VECTOR3 reference = box ? box->GetPivot() : object->GetRootPosition();
            // The squared distance is enough for a record and saves the root. Without a camera it
            // is measured from the world origin.
            const float distance =
                mtLengthSq(reference - (m_camera ? m_camera->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f)));
            const int32_t blocks = object->GetRenderBlockCount(0);
            for (int32_t i = 0; i < blocks; ++i) {
                GEOMETRY_RECORD record;
                // The order of the test matters: the material is read only once the record has
                // been made. Materials with any transparency mode other than 0 are left out.
                if (tvk::MakeBlockRecord(context, object, i, distance, record) &&
                    record.material->GetTransparencyMode() == 0)
                    casters.values.Add(record);
            }
        }
    }
    // The pointers are built after the loop, once no more records will be added to the values.
    tvk::BuildPointerList(casters, tvk::RecordOrder::MaterialThenKey, scene.shaderPriority);
    // The shadow passes always find a terminated list.
    if (casters.values.GetCount() == 0) casters.pointers.Add(nullptr);
}

void Renderer::ReleaseEnvironmentRenderLists() { GetSceneLists().environment.Clear(); }

void Renderer::PrepareEnvironmentRenderLists(RenderableList* objects, uint32_t)
{
    tvk::SceneLists& scene = GetSceneLists();
    tvk::RenderList& list = scene.environment;
    list.Clear();
    // Leaving here empties the list but keeps the previous environment centre.
    if (!objects) return;
    tvk::RecordContext context;
    VECTOR3 low(kEnvironmentBoxStart, kEnvironmentBoxStart, kEnvironmentBoxStart);
    VECTOR3 high(-kEnvironmentBoxStart, -kEnvironmentBoxStart, -kEnvironmentBoxStart);
    for (RenderableObject* object : *objects) {
        if (!object) continue;
        // The box grows before the geometry set is checked, so an object without a set still moves
        // the centre, while one without a bounding volume can add records but not move it.
        if (GeometricObject* owner = object->GetOwner())
            if (const BOUNDING_VOLUME* box = owner->GetBoundingVolume()) {
                low = VECTOR3(std::min(low.x, box->min.x), std::min(low.y, box->min.y), std::min(low.z, box->min.z));
                high = VECTOR3(std::max(high.x, box->max.x), std::max(high.y, box->max.y), std::max(high.z, box->max.z));
            }
        GeometrySet* set = object->GetGeometrySet();
        if (!set) continue;
        const int32_t blocks = set->GetRenderBlockCount();
        for (int32_t b = 0; b < blocks; ++b) {
            // Every block of the set, drawn rigid at its own mesh matrix.
            if (b >= object->GetMeshCount()) break;
            Material* material = set->GetRenderMaterial(b);
            // A material that is missing or in the middle of loading or unloading is replaced by
            // the context's fallback; the block is dropped only if that is null as well.
            if (!material || material->isLoading() || material->isUnloading()) material = context.fallback.get();
            if (!material) continue;
            GEOMETRY_RECORD record;
            record.object = object;
            record.block = set->GetRenderBlock(b);
            record.set = set;
            record.blockIndex = b;
            record.key = tvk::RecordKey(set, b);
            record.material = material;
            record.drawType = DT_RIGID;
            // The record keeps the address of the matrix, not a copy, so the object must outlive
            // the list. The mesh count check above keeps b within the object's matrices.
            record.transform = &object->GetNoRemapMeshMatrix(b);
            list.values.Add(record);
        }
    }
    tvk::BuildPointerList(list, tvk::RecordOrder::LayerOnly, scene.shaderPriority);
    // The centre is the middle of the joint box on the ground plane, with height fixed at 0: x
    // from -100 to 300 gives 100. If no object had a volume, the start values cancel and the
    // centre is the origin. RenderCorona measures environment coronas from this point.
    m_environmentCenter = VECTOR3((low.x + high.x) * 0.5f, 0.0f, (low.z + high.z) * 0.5f);
}
