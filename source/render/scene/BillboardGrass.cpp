// BillboardGrass.cpp: the billboard grass quads and their pre-draw in the deferred pass, the
// solid and textured debug views and the console pass.
#include "render/scene/BillboardGrass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/BuildSwitches.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassCollection.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "scene/Camera.h"

namespace {

// The billboard vertex layout (position, three byte words) among the renderer's declarations.
constexpr uint32_t kBillboardDeclaration = 50;
// Sampler of the billboard texture, and the system texture (all white) standing in for it.
constexpr uint32_t kBillboardStage = 3, kBillboardWhiteTexture = 3;
// Thirteen bits remain above the shift, so a fade up to 8191 fits the word; 4096 becomes
// 0x80000000. The variation byte takes bits 0 to 7 and bits 8 to 18 stay zero.
constexpr uint32_t kBillboardFadeShift = 19;
// Viewport aspect the view triangle assumes outside the editor, with and without wide screen.
constexpr float kBillboardWideAspect = 0.75f, kBillboardNarrowAspect = 1.0f;
// The debug views' colour for the billboards.
constexpr float kBillboardDebugGrey = 0.5f;

uint32_t BillboardFloatBits(float f)
{
    uint32_t bits;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// The four corners of an item's quad: left-bottom, left-top, right-top, right-bottom.
tvk::BillboardVertex* PutBillboardCorners(tvk::BillboardVertex* out, const BILLBOARD_GRASS_ITEM& item,
                                          const GrassCollection& c, uint32_t packed)
{
    // These words come from the collection alone, so every item of one collection has the same
    // four pairs.
    const uint32_t corners[4][2] = {{c.GetWHSX01(), c.GetUVAO01()},
                                    {c.GetWHSX00(), c.GetUVAO00()},
                                    {c.GetWHSX10(), c.GetUVAO10()},
                                    {c.GetWHSX11(), c.GetUVAO11()}};
    // All four vertices carry the item's base point and the same packed word. Only the corner and
    // texture words tell them apart, so the order of the table above decides the quad's winding.
    for (const auto& corner : corners) *out++ = tvk::BillboardVertex{item.x, item.y, item.z, packed, corner[0], corner[1]};
    // The result points just past the four vertices, so the caller can pass it back in for the
    // next item.
    return out;
}

}  // namespace

namespace tvk {

uint32_t BillboardVariation(const BILLBOARD_GRASS_ITEM& item)
{
    // Each axis has its own multiplier, so swapping two coordinates normally changes the hash. The
    // unsigned products wrap, which is well defined. An item at the origin, with all bits zero,
    // hashes to 0.
    uint32_t h = BillboardFloatBits(item.x) * 0x9E3779B1u ^ BillboardFloatBits(item.y) * 0x85EBCA77u ^
                 BillboardFloatBits(item.z) * 0xC2B2AE3Du;
    // Only the low byte is kept at the end, so the shifts fold the high bits, where a float's
    // exponent lies, down into it.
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
        // A skipped item does not advance the output, so the written quads stay contiguous and the
        // caller can copy the first 4 x written vertices.
        if (!c) continue;
        const float dx = item->x - eye.x, dy = item->y - eye.y, dz = item->z - eye.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Squaring the squared distance gives the fourth power without a root. With an inverse
        // distance of 0.1, an item 10 units away loses 1000 and one 14 units away loses 3841.6, so
        // a scale of 4096 leaves 3096 for the first and 255 for the second.
        const float loss = d2 * d2 * c->GetNGInvDistance();
        // Far beyond the fade range (or not a number): nothing to draw, and nothing to convert.
        if (!(loss < float(int32_t(item->scale) + 1))) continue;
        // The test above keeps the loss small enough for this conversion, which drops the
        // fraction: 3841.6 counts as 3841.
        const int32_t fade = int32_t(item->scale) - int32_t(loss);
        // This also keeps the fade positive, so the unsigned cast and shift below cannot smear a
        // sign into the word.
        if (fade < kMinBillboardFade) continue;
        const uint32_t packed = (uint32_t(fade) << kBillboardFadeShift) | BillboardVariation(*item);
        out = PutBillboardCorners(out, *item, *c, packed);
        ++written;
    }
    return written;
}

uint32_t ConsoleBillboardWord(int16_t fade, uint16_t color)
{
    // Going through uint16_t stops a negative fade from being sign-extended into the upper half of
    // the word.
    const uint32_t f = uint16_t(fade), c = color;
    // The word is built in place: later shifts add up to 8, so the fade ends 19 bits up, its low
    // five bits dropped and bit 5 landing on bit 24. White (0xFFFF) at 4096 comes out as
    // 0x80FFFFFF.
    uint32_t w = (f & ~0x1Fu) << 11;
    // Red's five bits sit at 11 to 15 here, and the remaining shifts carry them to 19 to 23, the
    // top of the third byte.
    w |= c & 0xF800u;
    w <<= 3;
    w |= c & 0x7E0u;
    w <<= 2;
    // Two fields at once: blue's five bits go to the top of the low byte, and red's top three bits
    // (0xE000) fill the three empty places below red.
    w |= c & 0xE01Fu;
    w <<= 3;
    // The last gaps are filled by repetition: blue's top three bits go to bits 0 to 2 and green's
    // top two to bits 8 and 9, so a full channel reaches 255 rather than 248 or 252.
    w |= (((c >> 1) & 0xEu) | (c & 0x600u)) >> 1;
    return w;
}

uint32_t WriteConsoleBillboardQuads(BILLBOARD_GRASS_ITEM* const* items, uint32_t count, BillboardVertex* out)
{
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const BILLBOARD_GRASS_ITEM* item = items[i];
        if (!item || !item->collection) continue;
        // The scale goes in unchanged as the fade; no eye position is needed because distance
        // plays no part here.
        out = PutBillboardCorners(out, *item, *item->collection, ConsoleBillboardWord(item->scale, item->color));
        ++written;
    }
    return written;
}

}  // namespace tvk

void Renderer::RenderLoopDrawBillboardGrass(BILLBOARD_GRASS_ITEM** items, uint32_t count)
{
    if (!items || !m_camera) return;
    // The stack array below holds exactly one batch, so a larger count is cut and the rest
    // dropped. DrawVisibleBillboardGrass therefore splits its list into batches of this size.
    if (count > tvk::kBillboardBatch) count = tvk::kBillboardBatch;
    tvk::BillboardVertex quads[tvk::kBillboardBatch * 4];
    // The quads are built locally first because BeginDrawQuads needs the final number, which is
    // known only after the faded items are left out.
    const uint32_t written = tvk::WriteBillboardQuads(items, count, m_camera->GetPosition(), quads);
    if (written == 0) return;
    void* data = BeginDrawQuads(kBillboardDeclaration, written, sizeof(tvk::BillboardVertex));
    if (!data) return;
    std::memcpy(data, quads, written * 4 * sizeof(tvk::BillboardVertex));
    EndDrawQuads();
}

void Renderer::RenderLoopDrawBillboardGrassWii(BILLBOARD_GRASS_ITEM** items, uint32_t count)
{
    if (!items) return;
    if (count > tvk::kBillboardBatch) count = tvk::kBillboardBatch;
    tvk::BillboardVertex quads[tvk::kBillboardBatch * 4];
    const uint32_t written = tvk::WriteConsoleBillboardQuads(items, count, quads);
    if (written == 0) return;
    void* data = BeginDrawQuads(kBillboardDeclaration, written, sizeof(tvk::BillboardVertex));
    if (!data) return;
    std::memcpy(data, quads, written * 4 * sizeof(tvk::BillboardVertex));
    EndDrawQuads();
}

void Renderer::BindBillboardTexture(TEXTURE_STRUCT* texture)
{
    // A missing texture binds white, so the stage never keeps what an earlier pass left there.
    if (texture) SetTexture(kBillboardStage, texture);
    else SetTexture(kBillboardStage, GetSystemTexture(kBillboardWhiteTexture));
}

void Renderer::RenderBillboardGrass()
{
    if (!m_camera) return;
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    BindBillboardTexture(GrassCollection::GetNGTexture());
    SetSimpleVertexShader(tvk::kBillboardDeferVertex, 0);
    SetSimplePixelShader(tvk::kBillboardDeferPixel);
    DrawVisibleBillboardGrass(false);
}

void Renderer::RenderBillboardGrassDebug(bool textured)
{
    if (!m_camera) return;
    SetVSCColor(COLOR(kBillboardDebugGrey, kBillboardDebugGrey, kBillboardDebugGrey, 1.0f));
    SetAlphaBlend(0, 0, 0);
    if (textured) {
        // The textured program multiplies by a material colour: the billboards have none.
        PSC(TVK_PC_DIFFUSE) = VECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
        UploadPSC(TVK_PC_DIFFUSE, 1);
        SetAlphaTest(1, tvk::gfx::Cmp::GreaterEqual, tvk::kBillboardAlphaReference);
        BindBillboardTexture(GrassCollection::GetNGTexture());
    } else {
        SetAlphaTest(0, 0, 0);
    }
    SetSimpleVertexShader(textured ? tvk::kBillboardTexturedVertex : tvk::kBillboardSolidVertex, 0);
    SetSimplePixelShader(textured ? tvk::kBillboardTexturedPixel : tvk::kBillboardSolidPixel);
    DrawVisibleBillboardGrass(false);
    // The textured view turned the alpha test on; switching it off here keeps it from reaching
    // later draws.
    SetAlphaTest(0, 0, 0);
}

void Renderer::RenderBillboardGrassConsole()
{
    if (!m_camera) return;
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(1, tvk::gfx::Cmp::GreaterEqual, tvk::kBillboardAlphaReference);
    BindBillboardTexture(GrassCollection::GetWiiTexture());
    SetSimpleVertexShader(tvk::kBillboardConsoleVertex, 0);
    SetSimplePixelShader(tvk::kBillboardConsolePixel);
    DrawVisibleBillboardGrass(true);
    SetAlphaTest(0, 0, 0);
}

void Renderer::DrawVisibleBillboardGrass(bool console)
{
    if (!m_camera) return;
    // The view triangle on the ground plane, out to the billboards' distance.
    const float aspect =
        g_is_editor_version ? GetAspectRatio() : (m_wideScreen ? kBillboardWideAspect : kBillboardNarrowAspect);
    const float d = console ? GrassCollection::GetWiiDistance() : GrassCollection::GetNGDistance();
    // Half the width of the view at distance d. The aspect is height over width, so dividing
    // widens it: a 90 degree field at d = 100 and aspect 0.75 gives about 133. An aspect of zero
    // or less collapses the triangle to a line instead of dividing by zero.
    const float w = aspect > 0.0f ? std::tan(m_camera->GetFov() * 0.5f) * d / aspect : 0.0f;
    const VECTOR3 p = m_camera->GetPosition();
    const VECTOR3 direction = m_camera->GetDirection();
    const VECTOR3 right = m_camera->GetRightVector();
    // VECTOR2's y holds world z here. The direction is not rescaled after its height is dropped,
    // so a unit direction pitched 60 degrees reaches only half of d.
    const VECTOR2 ahead(p.x + direction.x * d, p.z + direction.z * d);
    const VECTOR2 triangle[3] = {VECTOR2(p.x, p.z), VECTOR2(ahead.x + right.x * w, ahead.y + right.z * w),
                                 VECTOR2(ahead.x - right.x * w, ahead.y - right.z * w)};
    const VECTOR2 view(direction.x, direction.z);
    if (console) {
        BillboardGrassGenerator::ClipAndSortWii(view, triangle, 3);
        BillboardGrassGenerator::RenderWii();
    } else {
        BillboardGrassGenerator::ClipAndSortNG(view, triangle, 3);
        BillboardGrassGenerator::RenderNG();
    }
    BILLBOARD_GRASS_ITEM** items = console ? BillboardGrassGenerator::GetRenderableItemArrayWii()
                                           : BillboardGrassGenerator::GetRenderableItemArrayNG();
    const int32_t count = console ? BillboardGrassGenerator::GetRenderableItemCountWii()
                                  : BillboardGrassGenerator::GetRenderableItemCountNG();
    const int32_t batch = int32_t(tvk::kBillboardBatch);
    // A null array or a count of zero or less draws nothing. The last batch takes what remains:
    // 200 items go out as 80, 80 and 40.
    for (int32_t first = 0; items && first < count; first += batch) {
        const uint32_t taken = uint32_t(std::min(count - first, batch));
        if (console) RenderLoopDrawBillboardGrassWii(items + first, taken);
        else RenderLoopDrawBillboardGrass(items + first, taken);
    }
}
