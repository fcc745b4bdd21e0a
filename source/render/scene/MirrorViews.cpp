// MirrorViews.cpp: the frame's mirror views and its sorted entries. A mirror view draws, for one
// reflection plane, what the mirror shows into that plane's half-size mirror target, clipped at
// the plane; the mirror pass later shows it on the mirror's surfaces. Mirrors whose surfaces were
// all hidden two frames ago are skipped, as are planes without a mirror target (this game makes
// none), so that nothing is ever drawn into a target that does not exist.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/Intersect.h"
#include "foundation/math/Matrix.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneFrame.h"
#include "render/scene/ScenePassTrace.h"
#include "render/scene/SpecialPassKeys.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

constexpr uint32_t kMirrorTransparent = 0x20;
constexpr uint32_t kMirrorNoParticles = 0x100;
constexpr uint32_t kMirrorColorRGB = 7, kMirrorColorAll = 15;
// The high set's geometry buffer of the mirror views.
constexpr uint32_t kMirrorGeometryBuffer = 5;
// Reflected objects must touch the box of one of the mirror's objects, padded by these (more
// above, where tall things stand).
const VECTOR3 kBoxPadLow(25.0f, 10.0f, 25.0f), kBoxPadHigh(25.0f, 40.0f, 25.0f);
constexpr float kInsideOut = 1e7f;

// The plane in clip space for the clip-plane state: negated, through the transposed inverse of
// the view-projection, normalised by its direction.
void ClipSpacePlane(const PLANE& plane, const MATRIX4& viewProjection, float out[4])
{
    MATRIX4 inverse;
    mtInverse4(viewProjection, inverse);
    const float p[4] = {-plane.n.x, -plane.n.y, -plane.n.z, -plane.d};
    // (inverse transposed) applied to the plane as a column: row i of the inverse dotted with p.
    for (int i = 0; i < 4; ++i)
        out[i] = inverse.m[i][0] * p[0] + inverse.m[i][1] * p[1] + inverse.m[i][2] * p[2] + inverse.m[i][3] * p[3];
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length > 0.0f)
        for (int i = 0; i < 4; ++i) out[i] /= length;
}

MATRIX4 TransposedOf(const MATRIX4& m)
{
    MATRIX4 out;
    mtTranspose(m, out);
    return out;
}

}  // namespace

namespace tvk {

MirrorRecord& MirrorRecordOf(SceneLists& scene, const RenderableObject* object)
{
    if (MirrorRecord* found = FindMirrorRecord(scene, object)) return *found;
    // A new record: visibility 0 and no query, so its first reading answers 1.
    MirrorRecord record;
    record.object = object;
    scene.mirrorObjects.push_back(record);
    return scene.mirrorObjects.back();
}

}  // namespace tvk

void Renderer::RenderMirrorViews(uint32_t flags, bool dynamicLights)
{
    tvk::SceneLists& scene = GetSceneLists();
    tvk::NormalListSet& n = scene.normal;
    const bool high = HasHighTargetSet(m_shaderMode);
    const auto query = [this](uint32_t slot) { return OcclusionQueryValue(slot, kKeepQueryReference); };
    std::vector<BOUNDING_VOLUME> boxes;
    for (int32_t m = 0; m < scene.mirrorPlanes.GetInUse(); ++m) {
        // No target for this plane (or, in the high set, no mirror geometry buffer): no view.
        if (!GetMirrorTexture(uint32_t(m)) || (high && !m_mirrorDefer[0].surface)) continue;

        // 1-2: the mirror's objects, their padded boxes, and how much of them was seen.
        boxes.clear();
        BOUNDING_VOLUME overall(VECTOR3(kInsideOut, kInsideOut, kInsideOut), VECTOR3(-kInsideOut, -kInsideOut, -kInsideOut));
        float total = 0.0f;
        for (tvk::RenderList* list : {&n.mirror, &n.mirrorParticles})
            for (const GEOMETRY_RECORD& record : list->values) {
                if (record.key != m) continue;
                const BOUNDING_VOLUME* box = record.object->GetBoundingVolume();
                if (box) {
                    boxes.emplace_back(box->min - kBoxPadLow, box->max + kBoxPadHigh);
                    overall.min = VECTOR3(std::min(overall.min.x, box->min.x), std::min(overall.min.y, box->min.y),
                                          std::min(overall.min.z, box->min.z));
                    overall.max = VECTOR3(std::max(overall.max.x, box->max.x), std::max(overall.max.y, box->max.y),
                                          std::max(overall.max.z, box->max.z));
                }
                tvk::MirrorRecord& visibility = tvk::MirrorRecordOf(scene, record.object);
                // An object with several mirror blocks is read once a frame.
                if (visibility.GetOcclusionQueryFrame(tvk::MirrorQueryParity(m_frameCounter)) == m_frameCounter)
                    total += visibility.GetRenderVisibility();
                else
                    total += tvk::ReadVisibilityRecord(visibility, m_frameCounter, scene.queryRing, query);
            }
        // 3: hidden mirrors are not drawn; what the mirror shows is what touches its objects.
        if (total == 0.0f) continue;
        const PLANE& plane = scene.mirrorPlanes.GetPlane(m);
        mtMirror(scene.mirrorReflection, plane);
        RenderableList reflected;
        World* world = World::GetWorld();
        if (!m_developRender && world && m_camera) {
            world->GetWorldClipper().ClipObjectsToMirror(m_camera, scene.mirrorReflection, plane, overall, reflected);
            for (int32_t i = 0; i < reflected.GetCount();) {
                const BOUNDING_VOLUME* box = reflected[i] ? reflected[i]->GetBoundingVolume() : nullptr;
                const bool touches = box && std::any_of(boxes.begin(), boxes.end(), [&](const BOUNDING_VOLUME& b) {
                                         return mtBoxBoxIntersect(box->min, box->max, b.min, b.max);
                                     });
                if (touches) ++i;
                else reflected.RemoveAt(i);
            }
        }
        PrepareMirrorNormalRenderLists(&reflected, flags);
        tvk::TraceScenePass(*this, tvk::ScenePass::MirrorView);
        // Furred objects only the mirror sees get their light maps (composed in texture space,
        // before the view's clip plane).
        RenderFurLightMaps(scene.mirror.furLightMap, flags);

        // 4-5: the reflected view, clipped at the mirror's plane.
        float clip[4] = {0, 0, 0, 0};
        const MATRIX4 cameraView = m_camera ? m_camera->GetViewMatrix() : MATRIX4::IdentityMatrix;
        const MATRIX4 cameraViewProj = m_camera ? m_camera->GetViewProjMatrix() : MATRIX4::IdentityMatrix;
        ClipSpacePlane(plane, cameraViewProj, clip);
        const MATRIX4 savedView = m_view, savedViewProj = m_viewProj;
        SetRenderMirror(true);
        m_view = TransposedOf(scene.mirrorReflection * cameraView);
        m_viewProj = TransposedOf(scene.mirrorReflection * cameraViewProj);
        SetClipPlane(1, clip);
        const tvk::RecordPointerList* opaque = &scene.mirror.opaque.pointers;

        // 6-7: the reflected opaque objects, lit.
        if (high) {
            BeginRenderToMirrorAntialiased(kMirrorGeometryBuffer);
            RenderDefer(opaque, flags);
            EndRenderToMirrorAntialiased(kMirrorGeometryBuffer);
            CopyMaterialRows();
        }
        BeginRenderToMirrorAntialiased(uint32_t(m));
        if (!high) {
            if (m_directionalLight) RenderAmbientDirectional(opaque, flags);
            else RenderAmbient(opaque, flags);
            if (dynamicLights) RenderDynamic(opaque, flags);
        } else {
            // The shade passes draw the whole view: the plane clips nothing of theirs.
            SetClipPlane(0, clip);
            if (m_directionalLight) RenderShadeAmbientDirectional(flags);
            else RenderShadeAmbient(flags);
            if (dynamicLights) RenderShadeDynamic(flags);
            SetClipPlane(1, clip);
        }
        // 8: the sky behind the reflection.
        if (scene.environment.Count() > 0) {
            SetDepthRange(0.99f, 1.0f);
            SetClipPlane(0, clip);
            RenderEnvironment(&scene.environment.pointers, flags);
            SetClipPlane(1, clip);
            SetDepthRange(0.01f, 0.99f);
        }
        // 9: the reflected blended objects and particles.
        SetColorWrite(0, kMirrorColorRGB);
        if (scene.mirror.transparent.Count() > 0) {
            const tvk::RecordPointerList* blended = &scene.mirror.transparent.pointers;
            if (m_directionalLight) RenderAmbientDirectional(blended, flags | kMirrorTransparent);
            else RenderAmbient(blended, flags | kMirrorTransparent);
            if (dynamicLights) RenderDynamicEx(blended, flags | kMirrorTransparent);
        }
        // The frame's ordinary particles, every group in order (zones with their own field of
        // view stay out of mirrors).
        if ((flags & kMirrorNoParticles) == 0) RenderMirrorParticles();
        SetColorWrite(0, kMirrorColorAll);

        // 10: back to the camera's view.
        EndRenderToMirrorAntialiased(uint32_t(m));
        SetRenderMirror(false);
        m_view = savedView;
        m_viewProj = savedViewProj;
        SetClipPlane(0, clip);
    }
}

void Renderer::RenderSortedEntry(GEOMETRY_RECORD* entry, uint32_t flags, bool dynamicLights)
{
    if (!entry || !entry->material) return;
    // The entry alone, with its trailing null record.
    RecordPointerList alone;
    alone.Add(entry);
    alone.Add(nullptr);
    switch (entry->material->GetShaderType()) {
    case tvk::ST_REFRACTION:
        RenderAlphaMask(&alone, flags);
        RenderRefraction(&alone, flags);
        return;
    case tvk::ST_MIRROR:
        RenderAlphaMask(&alone, flags);
        RenderMirror(&alone, flags);
        return;
    case tvk::ST_XRAY:
        RenderXRAY(&alone, flags);
        return;
    case tvk::ST_PHONG:
    case tvk::ST_TREES:
    case tvk::ST_GRASS:
    case tvk::ST_LAYER:
        if (m_directionalLight) RenderAmbientDirectional(&alone, flags | kMirrorTransparent);
        else RenderAmbient(&alone, flags | kMirrorTransparent);
        if (dynamicLights) RenderDynamic(&alone, flags | kMirrorTransparent);
        return;
    default:
        return;
    }
}
