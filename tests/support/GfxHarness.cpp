/*
 * Sets up a device with two small programs and feeds them vertices given in pixels. Create builds
 * window, adapter and device in that order, then the programs, and ends by writing the screen
 * mapping that both vertex shaders read from c0. Each draw copies its vertices into a temporary
 * buffer, and read-back goes through a system-memory copy of the target. Program bindings and c0
 * are device state, so they last from one draw to the next until something replaces them.
 */
#include "support/GfxHarness.h"

#include <cstring>

namespace tvk::test {
namespace {

// One source serves both programs, though each vertex declaration supplies only colour or only
// texture coordinates. A colour word 0xAARRGGBB lies in little-endian memory as B, G, R, A, so the
// zyxw swizzle puts red back into x.
const char* const kScreenVs = R"(//tvk:vs
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec4 in_TEXCOORD0;
out vec4 v_COLOR0;
out vec4 v_TEXCOORD0;
void vsMain()
{
    vec4 p = in_POSITION0;
    tvkSetPosition(vec4(p.x * vc[0].x + vc[0].z, p.y * vc[0].y + vc[0].w, p.z, 1.0));
    v_COLOR0 = in_COLOR0.zyxw;
    v_TEXCOORD0 = in_TEXCOORD0;
}
)";

const char* const kColorPs = R"(//tvk:ps
in vec4 v_COLOR0;
void psMain() { oC0 = v_COLOR0; }
)";

const char* const kTexturePs = R"(//tvk:ps
uniform sampler2D s0;
in vec4 v_TEXCOORD0;
void psMain() { oC0 = texture(s0, v_TEXCOORD0.xy); }
)";

// Accepts null, which lets the destructor run on a harness whose creation stopped half way.
template <class T>
void ReleaseOnce(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

std::unique_ptr<GfxHarness> GfxHarness::Create(uint32_t width, uint32_t height, bool autoDepth)
{
    // The constructor is private, so make_unique cannot be used. Each early return below destroys
    // the partly built harness through this pointer.
    std::unique_ptr<GfxHarness> h(new GfxHarness());
    h->m_window = gfx::GfxWindow::Create(width, height);
    if (!h->m_window) return nullptr;
    h->m_adapter = gfx::Adapter::Create();
    if (!h->m_adapter) return nullptr;
    gfx::PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = gfx::Format::A8R8G8B8;
    params.windowed = true;
    params.enableAutoDepthStencil = autoDepth;
    params.autoDepthStencilFormat = gfx::Format::D24S8;
    h->m_device = h->m_adapter->CreateDevice(h->m_window->get(), params);
    if (!h->m_device) return nullptr;
    h->m_width = width;
    h->m_height = height;
    gfx::Device& d = *h->m_device;
    h->m_colorVs = d.CreateVertexShader(kScreenVs, uint32_t(std::strlen(kScreenVs)));
    h->m_colorPs = d.CreatePixelShader(kColorPs, uint32_t(std::strlen(kColorPs)));
    h->m_textureVs = d.CreateVertexShader(kScreenVs, uint32_t(std::strlen(kScreenVs)));
    h->m_texturePs = d.CreatePixelShader(kTexturePs, uint32_t(std::strlen(kTexturePs)));
    // Offset 12 follows the three position floats, so these elements must match the layout of
    // ColorVertex, and the next array that of TexVertex.
    const gfx::VertexElement color[] = {{0, 0, gfx::DeclType::Float3, 0, gfx::DeclUsage::Position, 0},
                                        {0, 12, gfx::DeclType::UByte4N, 0, gfx::DeclUsage::Color, 0},
                                        gfx::kDeclEnd};
    const gfx::VertexElement texture[] = {{0, 0, gfx::DeclType::Float3, 0, gfx::DeclUsage::Position, 0},
                                          {0, 12, gfx::DeclType::Float2, 0, gfx::DeclUsage::TexCoord, 0},
                                          gfx::kDeclEnd};
    h->m_colorDecl = d.CreateVertexDeclaration(color);
    h->m_textureDecl = d.CreateVertexDeclaration(texture);
    if (!h->m_colorVs || !h->m_colorPs || !h->m_texturePs || !h->m_colorDecl || !h->m_textureDecl) return nullptr;
    // With culling off, tests may list their vertices in either winding.
    d.SetRenderState(gfx::RS::CullMode, gfx::Cull::None);
    // Needs the device and the stored size, both set above.
    h->SetScreen();
    return h;
}

// Programs and declarations go before the device that made them. The adapter and window are
// members, so they are destroyed after this body, once the device is gone.
GfxHarness::~GfxHarness()
{
    ReleaseOnce(m_colorVs);
    ReleaseOnce(m_colorPs);
    ReleaseOnce(m_textureVs);
    ReleaseOnce(m_texturePs);
    ReleaseOnce(m_colorDecl);
    ReleaseOnce(m_textureDecl);
    delete m_device;
}

// Each zero argument falls back to the back buffer's size on its own. For 640 x 480, x = 0 maps to
// -1 and x = 640 to 1, while y = 0 maps to 1 and y = 480 to -1. After drawing to a target of
// another size, call it again to restore the mapping.
void GfxHarness::SetScreen(uint32_t width, uint32_t height)
{
    width = width ? width : m_width;
    height = height ? height : m_height;
    const float c0[4] = {2.0f / float(width), -2.0f / float(height), -1.0f, 1.0f};
    m_device->SetVertexShaderConstantF(0, c0, 1);
}

void GfxHarness::UseColorProgram()
{
    m_device->SetVertexShader(m_colorVs);
    m_device->SetPixelShader(m_colorPs);
    m_device->SetVertexDeclaration(m_colorDecl);
}

// The texture for sampler s0 is left to the caller to bind.
void GfxHarness::UseTextureProgram()
{
    m_device->SetVertexShader(m_textureVs);
    m_device->SetPixelShader(m_texturePs);
    m_device->SetVertexDeclaration(m_textureDecl);
}

namespace {

template <class V>
void DrawVertices(gfx::Device& device, const std::vector<V>& vertices, gfx::PrimitiveType type, uint32_t perPrimitive)
{
    const uint32_t bytes = uint32_t(vertices.size() * sizeof(V));
    GfxRef<gfx::VertexBuffer> buffer(device.CreateVertexBuffer(bytes, gfx::Usage::WriteOnly, gfx::Pool::Managed));
    void* data = nullptr;
    buffer->Lock(0, bytes, &data, 0);
    std::memcpy(data, vertices.data(), bytes);
    buffer->Unlock();
    device.SetStreamSource(0, buffer.get(), 0, sizeof(V));
    // Six vertices make 2 triangles as a list, 4 as a strip or fan and 5 segments as a line strip.
    // The strip and fan forms share vertices, so the two tests below replace the plain division.
    uint32_t primitives = uint32_t(vertices.size()) / perPrimitive;
    if (type == gfx::PrimitiveType::TriangleStrip || type == gfx::PrimitiveType::TriangleFan)
        primitives = uint32_t(vertices.size()) - 2;
    if (type == gfx::PrimitiveType::LineStrip) primitives = uint32_t(vertices.size()) - 1;
    device.DrawPrimitive(type, 0, primitives);
    // The buffer is released on return, so the stream is unbound first and a later draw cannot
    // read from it.
    device.SetStreamSource(0, nullptr, 0, 0);
}

// Strips and fans also get 3 here, which DrawVertices then overrides.
uint32_t PerPrimitive(gfx::PrimitiveType type)
{
    return type == gfx::PrimitiveType::LineList ? 2 : type == gfx::PrimitiveType::PointList ? 1 : 3;
}

}  // namespace

void GfxHarness::DrawColor(const std::vector<ColorVertex>& vertices, gfx::PrimitiveType type, bool bindProgram)
{
    if (bindProgram) UseColorProgram();
    DrawVertices(*m_device, vertices, type, PerPrimitive(type));
}

void GfxHarness::DrawTextured(const std::vector<TexVertex>& vertices, gfx::PrimitiveType type, bool bindProgram)
{
    if (bindProgram) UseTextureProgram();
    DrawVertices(*m_device, vertices, type, PerPrimitive(type));
}

// Right and bottom are exclusive: left 0 and right 4 give edges at -0.5 and 3.5, which cover the
// pixel centres 0 to 3. Binds the colour program and leaves it bound.
void GfxHarness::FillRect(float left, float top, float right, float bottom, uint32_t color, float z)
{
    // Pixel centres on integers: the rectangle's edges lie half a pixel outside the pixels.
    const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
    DrawColor({{l, t, z, color}, {r, t, z, color}, {r, b, z, color}, {l, t, z, color}, {r, b, z, color}, {l, b, z, color}});
}

std::vector<uint32_t> GfxHarness::ReadPixels(gfx::Surface* surface)
{
    // Holds a reference only when the back buffer is fetched here; a surface passed in stays the
    // caller's.
    GfxRef<gfx::Surface> backBuffer;
    if (!surface) {
        backBuffer.p = m_device->GetBackBuffer(0, 0);
        surface = backBuffer.get();
    }
    GfxRef<gfx::Surface> copy(m_device->CreateOffscreenPlainSurface(surface->width(), surface->height(),
                                                                     surface->format(), gfx::Pool::SystemMem));
    // One 32-bit word per pixel, so the surface format must be four bytes wide. A failed copy
    // yields an empty vector.
    std::vector<uint32_t> pixels(size_t(surface->width()) * surface->height());
    if (m_device->GetRenderTargetData(surface, copy.get()) != gfx::Result::Ok) return {};
    gfx::LockedRect locked;
    copy->LockRect(locked, nullptr, gfx::Lock::ReadOnly);
    // Rows are copied one at a time because the locked pitch may be larger than width * 4.
    for (uint32_t y = 0; y < surface->height(); ++y)
        std::memcpy(&pixels[size_t(y) * surface->width()], static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch,
                    size_t(surface->width()) * 4);
    copy->UnlockRect();
    return pixels;
}

// ReadPixels moves raw words whatever their meaning, so the same bits are simply copied into
// floats, with no conversion.
std::vector<float> GfxHarness::ReadFloats(gfx::Surface* surface)
{
    std::vector<uint32_t> bits = ReadPixels(surface);
    std::vector<float> values(bits.size());
    std::memcpy(values.data(), bits.data(), bits.size() * 4);
    return values;
}

}  // namespace tvk::test
