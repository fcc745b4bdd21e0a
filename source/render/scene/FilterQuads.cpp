// FilterQuads.cpp: the filter quads every screen pass draws, and where they lie.
#include "render/scene/FilterQuads.h"

#include <algorithm>

#include "render/Renderer.h"

namespace tvk {
namespace {

// Register of the screen transform (rows 0..3) in the Simple vertex programs.
constexpr uint32_t kFilterTransformRegister = 28;
// Vertex declarations: position and one coordinate (x, y, z, u, v); position and 3..5 sets (x, y
// and one (u, v) per set) from 32 + sets.
constexpr uint32_t kDeclPlainQuad = 41;
// Added to the number of sets, so three, four and five sets use declarations 35, 36 and 37.
constexpr uint32_t kDeclFirstSets = 32;
// Sizes the packed vertex array in DrawFilterQuad. IsFilterQuadSetCount accepts at most 10
// vectors, which is 5 sets, so the two limits have to change together.
constexpr uint32_t kMaxQuadSets = 5;

// Without useViewport the rectangle keeps its default span of 0 to 1. Otherwise the viewport's
// edges become fractions of the screen: x 320 and width 640 on a screen 1280 wide give 0.25 to
// 0.75.
void FilterViewportSpan(bool useViewport, const gfx::Viewport& v, uint32_t sw, uint32_t sh, FilterQuadRect& r)
{
    if (!useViewport) return;
    // At least 1, so a screen size of zero does not divide by zero.
    const float w = float(std::max(sw, 1u)), h = float(std::max(sh, 1u));
    r.uL = float(v.x) / w;
    r.uR = float(v.x + v.width) / w;
    r.vT = float(v.y) / h;
    r.vB = float(v.y + v.height) / h;
}

}  // namespace

FilterQuadRect FilterQuadForTarget(int32_t width, int32_t height, bool useViewport, const gfx::Viewport& viewport,
                                   uint32_t screenWidth, uint32_t screenHeight)
{
    FilterQuadRect r;
    // The near edge stays at the default -0.5, so ending at width - 0.5 makes the quad exactly
    // width pixels wide: 256 runs from -0.5 to 255.5.
    r.x1 = float(width) - 0.5f;
    r.y1 = float(height) - 0.5f;
    FilterViewportSpan(useViewport, viewport, screenWidth, screenHeight, r);
    return r;
}

// The viewport's near edges round down and its far edges round up to whole cells of the divisor,
// then both are scaled by the multiplier. With divisor 10, multiplier 4, x 15 and width 100, x0 is
// 4 * 1 = 4 and x1 is 4 * (124 / 10) = 48, so the quad is 44 pixels wide and ends at 43.5.
FilterQuadRect FilterQuadForReducedViewport(int32_t divisor, int32_t multiplier, bool useViewport,
                                            const gfx::Viewport& v, uint32_t screenWidth, uint32_t screenHeight)
{
    // A divisor below 1 counts as 1, which keeps the integer divisions below from dividing by
    // zero.
    const uint32_t d = uint32_t(std::max(divisor, 1));
    const float m = float(multiplier);
    const float x0 = m * float(v.x / d), x1 = m * float((v.x + v.width + d - 1) / d);
    const float y0 = m * float(v.y / d), y1 = m * float((v.y + v.height + d - 1) / d);
    FilterQuadRect r;
    // Only the size enters the position, because the quad starts at -0.5 of its target; the offset
    // x0 matters for the coordinates alone.
    r.x1 = x1 - x0 - 0.5f;
    r.y1 = y1 - y0 - 0.5f;
    if (useViewport) {
        // The source's size takes the same integer steps as the edges: 1280 / 10 * 4 is 512, so
        // the example above maps 4 / 512 to 48 / 512. The lower limit of 1 covers a screen smaller
        // than the divisor.
        const float w = std::max(m * float(screenWidth / d), 1.0f), h = std::max(m * float(screenHeight / d), 1.0f);
        r.uL = x0 / w;
        r.uR = x1 / w;
        r.vT = y0 / h;
        r.vB = y1 / h;
    }
    return r;
}

// Same coordinates as FilterQuadForTarget, but the size comes from the viewport. The viewport's x
// and y do not move the quad, they only shift the coordinates.
FilterQuadRect FilterQuadForViewport(bool useViewport, const gfx::Viewport& viewport, uint32_t screenWidth,
                                     uint32_t screenHeight)
{
    FilterQuadRect r;
    r.x1 = float(viewport.width) - 0.5f;
    r.y1 = float(viewport.height) - 0.5f;
    FilterViewportSpan(useViewport, viewport, screenWidth, screenHeight, r);
    return r;
}

}  // namespace tvk

// ---------------------------------------------------------------------------------------------
// The renderer's quads

void Renderer::DrawFilterQuad(const float corners[4], const float uv[4], float z, const VECTOR4* sets, int32_t count)
{
    // Every quad form of the renderer ends here. The corners come as x0, x1, y0, y1 and the span
    // as left, right, top, bottom, not as pairs per corner.
    if (!m_device) return;
    const float x0 = corners[0], x1 = corners[1], y0 = corners[2], y1 = corners[3];
    const float uL = uv[0], uR = uv[1], vT = uv[2], vB = uv[3];
    // The corners run around the rectangle from (x0, y0) over (x1, y0) and (x1, y1) to (x0, y1),
    // the order a fan of two triangles needs. The components of the corner sets follow the same
    // order.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    // The transform is uploaded with each quad, so m_ex has to hold the wanted one before the
    // call.
    m_device->SetVertexShaderConstantF(tvk::kFilterTransformRegister, &m_ex.m[0][0], 4);
    // Only the plain quad carries z; vertices with corner sets hold x and y alone, so z has no
    // effect on them.
    if (!sets) {
        const float us[4] = {uL, uR, uR, uL}, vs[4] = {vT, vT, vB, vB};
        float vertices[4][5];
        for (int c = 0; c < 4; ++c) {
            vertices[c][0] = xs[c];
            vertices[c][1] = ys[c];
            vertices[c][2] = z;
            vertices[c][3] = us[c];
            vertices[c][4] = vs[c];
        }
        DrawPrimitive(tvk::kDeclPlainQuad, tvk::gfx::PrimitiveType::TriangleFan, 2, 4, sizeof(vertices[0]), vertices);
        return;
    }
    // This has to come before the packing, since a larger count would write past the end of the
    // packed array.
    if (!tvk::IsFilterQuadSetCount(count)) return;
    const uint32_t n = uint32_t(count) / 2;
    // In floats: 8, 10 or 12 for three, four or five sets. The vertices lie this close together
    // even though the array has room for the largest case.
    const uint32_t stride = 2 + 2 * n;
    float packed[4 * (2 + 2 * tvk::kMaxQuadSets)];
    for (uint32_t c = 0; c < 4; ++c) {
        float* vertex = packed + c * stride;
        vertex[0] = xs[c];
        vertex[1] = ys[c];
        for (uint32_t k = 0; k < n; ++k) {
            // The vector is read as four floats in a row starting at x, so component c belongs to
            // corner c.
            const float* su = &sets[2 * k].x;
            const float* sv = &sets[2 * k + 1].x;
            // A set's value is a fraction of the span: 0.5 in a span of 0.25 to 0.75 gives 0.5,
            // and 1 gives 0.75.
            vertex[2 + 2 * k] = uL + (uR - uL) * su[c];
            vertex[3 + 2 * k] = vT + (vB - vT) * sv[c];
        }
    }
    DrawPrimitive(tvk::kDeclFirstSets + n, tvk::gfx::PrimitiveType::TriangleFan, 2, 4, stride * sizeof(float), packed);
}

void Renderer::RenderFilterQuad(int32_t width, int32_t height, float z, bool useViewport, const VECTOR4* sets,
                                int32_t count)
{
    const tvk::FilterQuadRect r =
        tvk::FilterQuadForTarget(width, height, useViewport, m_viewport, m_screenWidth, m_screenHeight);
    const float corners[4] = {r.x0, r.x1, r.y0, r.y1}, uv[4] = {r.uL, r.uR, r.vT, r.vB};
    DrawFilterQuad(corners, uv, z, sets, count);
}

void Renderer::RenderFilterQuadToViewport(int32_t divisor, int32_t multiplier, float z, bool useViewport,
                                          const VECTOR4* sets, int32_t count)
{
    // Draws nothing for a divisor of zero or less, whereas FilterQuadForReducedViewport by itself
    // would raise it to 1.
    if (divisor <= 0) return;
    const tvk::FilterQuadRect r = tvk::FilterQuadForReducedViewport(divisor, multiplier, useViewport, m_viewport,
                                                                    m_screenWidth, m_screenHeight);
    const float corners[4] = {r.x0, r.x1, r.y0, r.y1}, uv[4] = {r.uL, r.uR, r.vT, r.vB};
    DrawFilterQuad(corners, uv, z, sets, count);
}

void Renderer::RenderFilterQuadToViewport(float z, bool useViewport, const VECTOR4* sets, int32_t count)
{
    const tvk::FilterQuadRect r = tvk::FilterQuadForViewport(useViewport, m_viewport, m_screenWidth, m_screenHeight);
    const float corners[4] = {r.x0, r.x1, r.y0, r.y1}, uv[4] = {r.uL, r.uR, r.vT, r.vB};
    DrawFilterQuad(corners, uv, z, sets, count);
}

void Renderer::RenderFilterQuadTTT(float x0, float x1, float y0, float y1, float uSpan, float uStart, float vSpan,
                                   float vStart, const VECTOR4* sets)
{
    const float corners[4] = {x0, x1, y0, y1}, uv[4] = {uStart, uStart + uSpan, vStart, vStart + vSpan};
    // Six vectors make three texture sets. Null sets fall back to the plain quad, since
    // DrawFilterQuad tests them before the count.
    DrawFilterQuad(corners, uv, 0.0f, sets, 6);
}

void Renderer::RenderFilterQuadTTTT(float x0, float x1, float y0, float y1, float uSpan, float uStart, float vSpan,
                                    float vStart, const VECTOR4* sets)
{
    const float corners[4] = {x0, x1, y0, y1}, uv[4] = {uStart, uStart + uSpan, vStart, vStart + vSpan};
    // Eight vectors make four texture sets.
    DrawFilterQuad(corners, uv, 0.0f, sets, 8);
}

void Renderer::RenderFilterQuadTTTTT(float x0, float x1, float y0, float y1, float uSpan, float uStart, float vSpan,
                                     float vStart, const VECTOR4* sets)
{
    const float corners[4] = {x0, x1, y0, y1}, uv[4] = {uStart, uStart + uSpan, vStart, vStart + vSpan};
    // Ten vectors make five texture sets, the most a quad can carry.
    DrawFilterQuad(corners, uv, 0.0f, sets, 10);
}
