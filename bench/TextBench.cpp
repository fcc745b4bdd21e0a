// Immediate text against raw OpenGL: a frame of 10,000 strings drawn one `Renderer::TextASCII`
// call each in the built-in font, against the same glyph quads (laid out once by the same rules)
// uploaded and drawn with one raw GL draw. Each frame ends when the GL has finished it. The
// machine is shared and a software rasteriser draws: each case runs five times and the ratio is
// of medians.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include "BenchSmoke.h"
#include "RawGl.h"
#include "render/CharManager.h"
#include "support/RendererHarness.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kStrings = 10000;
constexpr const char* kText = "Score 12345";

float StringX(int i) { return float((i * 37) % (kWidth - 80)); }
float StringY(int i) { return float((i * 53) % (kHeight - 12)); }

std::unique_ptr<tvk::test::RendererHarness> MakeRenderer()
{
    auto h = std::make_unique<tvk::test::RendererHarness>(tvk::test::SmallDesktopPreset("gl", kWidth, kHeight), kWidth,
                                                          kHeight);
    if (!h->Init(true, kWidth, kHeight)) return nullptr;
    return h;
}

void OursStrings(benchmark::State& state)
{
    std::unique_ptr<tvk::test::RendererHarness> h = MakeRenderer();
    Renderer* r = h ? h->renderer.get() : nullptr;
    if (!r || !r->BeginRendering(h->window->get())) {
        state.SkipWithError("no renderer");
        return;
    }
    const COLOR white(1, 1, 1, 1);
    for (auto _ : state) {
        for (int i = 0; i < kStrings; ++i) r->TextASCII(StringX(i), StringY(i), 1, 1, kText, white, nullptr);
        glFinish();
    }
    r->EndRendering(nullptr);
}

struct GlyphVertex {
    float x, y, u, v;
};

// The glyph quads of every string as the renderer lays them out (pen at x - 0.5, a space 0.3 of
// the height of "A"), as two triangles each in clip space; and the font texture's size.
std::vector<GlyphVertex> LayOut(uint32_t& textureWidth, uint32_t& textureHeight)
{
    std::vector<GlyphVertex> out;
    std::unique_ptr<tvk::test::RendererHarness> h = MakeRenderer();
    CharManager* font = h ? h->renderer->GetSystemFont() : nullptr;
    if (!font) return out;
    int32_t w = 0, hgt = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* texture = nullptr;
    font->GetUV('A', w, hgt, u0, v0, u1, v1, texture);
    textureWidth = texture ? texture->width : 256;
    textureHeight = texture ? texture->height : 256;
    const float heightA = float(hgt);
    auto clipX = [](float x) { return x / kWidth * 2 - 1; };
    auto clipY = [](float y) { return 1 - y / kHeight * 2; };
    for (int i = 0; i < kStrings; ++i) {
        float pen = StringX(i) - 0.5f;
        const float top = StringY(i) - 0.5f;
        for (const char* c = kText; *c; ++c) {
            if (*c == ' ') {
                pen += heightA * 0.3f;
                continue;
            }
            font->GetUV(uint16_t(*c), w, hgt, u0, v0, u1, v1, texture);
            const float right = pen + float(w), bottom = top + float(hgt);
            const GlyphVertex q[4] = {{clipX(pen), clipY(top), u0, v0},
                                      {clipX(right), clipY(top), u1, v0},
                                      {clipX(right), clipY(bottom), u1, v1},
                                      {clipX(pen), clipY(bottom), u0, v1}};
            for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(q[k]);
            pen = right;
        }
    }
    return out;
}

struct RawText {
    tvk::bench::RawGlTarget target;
    GLuint program = 0, vao = 0, vbo = 0, fontTexture = 0;

    bool Create(uint32_t textureWidth, uint32_t textureHeight)
    {
        if (!target.Create(kWidth, kHeight)) return false;
        program = tvk::bench::LinkProgram(
            "#version 330 core\nlayout(location=0) in vec2 p;\nlayout(location=1) in vec2 uv;\n"
            "out vec2 v_uv;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); v_uv = uv; }\n",
            "#version 330 core\nuniform sampler2D s0;\nuniform vec4 colour;\nin vec2 v_uv;\n"
            "out vec4 o;\nvoid main() { vec4 c = texture(s0, v_uv) * colour;\n"
            "  if (c.a < 8.0 / 255.0) discard;\n  o = c; }\n");
        const float white[4] = {1, 1, 1, 1};
        glUniform4fv(glGetUniformLocation(program, "colour"), 1, white);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GlyphVertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GlyphVertex), reinterpret_cast<void*>(8));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // A texture of the font's size with glyph-like alpha (what it holds does not change the
        // cost of sampling it).
        std::vector<uint32_t> texels(size_t(textureWidth) * textureHeight);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = (i * 7919) % 3 ? 0xFFFFFFFFu : 0x00FFFFFFu;
        glGenTextures(1, &fontTexture);
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(textureWidth), GLsizei(textureHeight), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }

    ~RawText()
    {
        if (!target.context) return;
        glDeleteTextures(1, &fontTexture);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }
};

void PeerStrings(benchmark::State& state)
{
    uint32_t textureWidth = 0, textureHeight = 0;
    const std::vector<GlyphVertex> vertices = LayOut(textureWidth, textureHeight);
    RawText scene;
    if (vertices.empty() || !scene.Create(textureWidth, textureHeight)) {
        state.SkipWithError("no graphics device");
        return;
    }
    const GLsizeiptr bytes = GLsizeiptr(vertices.size() * sizeof(GlyphVertex));
    for (auto _ : state) {
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        glFinish();
    }
    state.counters["glyphs"] = double(vertices.size() / 6);
}

}  // namespace

BENCHMARK(OursStrings)->Name("ours:text_10000_immediate_strings")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerStrings)->Name("peer:text_10000_immediate_strings")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
