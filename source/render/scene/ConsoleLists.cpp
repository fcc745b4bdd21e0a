// ConsoleLists.cpp: the render lists of the console look, in the normal set's storage: records
// classified by each material's console shader type (Phong, Layer, X-ray), without fur, lights,
// mirrors or the lists sorted with particles.
#include "materials/RenderableObject.h"
#include "materials/ShadersWii.h"
#include "render/Renderer.h"
#include "render/RenderSeams.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneRecords.h"
#include "scene/Camera.h"

namespace {

enum ConsoleShaderType : uint8_t { kPhongWii = 0, kLayerWii = 1, kXrayWii = 2 };

struct ConsoleClassifier {
    tvk::NormalListSet& lists;
    bool hunterSenseShowing = false;
    bool zBiasAllowed = false;
    tvk::RenderHostSeam* host = nullptr;

    void Classify(const GEOMETRY_RECORD& record)
    {
        Material* material = record.material;
        const bool opaque = material->GetTransparencyMode() == 0;
        switch (material->GetShaderTypeWii()) {
        case kPhongWii:
            if (record.object->GetZBiasFlag()) {
                // First-person objects are drawn only by titles that name themselves.
                if (zBiasAllowed) (opaque ? lists.zBiasOpaque : lists.zBiasTransparent).values.Add(record);
                return;
            }
            (opaque ? lists.opaque : lists.transparent).values.Add(record);
            tvk::AddGlowRecord(lists, record, hunterSenseShowing, host);
            return;
        case kLayerWii:
            // The console draws layer materials opaque whatever their blending.
            lists.opaque.values.Add(record);
            return;
        case kXrayWii: {
            const auto* xray = static_cast<const ShaderXRAYWii*>(material->GetShaderWii());
            if (xray && xray->GetXRAYIntensity() > tvk::kVisibleStrength) lists.xray.values.Add(record);
            return;
        }
        default:
            return;
        }
    }
};

}  // namespace

void Renderer::ReleaseNormalWiiRenderLists()
{
    // The console lists are the normal set's: empty all of it, so that no list of an earlier
    // normal frame (mirrors, the particle interleave) outlives its objects.
    ReleaseNormalRenderLists();
}

void Renderer::PrepareNormalWiiRenderLists(RenderableList* objects, uint32_t)
{
    tvk::SceneLists& scene = GetSceneLists();
    scene.shaderPriority = tvk::kShaderPriority;
    ReleaseNormalWiiRenderLists();
    if (!objects) return;
    tvk::NormalListSet& n = scene.normal;
    const int32_t reserve = 8 * objects->GetCount() + 512;
    if (n.opaque.values.GetCapacity() < reserve) n.opaque.values.Resize(reserve);

    tvk::RecordContext context;
    // The console has no vertex-transform draw type: such blocks draw as plain rigid ones.
    context.vertexTransformType = false;
    tvk::RenderHostSeam* host = tvk::RenderHostSeam::Installed();
    ConsoleClassifier classifier{n, GetHunterSenseGlowWeight() > tvk::kVisibleStrength,
                                 host && host->GetGameNameID() != 0, host};
    const VECTOR3 eye = m_camera ? m_camera->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
    for (RenderableObject* object : *objects) {
        if (!object) continue;
        const BOUNDING_VOLUME* box = object->GetBoundingVolume();
        const float distance = mtLengthSq((box ? box->GetPivot() : object->GetRootPosition()) - eye);
        const GeometrySet* decals = object->GetDecalGeometrySet();
        const int32_t blocks = object->GetRenderBlockCount(0);
        for (int32_t i = 0; i < blocks; ++i) {
            if (decals && object->GetGeometrySet(i) == decals) continue;
            GEOMETRY_RECORD record;
            if (tvk::MakeBlockRecord(context, object, i, distance, record)) classifier.Classify(record);
        }
    }

    using tvk::RecordOrder;
    const auto& priority = scene.shaderPriority;
    tvk::BuildPointerList(n.opaque, RecordOrder::Material, priority);
    tvk::BuildPointerList(n.transparent, RecordOrder::Layer, priority);
    tvk::BuildPointerList(n.glow, RecordOrder::BackToFront, priority);
    tvk::BuildPointerList(n.secondGlow, RecordOrder::BackToFront, priority);
    tvk::BuildPointerList(n.zBiasOpaque, RecordOrder::Material, priority);
    tvk::BuildPointerList(n.zBiasTransparent, RecordOrder::Layer, priority);
    tvk::BuildPointerList(n.xray, RecordOrder::BackToFront, priority);
    SetPostGlowFlags(n.glowPlain, n.glowOutline);
}
