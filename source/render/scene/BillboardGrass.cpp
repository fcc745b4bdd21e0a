// BillboardGrass.cpp: the billboard grass quads and their pre-draw in the deferred pass.
#include "render/scene/BillboardGrass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/BuildSwitches.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassCollection.h"
#include "render/Renderer.h"
#include "scene/Camera.h"

namespace {

// The billboard vertex layout (position, three byte words) among the renderer's declarations.
constexpr uint32_t kBillboardDeclaration = 50;
// Simple programs of the billboards: the quad facing the camera, and the geometry-buffer write.
constexpr uint32_t kBillboardVertexShader = 31, kBillboardPixelShader = 15;
// Sampler of the billboard texture, and the system texture (all white) standing in for it.
constexpr uint32_t kBillboardStage = 3, kBillboardWhiteTexture = 3;
constexpr uint32_t kBillboardFadeShift = 19;
// Viewport aspect the view triangle assumes outside the editor, with and without wide screen.
constexpr float kBillboardWideAspect = 0.75f, kBillboardNarrowAspect = 1.0f;

uint32_t BillboardFloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

}  // namespace

namespace tvk {

uint32_t BillboardVariation(const BILLBOARD_GRASS_ITEM& item)
{
    uint32_t h = BillboardFloatBits(item.x) * 0x9E3779B1u ^ BillboardFloatBits(item.y) * 0x85EBCA77u ^
                 BillboardFloatBits(item.z) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h & 0xFFu;
}

uint32_t WriteBillboardQuads(BILLBOARD_GRASS_ITEM* const* items, uint32_t count, const VECTOR3& eye,
                             BillboardVertex* out)
{
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const BILLBOARD_GRASS_ITEM* item = items[i];
        const GrassCollection* c = item ? item->collection : nullptr;
        if (!c) continue;
        const float dx = item->x - eye.x, dy = item->y - eye.y, dz = item->z - eye.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float loss = d2 * d2 * c->GetNGInvDistance();
        // Far beyond the fade range (or not a number): nothing to draw, and nothing to convert.
        if (!(loss < float(int32_t(item->scale) + 1))) continue;
        const int32_t fade = int32_t(item->scale) - int32_t(loss);
        if (fade < kMinBillboardFade) continue;
        const uint32_t packed = (uint32_t(fade) << kBillboardFadeShift) | BillboardVariation(*item);
        const uint32_t corners[4][2] = {{c->GetWHSX01(), c->GetUVAO01()},
                                        {c->GetWHSX00(), c->GetUVAO00()},
                                        {c->GetWHSX10(), c->GetUVAO10()},
                                        {c->GetWHSX11(), c->GetUVAO11()}};
        for (const auto& corner : corners)
            *out++ = BillboardVertex{item->x, item->y, item->z, packed, corner[0], corner[1]};
        ++written;
    }
    return written;
}

}  // namespace tvk

void Renderer::RenderLoopDrawBillboardGrass(BILLBOARD_GRASS_ITEM** items, uint32_t count)
{
    if (!items || !m_camera) return;
    if (count > tvk::kBillboardBatch) count = tvk::kBillboardBatch;
    tvk::BillboardVertex quads[tvk::kBillboardBatch * 4];
    const uint32_t written = tvk::WriteBillboardQuads(items, count, m_camera->GetPosition(), quads);
    if (written == 0) return;
    void* data = BeginDrawQuads(kBillboardDeclaration, written, sizeof(tvk::BillboardVertex));
    if (!data) return;
    std::memcpy(data, quads, written * 4 * sizeof(tvk::BillboardVertex));
    EndDrawQuads();
}

void Renderer::RenderBillboardGrass()
{
    if (!m_camera) return;
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    if (TEXTURE_STRUCT* texture = GrassCollection::GetNGTexture()) SetTexture(kBillboardStage, texture);
    else SetTexture(kBillboardStage, GetSystemTexture(kBillboardWhiteTexture));
    SetSimpleVertexShader(kBillboardVertexShader, 0);
    SetSimplePixelShader(kBillboardPixelShader);

    // The view triangle on the ground plane, out to the billboards' distance.
    const float aspect =
        g_is_editor_version ? GetAspectRatio() : (m_wideScreen ? kBillboardWideAspect : kBillboardNarrowAspect);
    const float d = GrassCollection::GetNGDistance();
    const float w = aspect > 0.0f ? std::tan(m_camera->GetFov() * 0.5f) * d / aspect : 0.0f;
    const VECTOR3 p = m_camera->GetPosition();
    const VECTOR3 direction = m_camera->GetDirection();
    const VECTOR3 right = m_camera->GetRightVector();
    const VECTOR2 ahead(p.x + direction.x * d, p.z + direction.z * d);
    const VECTOR2 triangle[3] = {VECTOR2(p.x, p.z), VECTOR2(ahead.x + right.x * w, ahead.y + right.z * w),
                                 VECTOR2(ahead.x - right.x * w, ahead.y - right.z * w)};
    BillboardGrassGenerator::ClipAndSortNG(VECTOR2(direction.x, direction.z), triangle, 3);
    BillboardGrassGenerator::RenderNG();
    BILLBOARD_GRASS_ITEM** items = BillboardGrassGenerator::GetRenderableItemArrayNG();
    const int32_t count = BillboardGrassGenerator::GetRenderableItemCountNG();
    const int32_t batch = int32_t(tvk::kBillboardBatch);
    for (int32_t first = 0; items && first < count; first += batch)
        RenderLoopDrawBillboardGrass(items + first, uint32_t(std::min(count - first, batch)));
}
