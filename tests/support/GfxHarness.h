// GfxHarness: a graphics device on a window of its own for tests, with the small programs the
// pixel tests draw with and read-back helpers.
//
// Vertices of the test programs are in screen pixels (x right, y down); the vertex program maps
// them through register c0 = (2 / width, -2 / height, -1, 1), which `SetScreen` writes, so pixel
// centres lie on integer coordinates as the device model says.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Adapter.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GfxWindow.h"

namespace tvk::test {

// Releases a device object when it goes out of scope.
template <class T>
struct GfxRef {
    T* p = nullptr;
    GfxRef() = default;
    explicit GfxRef(T* object) : p(object) {}
    ~GfxRef()
    {
        if (p) p->Release();
    }
    GfxRef(const GfxRef&) = delete;
    GfxRef& operator=(const GfxRef&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Position and colour.
struct ColorVertex {
    float x, y, z;
    uint32_t color;
};
// Position and texture coordinate.
struct TexVertex {
    float x, y, z;
    float u, v;
};

class GfxHarness {
public:
    // A device whose back buffer is width x height (windowed, on a desktop of that size unless
    // the preset says otherwise); null when no device can be made.
    static std::unique_ptr<GfxHarness> Create(uint32_t width, uint32_t height, bool autoDepth = true);
    ~GfxHarness();

    gfx::Device& device() { return *m_device; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }

    // Screen mapping into c0 for the given target size (the back buffer's by default).
    void SetScreen(uint32_t width = 0, uint32_t height = 0);
    // Binds the colour program (vertex colour) or the texture program (stage 0 sampled).
    void UseColorProgram();
    void UseTextureProgram();
    // Draws triangles / a screen rectangle through a managed vertex buffer.
    // `bindProgram` false draws with the programs already bound.
    void DrawColor(const std::vector<ColorVertex>& vertices, gfx::PrimitiveType type = gfx::PrimitiveType::TriangleList,
                   bool bindProgram = true);
    void DrawTextured(const std::vector<TexVertex>& vertices, gfx::PrimitiveType type = gfx::PrimitiveType::TriangleList,
                      bool bindProgram = true);
    void FillRect(float left, float top, float right, float bottom, uint32_t color, float z = 0.5f);

    // A render target's pixels (A8R8G8B8 words, top row first); the back buffer by default.
    std::vector<uint32_t> ReadPixels(gfx::Surface* surface = nullptr);
    uint32_t Pixel(uint32_t x, uint32_t y) { return ReadPixels()[size_t(y) * m_width + x]; }
    // Floats of an R32F target.
    std::vector<float> ReadFloats(gfx::Surface* surface);

    gfx::VertexShader* colorVs() const { return m_colorVs; }
    gfx::PixelShader* colorPs() const { return m_colorPs; }

private:
    GfxHarness() = default;
    std::unique_ptr<gfx::GfxWindow> m_window;
    std::unique_ptr<gfx::Adapter> m_adapter;
    gfx::Device* m_device = nullptr;
    uint32_t m_width = 0, m_height = 0;
    gfx::VertexShader* m_colorVs = nullptr;
    gfx::PixelShader* m_colorPs = nullptr;
    gfx::VertexShader* m_textureVs = nullptr;
    gfx::PixelShader* m_texturePs = nullptr;
    gfx::VertexDeclaration* m_colorDecl = nullptr;
    gfx::VertexDeclaration* m_textureDecl = nullptr;
};

}  // namespace tvk::test
