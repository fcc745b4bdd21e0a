// RendererImmediate.cpp: immediate 2-D and 3-D drawing and text (what the GUI, the console, debug
// lines and the frame statistics draw with), with the screen-space transforms and the colour
// constants they use.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/StringUtils.h"
#include "render/CharManager.h"
#include "render/Renderer.h"

namespace {

using namespace tvk::gfx;

// Vertex registers: the colours and the screen transform (rows 0..3).
constexpr uint32_t kColorRegister = 0;
// Four registers from here, 28 to 31, take either m_ex or m_viewProj, so the matrix uploaded last
// is the one the next draw uses.
constexpr uint32_t kTransformRegister = 28;
// Declarations of the immediate layouts.
constexpr uint32_t kDecl2D = 32, kDecl2DTex = 33, kDecl2DTwoTex = 34, kDecl3D = 40, kDecl3DColor = 48,
                   kDecl3DColorTex = 49;
// Text control codes.
constexpr wchar16 kSpace = 1, kWideSpace = 2, kTab = 3, kColorChange = 4, kLastControl = 31;
// Text alpha test: coverage of at least 4.
constexpr uint32_t kTextAlphaRef = 4;

// The product a x b of row-vector matrices.
MATRIX4 Multiply(const MATRIX4& a, const MATRIX4& b)
{
    // With row vectors v(ab) equals (va)b, so a is the step applied first and b the one that
    // follows it.
    MATRIX4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

// Turns a row-vector matrix, whose translation sits in the fourth row, into the layout of the
// shader registers, where each row yields one output component and the translation sits in the
// fourth column.
MATRIX4 Transpose(const MATRIX4& m)
{
    MATRIX4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[c][r];
    return out;
}

// Takes the sixteen values row by row. The callers use it for both layouts: matrices written
// directly for the registers, and row-vector matrices that go through Transpose afterwards.
MATRIX4 Rows(float a00, float a01, float a02, float a03, float a10, float a11, float a12, float a13, float a20,
             float a21, float a22, float a23, float a30, float a31, float a32, float a33)
{
    MATRIX4 m;
    const float values[16] = {a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33};
    std::memcpy(m.m, values, sizeof(values));
    return m;
}

// Alpha is the top byte, then red, green and blue, each scaled to 0..1. For example 0xFF8040FF
// gives red 0.502, green 0.251, blue 1 and alpha 1.
COLOR FromArgb(uint32_t argb)
{
    return COLOR(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
                 float(argb >> 24) / 255.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transforms and constants

void Renderer::SetViewProjMatrix(const MATRIX4& m) { m_viewProj = Transpose(m); }

// Only stores the matrix. UploadPrimTransform computes m_ex anew for every transform type except
// 3, so a matrix set here lasts until the next such upload.
void Renderer::SetViewProjMatrixEx(const MATRIX4& m) { m_ex = Transpose(m); }

// Maps pixels to clip space with y pointing down. For a width of 1280, x = 0 gives -1, 640 gives 0
// and 1280 gives 1, while y = 0 gives 1, the top edge.
void Renderer::SetViewProjMatrixEx(int32_t width, int32_t height)
{
    // Sizes below 1 are raised to 1, which keeps the divisions below from dividing by zero.
    const float w = float(std::max(width, 1)), h = float(std::max(height, 1));
    // These rows are already in register layout, with the offsets in the last column, so no
    // Transpose follows.
    m_ex = Rows(2.0f / w, 0, 0, -1, 0, -2.0f / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1);
}

void Renderer::SetViewProjMatrixExToViewport()
{
    // Only the size enters the matrix, not the viewport's x and y, so 2-D coordinates count from
    // the viewport's own corner.
    SetViewProjMatrixEx(int32_t(m_viewport.width), int32_t(m_viewport.height));
}

// Sizes the mapping by the whole tiles the viewport touches, counted from the tile holding its
// first pixel to the one holding its last. A tile size of zero or less leaves m_ex as it was.
void Renderer::SetViewProjMatrixExToViewport(int32_t tile, int32_t scale)
{
    if (tile <= 0) return;
    const uint32_t n = uint32_t(tile);
    const auto ceilDiv = [](uint32_t a, uint32_t b) { return (a + b - 1) / b; };
    // For x = 10, width = 100 and tiles of 8, the end rounds up to 14 and the start rounds down to
    // 1, which makes 13 tiles; a scale of 8 then gives a width of 104.
    const int32_t w = int32_t(ceilDiv(m_viewport.x + m_viewport.width, n) - m_viewport.x / n) * scale;
    const int32_t h = int32_t(ceilDiv(m_viewport.y + m_viewport.height, n) - m_viewport.y / n) * scale;
    SetViewProjMatrixEx(w, h);
}

// Places flat 2-D drawing at the depth m_depth3D without changing its position or size on the
// screen.
void Renderer::SetViewProjMatrixExDepth3D()
{
    const float d = m_depth3D, w = float(std::max(m_viewport.width, 1u)), h = float(std::max(m_viewport.height, 1u));
    // Every row carries the factor d and w becomes d, so the perspective divide gives back the
    // plain pixel mapping. Depth becomes 1.00005 - 0.100005 / d, which is 0 at d = 0.1 and reaches
    // 1 near d = 2000.
    m_ex = Rows(2.0f * d / w, 0, 0, -d, 0, -2.0f * d / h, 0, d, 0, 0, 0, 1.00005f * d - 0.100005f, 0, 0, 0, d);
}

// Turns 2-D drawing about a vertical axis through a centre given in pixels, with perspective. The
// sine and cosine come ready made in z and w of m_rotation3DCenter.
void Renderer::SetViewProjMatrixExRotation3D()
{
    const float w = float(std::max(m_viewport.width, 1u)), h = float(std::max(m_viewport.height, 1u));
    const float cx = m_rotation3DCenter.x, cy = m_rotation3DCenter.y, s = m_rotation3DCenter.z, c = m_rotation3DCenter.w;
    // Moves the centre to the origin and scales so that half the viewport's width or height
    // becomes 1.
    const MATRIX4 m1 = Rows(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1, 0, -2.0f * cx / w, -2.0f * cy / h, 0, 1);
    const MATRIX4 m2 = Rows(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
    // Adds the perspective: w becomes z + 2 while x and y are doubled, so points with z = 0 keep
    // their size. With s = 0.5 and c = 0.866, a point at x = 1 lands at 0.69 and one at x = -1 at
    // -1.15.
    const MATRIX4 m3 = Rows(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, 1.5f, 2);
    // Goes back to pixels around the centre. With s = 0 and c = 1 the first four steps cancel out,
    // and x and y return to where they started.
    const MATRIX4 m4 = Rows(w / 2.0f, 0, 0, 0, 0, h / 2.0f, 0, 0, 0, 0, 1, 0, cx, cy, 0, 1);
    // The pixel-to-clip mapping as a row-vector matrix.
    const MATRIX4 m5 = Rows(2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1);
    // The steps apply from m1 to m5, and the product is transposed once at the end because all
    // five are row-vector matrices.
    m_ex = Transpose(Multiply(Multiply(Multiply(Multiply(m1, m2), m3), m4), m5));
}

// Picks the transform for 2-D drawing and text. It uses m_device without a test, so callers must
// have checked it first, as those here do.
void Renderer::UploadPrimTransform()
{
    switch (m_primTransformType) {
    case 1: SetViewProjMatrixExRotation3D(); break;
    case 2: SetViewProjMatrixExDepth3D(); break;
    // UploadViewProj writes the same registers, so this case has to return before m_ex would
    // overwrite them.
    case 3: UploadViewProj(); return;
    // The matrix is computed again for each draw, so a changed viewport takes effect without any
    // further call.
    default: SetViewProjMatrixExToViewport(); break;
    }
    m_device->SetVertexShaderConstantF(kTransformRegister, &m_ex.m[0][0], 4);
}

void Renderer::UploadViewProj() { m_device->SetVertexShaderConstantF(kTransformRegister, &m_viewProj.m[0][0], 4); }

void Renderer::SetVSCColor(const COLOR& color)
{
    // Passes four floats starting at r, which relies on r, g, b and a lying next to each other in
    // COLOR.
    if (m_device) m_device->SetVertexShaderConstantF(kColorRegister, &color.r, 1);
}

void Renderer::SetVSCColor(const COLOR& first, const COLOR& second)
{
    if (!m_device) return;
    // The two colours are separate objects, so they are copied into one array to fill registers 0
    // and 1 in a single call.
    const float both[8] = {first.r, first.g, first.b, first.a, second.r, second.g, second.b, second.a};
    m_device->SetVertexShaderConstantF(kColorRegister, both, 2);
}

// ---------------------------------------------------------------------------------------------
// Lines and triangles

void Renderer::DrawSetupLines(bool)
{
    // Alpha blending over the target, no alpha test, both faces.
    SetAlphaBlend(1, Blend::SrcAlpha, Blend::InvSrcAlpha);
    SetAlphaTest(0, 0, 0);
    SetCullFace(0, 0);
}

// The count is in primitives, not points: the array must hold perPrimitive times count points, so
// 10 lines need 20 and 10 triangles need 30.
void Renderer::Draw2D(PrimitiveType type, uint32_t count, uint32_t perPrimitive, const VECTOR2* points,
                      const COLOR& color)
{
    if (!m_device || !points || count == 0) return;
    DrawSetupLines(false);
    // The comparison passes for each pixel and writing is off, so 2-D drawing covers what is there
    // and leaves the depth buffer unchanged.
    SetDepthTest(1, Cmp::Always);
    SetDepthWrite(0);
    UploadPrimTransform();
    SetVSCColor(color);
    SetSimpleVertexShader(0, 0);
    SetSimplePixelShader(0);
    DrawPrimitive(kDecl2D, type, count, perPrimitive * count, sizeof(VECTOR2), points);
}

void Renderer::Render2DLines(const VECTOR2* points, uint32_t count, const COLOR& color)
{
    Draw2D(PrimitiveType::LineList, count, 2, points, color);
}

void Renderer::Render2DTriangles(const VECTOR2* points, uint32_t count, const COLOR& color)
{
    Draw2D(PrimitiveType::TriangleList, count, 3, points, color);
}

// Shared path of the 3-D lines and triangles. Declaration, stride and vertex shader must match the
// vertex type: the callers pair plain positions with shader 0, coloured vertices with 6 and
// coloured, textured ones with 7.
void Renderer::Draw3D(uint32_t declaration, PrimitiveType type, uint32_t count, uint32_t perPrimitive, uint32_t stride,
                      const void* points, const COLOR& color, TEXTURE_STRUCT* texture, bool depthTest, bool depthWrite,
                      uint32_t vertexShader, uint32_t pixelShader)
{
    if (!m_device || !points || count == 0) return;
    DrawSetupLines(texture != nullptr);
    // Without the test only ZENABLE changes: the comparison stays as it was.
    if (depthTest)
        SetDepthTest(1, Cmp::LessEqual);
    else
        m_device->SetRenderState(RS::ZEnable, 0);
    SetDepthWrite(depthWrite ? 1 : 0);
    // 3-D drawing takes the view-projection matrix whatever m_primTransformType says. It replaces
    // the 2-D transform in the registers, which the 2-D functions upload again for themselves.
    UploadViewProj();
    SetVSCColor(color);
    if (texture) {
        SetTexture(0, texture);
        SetTextureAddressWrap(0);
        SetTextureFilterTrilinear(0);
    }
    SetSimpleVertexShader(vertexShader, 0);
    SetSimplePixelShader(pixelShader);
    DrawPrimitive(declaration, type, count, perPrimitive * count, stride, points);
    // Puts stage 0 back to no filtering, so the trilinear setting does not carry over into later
    // draws.
    if (texture) SetTextureFilterNone(0);
}

void Renderer::Render3DLines(const VECTOR3* points, uint32_t count, const COLOR& color, bool depthTest, bool depthWrite)
{
    Draw3D(kDecl3D, PrimitiveType::LineList, count, 2, sizeof(VECTOR3), points, color, nullptr, depthTest, depthWrite, 0,
           0);
}

void Renderer::Render3DLines(const P3C_VERTEX* points, uint32_t count, const COLOR& color, bool depthTest, bool depthWrite)
{
    Draw3D(kDecl3DColor, PrimitiveType::LineList, count, 2, sizeof(P3C_VERTEX), points, color, nullptr, depthTest,
           depthWrite, 6, 0);
}

void Renderer::Render3DLines(const P3CT_VERTEX* points, uint32_t count, const COLOR& color, TEXTURE_STRUCT* texture,
                             bool depthTest, bool depthWrite)
{
    Draw3D(kDecl3DColorTex, PrimitiveType::LineList, count, 2, sizeof(P3CT_VERTEX), points, color, texture, depthTest,
           depthWrite, 7, 1);
}

void Renderer::Render3DTriangles(const VECTOR3* points, uint32_t count, const COLOR& color, bool depthTest,
                                 bool depthWrite)
{
    Draw3D(kDecl3D, PrimitiveType::TriangleList, count, 3, sizeof(VECTOR3), points, color, nullptr, depthTest,
           depthWrite, 0, 0);
}

void Renderer::Render3DTriangles(const P3C_VERTEX* points, uint32_t count, const COLOR& color, bool depthTest,
                                 bool depthWrite)
{
    Draw3D(kDecl3DColor, PrimitiveType::TriangleList, count, 3, sizeof(P3C_VERTEX), points, color, nullptr, depthTest,
           depthWrite, 6, 0);
}

void Renderer::Render3DTriangles(const P3CT_VERTEX* points, uint32_t count, const COLOR& color, TEXTURE_STRUCT* texture,
                                 bool depthTest, bool depthWrite)
{
    Draw3D(kDecl3DColorTex, PrimitiveType::TriangleList, count, 3, sizeof(P3CT_VERTEX), points, color, texture,
           depthTest, depthWrite, 7, 1);
}

// ---------------------------------------------------------------------------------------------
// Quads

bool Renderer::QuadStates(uint32_t blendMode)
{
    // The callers test this result and draw nothing without a device.
    if (!m_device) return false;
    // Modes 0 and 1 blend alike and differ only in the pixel shader that the textured quads
    // choose.
    switch (blendMode) {
    case 0:
    case 1: SetAlphaBlend(1, Blend::SrcAlpha, Blend::InvSrcAlpha); break;
    // The result is source + target * (1 - source), which brightens without passing 1: 0.5 over
    // 0.5 gives 0.75.
    case 2: SetAlphaBlend(1, Blend::One, Blend::InvSrcColor); break;
    // The result is target * (source + 1 - alpha). With alpha 1 it multiplies, so 0.5 over 0.5
    // gives 0.25.
    case 3: SetAlphaBlend(1, Blend::DestColor, Blend::InvSrcAlpha); break;
    default: break;  // the blending stays as the previous draw set it
    }
    SetAlphaTest(0, 0, 0);
    SetCullFace(0, 0);
    SetDepthTest(1, Cmp::Always);
    SetDepthWrite(0);
    UploadPrimTransform();
    return true;
}

// A quad of the texture, filtered and clamped at its edges (pixel shader 2 for blend mode 0, else
// 1; the Simple family gives both the same program).
void Renderer::DrawTexturedQuad(const P2T_VERTEX quad[4], TEXTURE_STRUCT* texture, uint32_t blendMode)
{
    // The caller must already have set the states and the colour and shifted the corners by half a
    // pixel.
    SetTexture(0, texture);
    SetTextureAddressClamp(0);
    SetTextureFilterBilinear(0);
    SetSimpleVertexShader(1, 0);
    SetSimplePixelShader(blendMode == 0 ? 2 : 1);
    // The fan makes the triangles 0-1-2 and 0-2-3, so the corners must follow the outline in
    // order; a zigzag order would fold the quad.
    DrawPrimitive(kDecl2DTex, PrimitiveType::TriangleFan, 2, 4, sizeof(P2T_VERTEX), quad);
    SetTextureFilterNone(0);
}

void Renderer::RenderQuad(const VECTOR2 corners[4], const COLOR& color, TEXTURE_STRUCT* texture, uint32_t blendMode)
{
    if (!corners || !QuadStates(blendMode)) return;
    SetVSCColor(color);
    if (!texture) {
        VECTOR2 shifted[4];
        // The half-pixel shift suits pixel centres at whole coordinates, as in Direct3D 9. A quad
        // from 0 to 4 becomes -0.5 to 3.5 and covers pixels 0 to 3 exactly.
        for (int i = 0; i < 4; ++i) shifted[i] = VECTOR2(corners[i].x - 0.5f, corners[i].y - 0.5f);
        SetSimpleVertexShader(0, 0);
        SetSimplePixelShader(0);
        DrawPrimitive(kDecl2D, PrimitiveType::TriangleFan, 2, 4, sizeof(VECTOR2), shifted);
        return;
    }
    // The whole texture is spread over the quad, with corner 0 at its top left and the others
    // following clockwise in texture space.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    P2T_VERTEX quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {corners[i].x - 0.5f, corners[i].y - 0.5f, uv[i][0], uv[i][1]};
    DrawTexturedQuad(quad, texture, blendMode);
}

void Renderer::RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture, uint32_t blendMode)
{
    if (!corners || !QuadStates(blendMode)) return;
    SetVSCColor(color);
    P2T_VERTEX quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {corners[i].x - 0.5f, corners[i].y - 0.5f, corners[i].u, corners[i].v};
    if (!texture) {
        SetSimpleVertexShader(0, 0);
        SetSimplePixelShader(0);
        // The vertices keep their texture coordinates here, so declaration and stride stay those
        // of P2T_VERTEX even without a texture.
        DrawPrimitive(kDecl2DTex, PrimitiveType::TriangleFan, 2, 4, sizeof(P2T_VERTEX), quad);
        return;
    }
    DrawTexturedQuad(quad, texture, blendMode);
}

void Renderer::RenderQuad(const P2TT_VERTEX corners[4], const COLOR& color, const COLOR& second, TEXTURE_STRUCT* texture,
                          uint32_t blendMode)
{
    if (!corners || !QuadStates(blendMode)) return;
    P2TT_VERTEX quad[4];
    for (int i = 0; i < 4; ++i) {
        // The whole vertex is copied first and only the position shifted, so the texture
        // coordinates pass through unchanged.
        quad[i] = corners[i];
        quad[i].x -= 0.5f;
        quad[i].y -= 0.5f;
    }
    if (!texture) {
        // Without a texture the quad takes the sum of the two colours.
        COLOR sum(color.r + second.r, color.g + second.g, color.b + second.b, color.a + second.a);
        SetVSCColor(sum);
        SetSimpleVertexShader(0, 0);
        SetSimplePixelShader(0);
        DrawPrimitive(kDecl2DTwoTex, PrimitiveType::TriangleFan, 2, 4, sizeof(P2TT_VERTEX), quad);
        return;
    }
    SetVSCColor(color, second);
    SetTexture(0, texture);
    SetTextureAddressClamp(0);
    SetTextureFilterBilinear(0);
    SetSimpleVertexShader(2, 0);
    SetSimplePixelShader(blendMode == 0 ? 4 : 3);
    DrawPrimitive(kDecl2DTwoTex, PrimitiveType::TriangleFan, 2, 4, sizeof(P2TT_VERTEX), quad);
    SetTextureFilterNone(0);
}

// Draws with three textures on stages 0 to 2. Pixel shader 5 is used for every blend mode, so the
// mode selects only the blending.
void Renderer::RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, BaseTexture* texture0, BaseTexture* texture1,
                          BaseTexture* texture2, uint32_t blendMode)
{
    if (!corners || !QuadStates(blendMode)) return;
    SetVSCColor(color);
    P2T_VERTEX quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {corners[i].x - 0.5f, corners[i].y - 0.5f, corners[i].u, corners[i].v};
    BaseTexture* textures[3] = {texture0, texture1, texture2};
    for (uint32_t stage = 0; stage < 3; ++stage) {
        SetTexture(stage, textures[stage]);
        SetTextureAddressClamp(stage);
        SetTextureFilterBilinear(stage);
    }
    SetSimpleVertexShader(1, 0);
    SetSimplePixelShader(5);
    DrawPrimitive(kDecl2DTex, PrimitiveType::TriangleFan, 2, 4, sizeof(P2T_VERTEX), quad);
    for (uint32_t stage = 0; stage < 3; ++stage) SetTextureFilterNone(stage);
}

// ---------------------------------------------------------------------------------------------
// Text

void Renderer::FlushText(const P2T_VERTEX* vertices, uint32_t quads, TEXTURE_STRUCT* texture)
{
    // An empty batch does nothing, which lets TextUNICODE flush without checking whether anything
    // is pending.
    if (quads == 0) return;
    SetTexture(0, texture);
    void* data = BeginDrawQuads(kDecl2DTex, quads, sizeof(P2T_VERTEX));
    // Without room for the vertices this batch is dropped, and EndDrawQuads is not called for a
    // draw that did not begin.
    if (!data) return;
    std::memcpy(data, vertices, size_t(quads) * 4 * sizeof(P2T_VERTEX));
    EndDrawQuads();
}

void Renderer::TextUNICODE(float x, float y, float scaleX, float scaleY, float spaceExtra, const wchar16* text,
                           const COLOR& color, CharManager* font)
{
    if (!font) font = m_systemFont;
    if (!m_device || !text || !font) return;
    SetAlphaBlend(1, Blend::SrcAlpha, Blend::InvSrcAlpha);
    SetAlphaTest(1, Cmp::GreaterEqual, kTextAlphaRef);
    SetCullFace(0, 0);
    SetDepthTest(1, Cmp::Always);
    SetDepthWrite(0);
    SetTextureAddressClamp(0);
    SetTextureFilterBilinear(0);
    SetVSCColor(color);
    UploadPrimTransform();
    SetSimpleVertexShader(1, 0);
    SetSimplePixelShader(1);
    // The buffer is allocated at the first text and kept for later ones. It holds kTextQuads quads
    // of four vertices, which is why the loop flushes at that count.
    if (!m_textVertices) m_textVertices.reset(new P2T_VERTEX[size_t(kTextQuads) * 4]);
    P2T_VERTEX* quads = m_textVertices.get();

    int32_t w = 0, h = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* batchTexture = nullptr;
    // The height of 'A' is the unit for the widths of spaces and tabs, so these do not depend on
    // the characters around them.
    font->GetUV('A', w, h, u0, v0, u1, v1, batchTexture);
    const float heightA = float(h);
    // Starts the batch with the texture of the first character, so the loop sees a change only
    // when a later glyph lies on another one.
    if (text[0]) font->GetUV(text[0], w, h, u0, v0, u1, v1, batchTexture);
    float penX = x - 0.5f;
    const float penY = y - 0.5f;
    uint32_t pending = 0;
    for (const wchar16* c = text; *c; ++c) {
        const wchar16 code = *c;
        if (code == kSpace || code == ' ') {
            // With scaleX 1 and an 'A' 20 high, a space advances 6 pixels, a wide space 24 and a
            // tab 40. Only this branch adds spaceExtra.
            penX += scaleX * heightA * 0.3f + spaceExtra;
        } else if (code == kWideSpace) {
            penX += scaleX * heightA * 1.2f;
        } else if (code == kTab) {
            penX += scaleX * heightA * 2.0f;
        } else if (code == kColorChange) {
            // The colour is a shader constant and not part of the vertices, so glyphs collected so
            // far must be drawn before it changes.
            FlushText(quads, pending, batchTexture);
            pending = 0;
            // The next two codes form the colour (the first the high half); a text ending early
            // changes nothing.
            if (!c[1] || !c[2]) break;
            const COLOR change = FromArgb(uint32_t(c[1]) << 16 | c[2]);
            // The change multiplies the colour passed in, not the previous change, so successive
            // changes do not build up.
            SetVSCColor(color * change);
            // Skips the two colour codes; the loop's own step moves past the control code.
            c += 2;
        } else if (code > kLastControl) {
            // Codes 5 to 31 match no branch and are skipped without moving the pen, so a line feed
            // does not start a new line.
            TEXTURE_STRUCT* texture = nullptr;
            font->GetUV(code, w, h, u0, v0, u1, v1, texture);
            if (texture != batchTexture || pending == kTextQuads) {
                // The pending glyphs belong to the old texture, so they are flushed before
                // batchTexture takes the new one.
                FlushText(quads, pending, batchTexture);
                pending = 0;
                batchTexture = texture;
            }
            const float right = penX + scaleX * float(w), bottom = penY + scaleY * float(h);
            P2T_VERTEX* q = quads + size_t(pending) * 4;
            q[0] = {penX, penY, u0, v0};
            q[1] = {right, penY, u1, v0};
            q[2] = {right, bottom, u1, v1};
            q[3] = {penX, bottom, u0, v1};
            ++pending;
            // The next glyph starts exactly where this one ends, with no extra spacing.
            penX = right;
        }
    }
    // Draws the glyphs left since the last flush; for a short text on one texture this is the only
    // draw.
    FlushText(quads, pending, batchTexture);
    SetTextureFilterNone(0);
}

void Renderer::TextASCII(float x, float y, float scaleX, float scaleY, const char* text, const COLOR& color,
                         CharManager* font)
{
    if (!text) return;
    TextUNICODE(x, y, scaleX, scaleY, 0.0f, ConvertString(text), color, font);
}

// The second scale is ignored since it does not affect the width. Unlike the drawing, no extra
// width per space is counted.
int32_t Renderer::GetTextWidthUNICODE(float scaleX, float, const wchar16* text, CharManager* font)
{
    if (!font) font = m_systemFont;
    if (!text || !font || !text[0]) return 0;
    int32_t w = 0, h = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* texture = nullptr;
    font->GetUV('A', w, h, u0, v0, u1, v1, texture);
    const float heightA = float(h);
    float width = 0.0f;
    for (const wchar16* c = text; *c; ++c) {
        if (*c == ' ') {
            width += scaleX * heightA * 0.3f;
            continue;
        }
        // Every other code counts with its glyph width, control and colour codes included.
        font->GetUV(*c, w, h, u0, v0, u1, v1, texture);
        width += scaleX * float(w);
    }
    // The fraction is cut off, not rounded, so 41.9 gives 41.
    return int32_t(width);
}

int32_t Renderer::GetTextWidthASCII(float scaleX, const char* text, CharManager* font)
{
    if (!text) return 0;
    return GetTextWidthUNICODE(scaleX, 0.0f, ConvertString(text), font);
}
