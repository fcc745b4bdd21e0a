// MirrorLists.cpp: the lists a mirror view draws of the objects seen in the mirror: opaque,
// transparent and fur light-map records, without glow, first-person (Z-bias) objects or other
// mirror, refraction and X-ray surfaces. Develop render reflects nothing.
#include "anim/RenderBlock.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneRecords.h"
#include "render/scene/SpecialPassKeys.h"
#include "scene/Camera.h"

namespace {

void ClassifyReflected(tvk::MirrorListSet& lists, const tvk::NormalListSet& normal, const GEOMETRY_RECORD& record)
{
    Material* material = record.material;
    tvk::RenderList& byMode = material->GetTransparencyMode() == 0 ? lists.opaque : lists.transparent;
    switch (material->GetShaderType()) {
    case tvk::ST_PHONG:
        if (record.object->GetZBiasFlag()) return;
        byMode.values.Add(record);
        if (material->GetModuleFur() && record.block->furBuffer.slot != -1) {
            const GEOMETRY_RECORD shell = tvk::FurShellRecord(record);
            lists.transparent.values.Add(shell);
            // The normal pass already drew this object's fur light map this frame.
            if (normal.furLightMapObjects.Find(record.object) < 0) lists.furLightMap.values.Add(shell);
        }
        return;
    case tvk::ST_TREES:
    case tvk::ST_GRASS:
    case tvk::ST_LAYER:
        byMode.values.Add(record);
        return;
    default:
        return;
    }
}

}  // namespace

namespace tvk {

MirrorRecord* FindMirrorRecord(SceneLists& scene, const RenderableObject* object)
{
    for (MirrorRecord& record : scene.mirrorObjects)
        if (record.object == object) return &record;
    return nullptr;
}

}  // namespace tvk

void Renderer::ReleaseMirrorNormalRenderLists()
{
    tvk::MirrorListSet& mirror = GetSceneLists().mirror;
    mirror.opaque.Clear();
    mirror.transparent.Clear();
    mirror.furLightMap.Clear();
}

void Renderer::PrepareMirrorNormalRenderLists(RenderableList* objects, uint32_t)
{
    ReleaseMirrorNormalRenderLists();
    if (!objects || m_developRender) return;
    tvk::SceneLists& scene = GetSceneLists();
    tvk::MirrorListSet& lists = scene.mirror;
    tvk::RecordContext context;
    const VECTOR3 eye = m_camera ? m_camera->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
    for (RenderableObject* object : *objects) {
        if (!object) continue;
        const BOUNDING_VOLUME* box = object->GetBoundingVolume();
        const float distance = mtLengthSq((box ? box->GetPivot() : object->GetRootPosition()) - eye);
        const int32_t blocks = object->GetRenderBlockCount(0);
        for (int32_t i = 0; i < blocks; ++i) {
            GEOMETRY_RECORD record;
            if (tvk::MakeBlockRecord(context, object, i, distance, record))
                ClassifyReflected(lists, scene.normal, record);
        }
    }
    // The opaque order reads the shader priorities the normal preparation wrote.
    tvk::BuildPointerList(lists.opaque, tvk::RecordOrder::ShaderPriority, scene.shaderPriority);
    tvk::BuildPointerList(lists.transparent, tvk::RecordOrder::Blended, scene.shaderPriority);
    tvk::BuildPointerList(lists.furLightMap, tvk::RecordOrder::FurLightMap, scene.shaderPriority);
}
