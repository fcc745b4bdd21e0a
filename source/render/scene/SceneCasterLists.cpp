// SceneCasterLists.cpp: the shadow and light-map passes' view of the render lists: the frame's
// dynamic lights, the shadow-caster list (the directional one as the world prepared it, a point
// or spot light's from its own objects) and the render loop that binds and draws a record.
#include "render/scene/SceneCasterLists.h"

#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/scene/DyingAnimals.h"
#include "render/scene/RenderLists.h"
#include "scene/BaseLight.h"
#include "scene/DirectionalLight.h"

namespace tvk {

// Construction itself publishes this instance to the passes through Install. The renderer is held
// by reference, so it must outlive this object.
SceneCasterLists::SceneCasterLists(Renderer& renderer) : m_renderer(renderer) { ShadowCasterLists::Install(this); }

SceneCasterLists::~SceneCasterLists()
{
    // Uninstalls only itself: if another instance has been installed since, that one stays in
    // place.
    if (ShadowCasterLists::Installed() == this) ShadowCasterLists::Install(nullptr);
}

uint32_t SceneCasterLists::GetDynamicLightCount()
{
    return uint32_t(m_renderer.GetSceneLists().normal.frameLights.GetCount());
}

BaseLight* SceneCasterLists::GetDynamicLight(uint32_t index)
{
    auto& lights = m_renderer.GetSceneLists().normal.frameLights;
    // An index past the end answers null, and a stored entry may be null too, so callers test the
    // result.
    return index < uint32_t(lights.GetCount()) ? lights[int(index)] : nullptr;
}

uint32_t SceneCasterLists::PrepareDirectionalCasters(DirectionalLight* light, uint32_t flags)
{
    RenderList& casters = m_renderer.GetSceneLists().shadowCasters;
    // A list that already holds casters is used as it stands, with light and flags ignored; only
    // an empty one is filled from the light's objects. Both Prepare methods and GetCaster work on
    // this one list, so read one light's casters before preparing the next.
    if (casters.Count() == 0 && light)
        m_renderer.PrepareShadowDirectionalRenderLists(&static_cast<BaseLight*>(light)->GetObjectList(), flags);
    return CasterCount();
}

uint32_t SceneCasterLists::PrepareDynamicCasters(BaseLight* light, uint32_t flags)
{
    // A null light still runs the preparation, with a null object list, and the count is read from
    // what that leaves.
    m_renderer.PrepareShadowDynamicRenderLists(light ? &light->GetObjectList() : nullptr, flags);
    return CasterCount();
}

// Three records make four pointers, so the answer is 3. The empty case is tested first because
// subtracting 1 from an empty pointer list would wrap to a huge unsigned count.
uint32_t SceneCasterLists::CasterCount()
{
    const RenderList& casters = m_renderer.GetSceneLists().shadowCasters;
    // The pointer list ends with its counted null.
    return casters.Count() > 0 ? uint32_t(casters.pointers.GetCount() - 1) : 0;
}

CasterRecord SceneCasterLists::GetCaster(uint32_t index)
{
    CasterRecord out;
    RenderList& casters = m_renderer.GetSceneLists().shadowCasters;
    if (index >= CasterCount()) return out;
    GEOMETRY_RECORD* record = casters.pointers[int(index)];
    return record ? RecordView(*record) : out;
}

CasterRecord SceneCasterLists::RecordView(GEOMETRY_RECORD& record)
{
    CasterRecord out;
    out.distanceSquared = record.distance;
    out.object = record.object;
    out.material = record.material;
    out.vertexType = uint32_t(record.drawType);
    // Without an object or an owner, the box and the death fade keep their defaults.
    if (GeometricObject* owner = record.object ? record.object->GetOwner() : nullptr) {
        out.ownerBox = owner->GetBoundingVolume();
        out.deathFade = RecordDeathTimer(record);
    }
    // Points at the list's own record rather than a copy, so the view must not be used after the
    // list is rebuilt.
    out.record = &record;
    return out;
}

void SceneCasterLists::RenderLoopBegin()
{
    m_renderer.RenderLoopBegin(&m_renderer.GetSceneLists().shadowCasters.pointers);
}

// The render loop's transform calls take no record argument, so each method here first stores its
// record in the shared loop state.
void SceneCasterLists::Select(const void* record)
{
    m_renderer.GetSceneLists().loop.record = static_cast<GEOMETRY_RECORD*>(const_cast<void*>(record));
}

void SceneCasterLists::BindDeclaration(const CasterRecord& record)
{
    if (!record.record) return;
    Select(record.record);
    // The record's own draw type chooses the declaration; force the bind.
    m_renderer.GetSceneLists().loop.drawType = -1;
    m_renderer.RenderLoopVSTransform();
}

void SceneCasterLists::ApplyVertexTransform(const CasterRecord& record)
{
    if (!record.record) return;
    Select(record.record);
    m_renderer.RenderLoopVertexTransform();
}

void SceneCasterLists::ApplyUVTransform(const CasterRecord& record)
{
    if (!record.record) return;
    Select(record.record);
    m_renderer.RenderLoopUVTransform();
}

// The caller's drawType is passed on instead of the record's own, so a pass can draw a record as
// another type.
void SceneCasterLists::DrawRecord(const CasterRecord& record, uint32_t drawType)
{
    if (!record.record) return;
    Select(record.record);
    GEOMETRY_RECORD& r = *static_cast<GEOMETRY_RECORD*>(const_cast<void*>(record.record));
    m_renderer.SetCurrentRenderBlock(r.object, r.set, r.blockIndex, r.block);
    m_renderer.RenderLoopDrawTriangles(drawType);
}

}  // namespace tvk
