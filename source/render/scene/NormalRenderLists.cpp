// NormalRenderLists.cpp: the normal scene's list preparation: records classified by material,
// the frame's lights collected and clipped to the visible cells, the mirror records given their
// reflection planes, and the pointer lists sorted for their passes.
#include <cmath>

#include "anim/RenderBlock.h"
#include "materials/ModuleGlowFur.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderXRAY.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/GrassRecords.h"
#include "render/scene/RecordSort.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneRecords.h"
#include "scene/BaseLight.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

using tvk::kVisibleStrength;
// Flag of the normal preparation that asks for grass clusters.
constexpr uint32_t kGrassClusters = 0x2;

// What the classification of one view needs besides the lists.
struct NormalClassifier {
    tvk::NormalListSet& lists;
    // Set when the hunter sense glow weight is above kVisibleStrength; the classifier only hands
    // it on to AddGlowRecord.
    bool hunterSenseShowing = false;
    // True only with an installed host whose game name ID is not 0; otherwise Classify drops
    // first-person records altogether.
    bool zBiasAllowed = false;
    tvk::RenderHostSeam* host = nullptr;

    // Puts the record in one list, never both: particleSorted is drawn record by record between
    // the particle groups, transparent in a pass of its own order.
    void Transparent(const GEOMETRY_RECORD& record)
    {
        (record.material->GetSortWithParticles() ? lists.particleSorted : lists.transparent).values.Add(record);
    }

    void Glow(const GEOMETRY_RECORD& record) { tvk::AddGlowRecord(lists, record, hunterSenseShowing, host); }

    // Adds a fur shell beside the record already listed. The shell goes to particleSorted even
    // when the base material is opaque or does not ask for sorting with particles.
    void Fur(const GEOMETRY_RECORD& record)
    {
        // A buffer slot of -1 means the block has no fur buffer, so no shell can be made for it.
        if (!record.material->GetModuleFur() || record.block->furBuffer.slot == -1) return;
        const GEOMETRY_RECORD shell = tvk::FurShellRecord(record);
        lists.particleSorted.values.Add(shell);
        if (lists.furLightMapObjects.Find(record.object) < 0) lists.furLightMap.values.Add(shell);
    }

    // Sorts one record into the lists by shader type, then by transparency or the material's wish
    // to sort with particles. Only the Phong case can add more than one record, through Glow and
    // Fur.
    void Classify(const GEOMETRY_RECORD& record)
    {
        Material* material = record.material;
        const bool opaque = material->GetTransparencyMode() == 0;
        switch (material->GetShaderType()) {
        case tvk::ST_PHONG:
            if (record.object->GetZBiasFlag()) {
                // First-person objects are drawn only by titles that name themselves.
                if (zBiasAllowed) (opaque ? lists.zBiasOpaque : lists.zBiasTransparent).values.Add(record);
                // Leaves before Glow and Fur, so a first-person object gets neither, whether or
                // not it was listed.
                return;
            }
            if (opaque) lists.opaque.values.Add(record);
            else Transparent(record);
            Glow(record);
            Fur(record);
            return;
        case tvk::ST_TREES:
        case tvk::ST_GRASS:
        case tvk::ST_LAYER:
            if (opaque) lists.opaque.values.Add(record);
            else Transparent(record);
            return;
        case tvk::ST_MIRROR:
            (material->GetSortWithParticles() ? lists.mirrorParticles : lists.mirror).values.Add(record);
            return;
        case tvk::ST_REFRACTION:
            (material->GetSortWithParticles() ? lists.refractionParticles : lists.refraction).values.Add(record);
            return;
        case tvk::ST_XRAY: {
            const ShaderBase* shader = material->GetShader();
            // The cast relies on the shader type tested by the switch. An intensity exactly at
            // kVisibleStrength counts as invisible, and a material without a shader is dropped
            // too.
            if (!shader || static_cast<const ShaderXRAY*>(shader)->GetXRAYIntensity() <= kVisibleStrength) return;
            (material->GetSortWithParticles() ? lists.xrayParticles : lists.xray).values.Add(record);
            return;
        }
        default:
            return;
        }
    }
};

// The plane a mirror record reflects in; false when the object lacks the block's matrix.
bool ReflectionPlane(const GEOMETRY_RECORD& record, PLANE& plane)
{
    // The index must lie within the object's meshes before GetPlane is asked.
    // PrepareNormalRenderLists calls this function twice per mirror record, first to collect
    // planes and then to look them up.
    const int32_t matrix = record.object->GetMatrixIndex(record.blockIndex);
    if (matrix < 0 || matrix >= record.object->GetMeshCount()) return false;
    if (record.block->vertexCount < 1 || record.block->triangleCount < 1) return false;
    plane = record.object->GetPlane(record.blockIndex);
    return true;
}

// Only these two types are tested against the visible cells; a light of another type stays in the
// frame's list.
bool IsClippedLightType(const BaseLight* light)
{
    return light->GetType() == OT_POINT_LIGHT || light->GetType() == OT_SPOT_LIGHT;
}

}  // namespace

void Renderer::PrepareNormalRenderLists(RenderableList* objects, uint32_t flags)
{
    tvk::SceneLists& scene = GetSceneLists();
    // Written before the return for a null object list, because PrepareMirrorNormalRenderLists
    // sorts with this table as well.
    scene.shaderPriority = tvk::kShaderPriority;
    ReleaseNormalRenderLists();
    if (!objects) return;
    tvk::NormalListSet& n = scene.normal;

    // Room for eight records per object plus 512, so 100 objects reserve 1312. The capacity is
    // only raised here, which saves regrowing the list while records are added.
    const int32_t reserve = 8 * objects->GetCount() + 512;
    if (n.opaque.values.GetCapacity() < reserve) n.opaque.values.Resize(reserve);

    tvk::RecordContext context;
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    // The values follow the member order of NormalClassifier; moving a member there means moving
    // its value here.
    NormalClassifier classifier{n, GetHunterSenseGlowWeight() > kVisibleStrength,
                                host && host->GetGameNameID() != 0, host};
    const VECTOR3 eye = m_camera ? m_camera->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);

    for (RenderableObject* object : *objects) {
        if (!object) continue;
        object->AssignLights();
        // Several objects can share a light, so Find keeps each one in the list once. Inactive
        // lights and those without positive intensity never enter.
        for (BaseLight* light : object->GetDynamicLightList())
            if (light && light->IsActive() && light->GetIntensity() > 0.0f && n.frameLights.Find(light) < 0)
                n.frameLights.Add(light);
        const BOUNDING_VOLUME* box = object->GetBoundingVolume();
        const VECTOR3 reference = box ? box->GetPivot() : object->GetRootPosition();
        // The distance is squared, which keeps the same order without a square root: an object 5
        // units away gets 25. Anything compared with record.distance must be squared as well.
        const float distance = mtLengthSq(reference - eye);
        const int32_t blocks = object->GetRenderBlockCount(0);
        for (int32_t i = 0; i < blocks; ++i) {
            GEOMETRY_RECORD record;
            if (tvk::MakeBlockRecord(context, object, i, distance, record)) classifier.Classify(record);
        }
    }

    // Point and spot lights that reach no visible cell light nothing this frame.
    m_statsFullLights = uint32_t(n.frameLights.GetCount());
    World* world = World::GetWorld();
    // The index advances only when a light is kept. After a removal the same slot is tested again,
    // since another light may have moved into it.
    for (int32_t i = 0; i < n.frameLights.GetCount();) {
        BaseLight* light = n.frameLights[i];
        // Global lights skip the cell test, and without a world no light is removed.
        if (world && IsClippedLightType(light) && !light->IsGlobalLight() &&
            !world->GetWorldClipper().ClipCellsToLight(light)) {
            n.frameLights.RemoveAtUnordered(i);
            continue;
        }
        ++i;
    }
    // Taken after the clipping, so the difference from m_statsFullLights is the number of lights
    // removed.
    m_statsClipLights = uint32_t(n.frameLights.GetCount());

    // Mirrors: each reflection plane in front of the camera, the nearest ones in use.
    tvk::MirrorPlaneTable& planes = scene.mirrorPlanes;
    planes.Clear();
    for (tvk::RenderList* list : {&n.mirror, &n.mirrorParticles})
        for (const GEOMETRY_RECORD& record : list->values) {
            PLANE plane;
            if (ReflectionPlane(record, plane) && plane.GetDistance(eye) > 0.0f) planes.Add(plane, record.distance);
        }
    // Must come between the two loops: planes are offered first, and the indices stored in the
    // records are looked up only once the selection is made.
    planes.Select(scene.mirrorPlaneLimit);
    for (tvk::RenderList* list : {&n.mirror, &n.mirrorParticles})
        for (int32_t i = 0; i < list->values.GetCount();) {
            GEOMETRY_RECORD& record = list->values[i];
            PLANE plane;
            const int32_t index = ReflectionPlane(record, plane) ? planes.Find(plane) : -1;
            if (index < 0) {
                // A mirror whose plane is not found is not drawn at all. Losing the list order
                // does no harm, because the pointer lists are sorted later.
                list->values.RemoveAtUnordered(i);
                continue;
            }
            // RenderMirrorViews compares this key with its plane number to find the records that
            // belong to a view.
            record.key = index;
            ++i;
        }

    // Grass clusters, unless develop render shows the bare geometry.
    if ((flags & kGrassClusters) && !m_developRender && m_camera)
        tvk::AddGrassClusterRecords(n, *m_camera, context, &VSC(TVK_VC_SWAY));

    // Pointer lists in the set's order; the lists sorted with particles also feed the interleave.
    using tvk::RecordOrder;
    const auto& priority = scene.shaderPriority;
    // Pointers into list.values are taken here, so all records, grass clusters included, must be
    // added before the first build; a list that grew afterwards could move its records and leave
    // the pointers dangling.
    auto build = [&](tvk::RenderList& list, RecordOrder order, bool interleaved) {
        tvk::BuildPointerList(list, order, priority);
        if (!interleaved) return;
        for (GEOMETRY_RECORD& record : list.values) {
            n.particleInterleave.Add(&record);
            n.particleInterleaveDistances.Add(record.distance);
        }
    };
    build(n.opaque, RecordOrder::ShaderPriority, false);
    build(n.transparent, RecordOrder::Blended, false);
    build(n.particleSorted, RecordOrder::BackToFront, true);
    build(n.glow, RecordOrder::BackToFront, false);
    build(n.secondGlow, RecordOrder::BackToFront, false);
    build(n.furLightMap, RecordOrder::FurLightMap, false);
    build(n.zBiasOpaque, RecordOrder::ShaderPriority, false);
    build(n.zBiasTransparent, RecordOrder::Blended, false);
    build(n.mirror, RecordOrder::BackToFront, false);
    build(n.mirrorParticles, RecordOrder::BackToFront, true);
    build(n.refraction, RecordOrder::BackToFront, false);
    build(n.refractionParticles, RecordOrder::BackToFront, true);
    build(n.xray, RecordOrder::BackToFront, false);
    build(n.xrayParticles, RecordOrder::BackToFront, true);

    // Counted before the closing null is added, because the comparison reads through both
    // pointers.
    const int32_t interleaved = n.particleInterleave.GetCount();
    if (interleaved > 0) {
        tvk::SortRecords(n.particleInterleave.GetData(), interleaved,
                         [](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) { return a->distance > b->distance; });
        // The null ends the list for its readers, and RenderParticleInterleave subtracts it from
        // the count. An empty list gets no null.
        n.particleInterleave.Add(nullptr);
    }
    // Sorted farthest first like the records, so the distance at position k is that of record k.
    // No null is added here, so the count equals the number of records.
    if (n.particleInterleaveDistances.GetCount() > 1)
        tvk::SortRecords(n.particleInterleaveDistances.GetData(), n.particleInterleaveDistances.GetCount(),
                         [](float a, float b) { return a > b; });
    // The HDR composite draws the glow the first glow group asks for.
    SetPostGlowFlags(n.glowPlain, n.glowOutline);
}
