// The graphics device layer against raw OpenGL: a frame of 1,000 small textured, blended quads
// (two textures alternating, a colour constant per quad, vertices streamed through a dynamic
// buffer), and the fill rate of full-screen textured, blended quads at 640 x 480 (pixels/s). Each
// frame ends when the GL has finished it, so both sides pay for the same rendering. The machine is
// shared and a software rasteriser draws: each case runs five times and the ratio is of medians.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "platform/gfx/Adapter.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GfxWindow.h"
#include "RawGl.h"

namespace {

using namespace tvk::gfx;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kQuads = 1000;
constexpr int kFullScreenQuads = 20;
// A quad takes 4 x 16 = 64 bytes, so the buffer holds 16,384 quads. A frame of 1,000 small quads
// uses 64,000 bytes, and the buffer wraps about once in 16 frames.
constexpr uint32_t kStreamBytes = 1u << 20;

// Both scenes describe this layout by hand, with a stride of sizeof(Vertex) and the texture
// coordinates at byte 8, so a changed field has to be followed in both vertex layouts.
struct Vertex {
    float x, y, u, v;
};

// The quad of draw i: 16 x 16 pixels somewhere on the screen, in clip space.
void Quad(int i, Vertex* out, float size = 16.0f)
{
    // The remainders reach at most 623 and 463, which keeps a 16-pixel quad inside the target; a
    // larger size could cross the edge. Draw 20 lands at 740 % 624 = 116 and 1060 % 464 = 132.
    const float px = float((i * 37) % (kWidth - 16)), py = float((i * 53) % (kHeight - 16));
    // Pixels 0 to 640 map to -1 to 1, and y is flipped because rows count downwards while clip
    // space counts upwards. Draw 0 gets l = -1, r = -0.95, t = 1 and b of about 0.93.
    const float l = px / kWidth * 2 - 1, r = (px + size) / kWidth * 2 - 1;
    const float t = 1 - py / kHeight * 2, b = 1 - (py + size) / kHeight * 2;
    out[0] = {l, t, 0, 0};
    out[1] = {r, t, 1, 0};
    out[2] = {r, b, 1, 1};
    out[3] = {l, b, 0, 1};
}

void FullScreen(Vertex* out)
{
    // The corners go round in the same order as in Quad, because both are drawn as a fan from
    // out[0]: triangles 0-1-2 and 0-2-3.
    out[0] = {-1, 1, 0, 0};
    out[1] = {1, 1, 1, 0};
    out[2] = {1, -1, 1, 1};
    out[3] = {-1, -1, 0, 1};
}

std::vector<uint32_t> Checker(uint32_t seed)
{
    std::vector<uint32_t> texels(64 * 64);
    // For texel (x, y), i / 8 is 8y + x / 8 and i / 512 is y / 8, so the low bit of the sum gives
    // squares of 8 x 8. Texel 8 is white (1 + 0), texel 520 is the seed colour (65 + 1). Both
    // alphas are partial, so every texel really blends.
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = ((i / 8 + i / 512) & 1) ? 0x80FFFFFFu : (0xC0000000u | seed);
    return texels;
}

// ---------------------------------------------------------------------------------------------
// Ours: the device layer.

struct DeviceScene {
    std::unique_ptr<GfxWindow> window;
    std::unique_ptr<Adapter> adapter;
    std::unique_ptr<Device> device;
    VertexShader* vs = nullptr;
    PixelShader* ps = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexBuffer* stream = nullptr;
    Texture* textures[2] = {};
    uint32_t cursor = 0;

    bool Create()
    {
        window = GfxWindow::Create(kWidth, kHeight);
        // Without a window no adapter is created, so the one test below covers both failures.
        adapter = window ? Adapter::Create() : nullptr;
        if (!adapter) return false;
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        device.reset(adapter->CreateDevice(window->get(), params));
        if (!device) return false;
        // The stage texts use names they do not declare, such as tvkSetPosition and pc, which the
        // device layer has to supply. pc[0] is the constant that Draw sets in register 0.
        const char* vsText = "//tvk:vs\nin vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 v_uv;\n"
                             "void vsMain() { tvkSetPosition(vec4(in_POSITION0.xy, 0.5, 1.0)); v_uv = in_TEXCOORD0.xy; }\n";
        const char* psText = "//tvk:ps\nuniform sampler2D s0;\nin vec2 v_uv;\n"
                             "void psMain() { oC0 = texture(s0, v_uv) * pc[0]; }\n";
        vs = device->CreateVertexShader(vsText, uint32_t(std::strlen(vsText)));
        ps = device->CreatePixelShader(psText, uint32_t(std::strlen(psText)));
        const VertexElement elements[] = {{0, 0, DeclType::Float2, 0, DeclUsage::Position, 0},
                                          {0, 8, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
                                          kDeclEnd};
        declaration = device->CreateVertexDeclaration(elements);
        stream = device->CreateVertexBuffer(kStreamBytes, Usage::Dynamic | Usage::WriteOnly, Pool::Default);
        for (uint32_t t = 0; t < 2; ++t) {
            textures[t] = device->CreateTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::Managed);
            LockedRect locked;
            textures[t]->LockRect(0, locked, nullptr, 0);
            const std::vector<uint32_t> texels = Checker(t ? 0x00FF00u : 0xFF0000u);
            std::memcpy(locked.bits, texels.data(), texels.size() * 4);
            textures[t]->UnlockRect(0);
        }
        // These states are set once and hold for the whole run; Draw only changes the texture, the
        // pixel constant and the vertex data.
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, stream, 0, sizeof(Vertex));
        device->SetRenderState(RS::ZEnable, 0);
        device->SetRenderState(RS::CullMode, Cull::None);
        device->SetRenderState(RS::AlphaBlendEnable, 1);
        device->SetRenderState(RS::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RS::DestBlend, Blend::InvSrcAlpha);
        device->SetSamplerState(0, SS::MagFilter, TexFilter::Linear);
        device->SetSamplerState(0, SS::MinFilter, TexFilter::Linear);
        return vs && ps && declaration && stream;
    }

    void Draw(int i, bool fullScreen)
    {
        device->SetTexture(0, textures[i & 1]);
        // Green falls by 1/8 per draw and starts again after eight: draw 3 has 0.625, draw 7 has
        // 0.125. Neighbouring draws therefore differ in texture and in constant, so each one needs
        // its own state changes.
        const float colour[4] = {1.0f, 1.0f - float(i & 7) / 8.0f, 1.0f, 1.0f};
        device->SetPixelShaderConstantF(0, colour, 1);
        uint32_t flags = Lock::NoOverwrite;
        // Up to the wrap each quad gets bytes not yet written since the last discard, which is
        // what NoOverwrite promises. At cursor 1,048,576 the next 64 bytes no longer fit, so
        // writing restarts at 0 with Discard, as earlier draws may still need the old contents.
        if (cursor + 4 * sizeof(Vertex) > kStreamBytes) cursor = 0, flags = Lock::Discard;
        void* data = nullptr;
        stream->Lock(cursor, 4 * sizeof(Vertex), &data, flags);
        if (fullScreen)
            FullScreen(static_cast<Vertex*>(data));
        else
            Quad(i, static_cast<Vertex*>(data));
        stream->Unlock();
        // The stream stays bound at offset 0, so the start vertex selects the quad: cursor 64 is
        // vertex 4. The last argument counts triangles, where glDrawArrays in RawScene counts
        // vertices.
        device->DrawPrimitive(PrimitiveType::TriangleFan, cursor / sizeof(Vertex), 2);
        cursor += 4 * sizeof(Vertex);
    }

    ~DeviceScene()
    {
        // No device means Create stopped before making any resource. The releases run here, in the
        // body, because the device member is destroyed only afterwards.
        if (!device) return;
        device->SetTexture(0, nullptr);
        for (Texture* t : textures)
            if (t) t->Release();
        for (Resource* r : std::initializer_list<Resource*>{vs, ps, declaration, stream})
            if (r) r->Release();
    }
};

// ---------------------------------------------------------------------------------------------
// Peer: the same frame in raw GL calls.

struct RawScene {
    // Members are destroyed after the destructor body, so the context in here still exists while
    // ~RawScene deletes its GL objects.
    tvk::bench::RawGlTarget target;
    GLuint program = 0, vao = 0, vbo = 0, textures[2] = {};
    GLint colourLocation = -1;
    uint32_t cursor = 0;

    bool Create()
    {
        if (!target.Create(kWidth, kHeight)) return false;
        program = tvk::bench::LinkProgram(
            "#version 330 core\nlayout(location=0) in vec2 p;\nlayout(location=1) in vec2 uv;\n"
            "out vec2 v_uv;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); v_uv = uv; }\n",
            "#version 330 core\nuniform sampler2D s0;\nuniform vec4 colour;\nin vec2 v_uv;\n"
            "out vec4 o;\nvoid main() { o = texture(s0, v_uv) * colour; }\n");
        colourLocation = glGetUniformLocation(program, "colour");
        glGenVertexArrays(1, &vao);
        // The vertex array, the buffer and the program stay bound after Create. Draw relies on
        // that: its mapping, buffer and uniform calls act on whatever is bound.
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glGenTextures(2, textures);
        for (uint32_t t = 0; t < 2; ++t) {
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            const std::vector<uint32_t> texels = Checker(t ? 0x00FF00u : 0xFF0000u);
            // This format and type read each 32-bit value as 0xAARRGGBB, the same order as
            // A8R8G8B8 in DeviceScene, so both sides sample the same texels.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
            // The default minifying filter expects mipmaps; with level 0 alone the texture would
            // be incomplete and would not sample its texels.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        return true;
    }

    void Draw(int i, bool fullScreen)
    {
        glBindTexture(GL_TEXTURE_2D, textures[i & 1]);
        const float colour[4] = {1.0f, 1.0f - float(i & 7) / 8.0f, 1.0f, 1.0f};
        glUniform4fv(colourLocation, 1, colour);
        // Unsynchronised mapping does not wait for the GPU, so it is valid only because the cursor
        // never returns to bytes in use without new storage. Invalidating the range is fine
        // because all four vertices are rewritten.
        GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
        if (cursor + 4 * sizeof(Vertex) > kStreamBytes) {
            cursor = 0;
            // This gives the same buffer name new storage, while pending draws keep the old one.
            // The attribute pointers refer to the name and stay valid.
            glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
        }
        Vertex* data = static_cast<Vertex*>(glMapBufferRange(GL_ARRAY_BUFFER, cursor, 4 * sizeof(Vertex), access));
        if (fullScreen)
            FullScreen(data);
        else
            Quad(i, data);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glDrawArrays(GL_TRIANGLE_FAN, GLint(cursor / sizeof(Vertex)), 4);
        cursor += 4 * sizeof(Vertex);
    }

    ~RawScene()
    {
        // Without a context there is nothing to delete. If the target failed later than that, the
        // names are still 0, which the delete calls ignore.
        if (!target.context) return;
        glDeleteTextures(2, textures);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
};

template <class Scene>
void Frames(benchmark::State& state, int draws, bool fullScreen)
{
    // Any scene with Create and Draw(int, bool) fits here. Setup and teardown lie outside the
    // timed loop, so only the draws and the finish are measured.
    Scene scene;
    if (!scene.Create()) {
        state.SkipWithError("no graphics device");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < draws; ++i) scene.Draw(i, fullScreen);
        // This acts on the context current on this thread, which has to be the scene's own.
        // Without it the driver could queue work past the end of the timed iteration.
        glFinish();
    }
    // A frame covers 640 x 480 x 20 = 6,144,000 pixels. The counter multiplies that by the
    // iterations and divides by the time, so 10 ms a frame reads as 614.4 million pixels/s.
    if (fullScreen)
        state.counters["pixels/s"] =
            benchmark::Counter(double(kWidth) * kHeight * draws, benchmark::Counter::kIsIterationInvariantRate);
}

void OursSmallQuads(benchmark::State& state) { Frames<DeviceScene>(state, kQuads, false); }
void PeerSmallQuads(benchmark::State& state) { Frames<RawScene>(state, kQuads, false); }
void OursFillRate(benchmark::State& state) { Frames<DeviceScene>(state, kFullScreenQuads, true); }
void PeerFillRate(benchmark::State& state) { Frames<RawScene>(state, kFullScreenQuads, true); }

}  // namespace

// Real time also counts drawing done on other threads, which the CPU time of the calling thread
// would leave out.
BENCHMARK(OursSmallQuads)->Name("ours:gfx_1000_textured_blended_draws")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerSmallQuads)->Name("peer:gfx_1000_textured_blended_draws")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(OursFillRate)->Name("ours:gfx_fill_640x480")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerFillRate)->Name("peer:gfx_fill_640x480")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
// The name is the part that the two cases share after "ours:" and "peer:". The ratio is peer time
// over ours: 10 ms against 11.5 ms gives 0.87.
TVK_BENCH_AIM("gfx_1000_textured_blended_draws", 0.87);  // within 1.15x of raw OpenGL
