// CoronaPass.cpp: the corona pass: the coronas of the visible cells placed on screen, their
// queries of two frames ago read, a small occlusion test quad per corona counted by a query (alpha
// only, depth-tested), then the additive sprites faded by the measured visibility.
#include "render/scene/CoronaPass.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/Transform.h"
#include "render/Renderer.h"
#include "render/ShaderKeys.h"
#include "render/ShaderRegisters.h"
#include "render/scene/ParticlePasses.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneFrame.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "world/World.h"
#include "world/WorldClipper.h"

namespace tvk {
namespace {

constexpr float kTestQuadScale = 0.025f, kTestQuadMin = 2.0f, kTestQuadMax = 32.0f;
constexpr float kSpriteScale = 0.25f, kSpriteMin = 2.0f, kSpriteMax = 2048.0f;

// The point through the view-projection: false when it lies behind the near plane (z < 0).
bool ProjectCorona(const MATRIX4& viewProj, const VECTOR3& point, VECTOR4& clip)
{
    mtTransform4(viewProj, VECTOR4(point.x, point.y, point.z, 1.0f), clip);
    // The w check protects the divisions by w that PlaceCorona makes after a successful call.
    return clip.z >= 0.0f && clip.w != 0.0f;
}

}  // namespace

// Answers false, with the placement untouched, when the corona cannot be seen from this view. On
// success the position is in viewport fractions plus a depth, and the size is a fraction still to
// be scaled by the viewport.
bool PlaceCorona(const CoronaView& view, const CoronaSettings& corona, CoronaPlacement& out)
{
    VECTOR4 clip;
    if (corona.environment) {
        const VECTOR3 d = corona.position - view.environmentCentre;
        const float length = mtLength(d);
        // A corona at the centre itself has no direction, and the length check keeps it from
        // dividing by zero below.
        if (mtDot(d, view.direction) <= 0.0f || length <= 0.0f) return false;
        // Only the direction from the environment centre counts: the point is set one unit from
        // the eye, so moving the camera does not shift the corona against the sky. Its depth is
        // fixed at 1, the far end, and its size is not divided by w, so it does not shrink with
        // distance.
        if (!ProjectCorona(view.viewProj, view.eye + d * (1.0f / length), clip)) return false;
        out.position = VECTOR3(0.5f * clip.x / clip.w + 0.5f, 0.5f - 0.5f * clip.y / clip.w, 1.0f);
        out.size = VECTOR2(corona.size * view.projX, corona.size * view.projY);
        return true;
    }
    const VECTOR3 d = corona.position - view.eye;
    const float length = mtLength(d);
    // A positive dot product also means the length is not zero, which the division below relies
    // on.
    if (mtDot(d, view.direction) <= 0.0f) return false;
    // Pulled towards the camera by its offset, unless that would pass the near plane: then it
    // stays in place and draws in front of everything.
    const bool pulled = corona.offset < length - view.zNear;
    // With the corona 10 units away, an offset of 2 and a near plane at 0.1, 2 is below 9.9 and
    // the point moves to 8 units away. An offset of 9.95 fails the test and the depth becomes 0.
    const VECTOR3 point = pulled ? corona.position - d * (corona.offset / length) : corona.position;
    if (!ProjectCorona(view.viewProj, point, clip)) return false;
    // Clip space runs from -1 to 1 with y up, the viewport from 0 to 1 with y down, so x/w = 0
    // gives 0.5 and y/w = 1 gives 0, the top edge.
    out.position = VECTOR3(0.5f * clip.x / clip.w + 0.5f, 0.5f - 0.5f * clip.y / clip.w, pulled ? clip.z / clip.w : 0.0f);
    out.size = VECTOR2(corona.size * view.projX / clip.w, corona.size * view.projY / clip.w);
    return true;
}

// For a size of 0.1 in both directions on a 1280 x 720 viewport, the test half sizes are 3.2 and
// 1.8, the latter raised to 2, and the sprite half sizes are 32 and 18.
CoronaQuads CoronaQuadSizes(const VECTOR2& renderSize, float viewportWidth, float viewportHeight)
{
    CoronaQuads q;
    q.testHalfWidth = std::clamp(renderSize.x * viewportWidth * kTestQuadScale, kTestQuadMin, kTestQuadMax);
    q.testHalfHeight = std::clamp(renderSize.y * viewportHeight * kTestQuadScale, kTestQuadMin, kTestQuadMax);
    // The half sizes are truncated before multiplying, so 3.2 by 2 gives 6. The clamps keep the
    // result between 4 and 1024, so it is never zero.
    q.expectedPixels = uint32_t(q.testHalfWidth) * uint32_t(q.testHalfHeight);
    q.spriteHalfWidth = std::clamp(renderSize.x * viewportWidth * kSpriteScale, kSpriteMin, kSpriteMax);
    q.spriteHalfHeight = std::clamp(renderSize.y * viewportHeight * kSpriteScale, kSpriteMin, kSpriteMax);
    return q;
}

uint32_t ReadCoronaQuery(OcclusionRecords& record, uint32_t frame, uint32_t& ring,
                         const std::function<float(uint32_t)>& queryValue)
{
    // Each corona keeps two query entries, for even and odd frames, so this frame's entry was last
    // filled two frames ago at the latest. Frame 100 uses entry 0 and expects 98 in it; frame 101
    // uses entry 1 and expects 99.
    const int32_t parity = int32_t(frame & 1);
    // If the corona was not placed two frames ago, the entry holds another frame number and the
    // visibility is 0, so a corona coming into view starts out invisible. The old index must be
    // read before the entry is overwritten below.
    const float visibility =
        record.GetOcclusionQueryFrame(parity) == frame - 2 ? queryValue(record.GetOcclusionQueryIndex(parity)) : 0.0f;
    record.SetRenderVisibility(visibility);
    const uint32_t slot = ring;
    record.SetOcclusionQueryFrame(parity, frame);
    record.SetOcclusionQueryIndex(parity, slot);
    // Slots are handed out in turn across all coronas and frames, and the counter wraps at the
    // ring's size.
    ring = (ring + 1) % kQueryRing;
    return slot;
}

}  // namespace tvk

namespace {

namespace Blend = tvk::gfx::Blend;
namespace Cmp = tvk::gfx::Cmp;
constexpr uint32_t kDeclCoronaTest = 40, kDeclCoronaSprite = 41;
constexpr uint32_t kCoronaAlphaReference = 4;
constexpr uint32_t kCoronaWriteAlpha = 8, kCoronaWriteRGB = 7;
// Sprites draw without a depth test: any depth inside the range does.
constexpr float kSpriteDepth = 0.5f;

struct CoronaSpriteVertex {
    float x, y, z, u, v;
};

// The corners of a quad about (x, y) in pixels, in the sprite's corner order.
void CoronaCorners(float x, float y, float hw, float hh, float out[4][2])
{
    const float corners[4][2] = {{x - hw, y - hh}, {x + hw, y - hh}, {x + hw, y + hh}, {x - hw, y + hh}};
    // The 4 x 2 array is copied as eight floats in a row. The corner order must stay in step with
    // kUV in RenderCorona, or the sprite texture turns or flips.
    std::copy(&corners[0][0], &corners[0][0] + 8, &out[0][0]);
}

}  // namespace

void Renderer::RenderCorona(uint32_t)
{
    tvk::ParticleFrame& frame = GetParticleFrame();
    std::vector<Corona*>& coronas = frame.coronas;
    // Clearing before the early returns leaves no coronas of an earlier frame in the shared list.
    coronas.clear();
    World* world = World::GetWorld();
    if (!m_device || !m_camera || !world) return;
    WorldClipper::ClipList found;
    world->GetWorldClipper().GetCoronasFromCells(nullptr, nullptr, found);
    if (found.GetCount() == 0) return;

    tvk::CoronaView view;
    view.eye = m_camera->GetPosition();
    view.direction = m_camera->GetDirection();
    view.viewProj = m_camera->GetViewProjMatrix();
    const MATRIX4& projection = m_camera->GetProjMatrix();
    view.projX = projection.m[0][0];
    view.projY = projection.m[1][1];
    view.zNear = m_camera->GetZNear();
    view.environmentCentre = m_environmentCenter;
    tvk::SceneLists& scene = GetSceneLists();
    const auto query = [this](uint32_t slot) { return OcclusionQueryValue(slot, kKeepQueryReference); };
    std::vector<uint32_t> slots;
    for (ClipObject* object : found) {
        Corona* corona = dynamic_cast<Corona*>(object);
        if (!corona) continue;
        tvk::CoronaPlacement placed;
        const tvk::CoronaSettings settings{corona->GetPosition(), corona->GetSize(), corona->GetOffset(),
                                           corona->GetEnvironment()};
        // Coronas that fail placement take no query slot and have no visibility read.
        if (!tvk::PlaceCorona(view, settings, placed)) continue;
        corona->SetRenderPosition(placed.position);
        corona->SetRenderSize(placed.size);
        // Slots and coronas are added together, so slots[i] belongs to coronas[i] in the test
        // loop. The old result is read here, before this frame's queries begin.
        slots.push_back(tvk::ReadCoronaQuery(*corona, m_frameCounter, scene.queryRing, query));
        coronas.push_back(corona);
    }
    if (coronas.empty()) return;

    const float vw = float(m_viewport.width), vh = float(m_viewport.height);
    // Both passes draw in viewport pixels.
    SetViewProjMatrixExToViewport();
    m_device->SetVertexShaderConstantF(TVK_VC_VIEW_PROJ, GetViewProjMatrixEx(), 4);

    // Occlusion test quads: only alpha is written, nothing blends.
    SetColorWrite(0, kCoronaWriteAlpha);
    // With depth writes also off below, the test quads leave the scene's colour and depth as they
    // were, and one corona's quad cannot hide another's.
    SetAlphaBlend(0, 0, 0);
    SetAlphaTest(0, 0, 0);
    SetCullFace(0, 0);
    SetDepthTest(1, Cmp::LessEqual);
    SetDepthWrite(0);
    SetSimpleVertexShader(TVK_SIMPLE_CORONA_TEST, 0);
    SetSimplePixelShader(TVK_SIMPLE_CORONA_TEST);
    for (size_t i = 0; i < coronas.size(); ++i) {
        const Corona& corona = *coronas[i];
        const COLOR& colour = corona.GetCurrentColor();
        SetVSCColor(COLOR(colour.r, colour.g, colour.b, corona.GetRenderVisibility()));
        const tvk::CoronaQuads q = tvk::CoronaQuadSizes(corona.GetRenderSize(), vw, vh);
        const VECTOR3& at = corona.GetRenderPosition();
        float corners[4][2];
        CoronaCorners(at.x * vw, at.y * vh, q.testHalfWidth, q.testHalfHeight, corners);
        VECTOR3 quad[4];
        // The depth from PlaceCorona decides the test: 1 passes only where nothing nearer has been
        // drawn, and 0 passes everywhere.
        for (int c = 0; c < 4; ++c) quad[c] = VECTOR3(corners[c][0], corners[c][1], at.z);
        OcclusionQueryBegin(slots[i], q.expectedPixels);
        DrawPrimitive(kDeclCoronaTest, tvk::gfx::PrimitiveType::TriangleFan, 2, 4, sizeof(VECTOR3), quad);
        // The same reference value is given here and when the result is read, so both must change
        // together.
        OcclusionQueryEnd(slots[i], kKeepQueryReference);
    }

    // Sprites: added over the scene, faded by their visibility.
    SetColorWrite(0, kCoronaWriteRGB);
    SetAlphaBlend(1, Blend::SrcAlpha, Blend::One);
    SetAlphaTest(1, Cmp::GreaterEqual, kCoronaAlphaReference);
    // Hiding is left to the measured visibility, so scene geometry does not cut into a sprite; it
    // dims as a whole.
    SetDepthTest(0, Cmp::Always);
    SetTextureAddressClamp(0);
    SetTextureFilterBilinear(0);
    SetSimpleVertexShader(TVK_SIMPLE_CORONA_SPRITE, 0);
    SetSimplePixelShader(TVK_SIMPLE_CORONA_SPRITE);
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Corona* corona : coronas) {
        const COLOR& colour = corona->GetCurrentColor();
        // This frame's alpha is the visibility measured two frames ago; the queries just issued
        // are read when the same entry comes round again.
        SetVSCColor(COLOR(colour.r, colour.g, colour.b, corona->GetRenderVisibility()));
        SetTexture(0, corona->GetTexture());
        const tvk::CoronaQuads q = tvk::CoronaQuadSizes(corona->GetRenderSize(), vw, vh);
        const VECTOR3& at = corona->GetRenderPosition();
        float corners[4][2];
        CoronaCorners(at.x * vw, at.y * vh, q.spriteHalfWidth, q.spriteHalfHeight, corners);
        CoronaSpriteVertex quad[4];
        for (int c = 0; c < 4; ++c) quad[c] = {corners[c][0], corners[c][1], kSpriteDepth, kUV[c][0], kUV[c][1]};
        DrawPrimitive(kDeclCoronaSprite, tvk::gfx::PrimitiveType::TriangleFan, 2, 4, sizeof(CoronaSpriteVertex), quad);
    }
    SetTextureFilterNone(0);
    // The list holds plain pointers to coronas of the world, so it is emptied before returning
    // rather than left to outlast them.
    coronas.clear();
}
