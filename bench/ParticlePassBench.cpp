// The frame's particles: the sort of 50,000 render units between 100 interleave distances (a radix
// sort over the scratch pad and two bucket walks) against std::stable_sort of the same (key,
// index) pairs followed by a bucket walk; and the blended particle pass drawing 10,000 textured
// quads in batches of 64 against the same quads as one raw OpenGL draw (each frame ends when the
// GL has finished it). The machine is shared and a software rasteriser draws: each case runs five
// times and the ratio is of medians.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "RawGl.h"
#include "foundation/math/Matrix.h"
#include "render/Renderer.h"
#include "render/scene/ParticleTrain.h"
#include "scene/Camera.h"
#include "support/RendererHarness.h"

namespace {

// Times two stages of particle drawing, each as a pair of functions fed identical data from fixed
// seeds. For the sort, SortUnits and SortDistances supply keys on one scale, and the work is to
// divide the units into the intervals between distances, refracting ones apart. For the pass,
// DrawnUnits supplies the quads and DiscTexels the texture; one side hands them to the renderer,
// the other expands them into its own vertex buffer. Inputs are built before the timed loops, so
// the loops hold just the work compared. The registrations pair the two sides by the name after
// the prefix.
constexpr int32_t kSortUnits = 50000, kSortDistances = 100;
constexpr int32_t kDrawnUnits = 10000;
constexpr uint32_t kPassWidth = 640, kPassHeight = 480;

// Units at random squared distances (0..10,000); every seventh refracts.
std::vector<ParticleRenderUnit> SortUnits()
{
    std::mt19937 rng(114);
    std::uniform_real_distribution<float> key(0.0f, 10000.0f);
    std::vector<ParticleRenderUnit> units(kSortUnits);
    for (int32_t i = 0; i < kSortUnits; ++i) {
        units[size_t(i)].distance = key(rng);
        // Units 0, 7, 14 and so on up to 49,994 refract, 7,143 in all, so both kinds are spread
        // through the whole input.
        units[size_t(i)].blend = i % 7 == 0 ? ParticleRenderUnit::kRefractionBlend : 1;
    }
    return units;
}

// The distances run from far to near: 9,963 for j = 0 down to 63 for j = 99. The offset of 37
// keeps both ends inside the range of the unit keys, so there is room for units before the first
// distance and after the last.
std::vector<float> SortDistances()
{
    std::vector<float> distances(kSortDistances);
    for (int32_t j = 0; j < kSortDistances; ++j) distances[size_t(j)] = 10000.0f - 100.0f * float(j) - 37.0f;
    return distances;
}

void OursSort(benchmark::State& state)
{
    const std::vector<ParticleRenderUnit> units = SortUnits();
    const std::vector<float> distances = SortDistances();
    // The train lives outside the loop, like the peer's vectors, so neither side has to build its
    // containers anew in each iteration.
    tvk::ParticleTrain train;
    for (auto _ : state) {
        tvk::SortParticleUnits(train, units.data(), kSortUnits, distances.data(), kSortDistances);
        benchmark::DoNotOptimize(train.train.data());
    }
}

// Mixes the distances into the unit list as markers, sorts everything from far to near, then walks
// the result once: a marker moves on to the next bucket and a unit goes into the current one.
void PeerSort(benchmark::State& state)
{
    const std::vector<ParticleRenderUnit> units = SortUnits();
    const std::vector<float> distances = SortDistances();
    struct Pair {
        float key;
        // A unit stores its index, zero or more; distance j stores -(j + 1), so distance 0 becomes
        // -1 and cannot be confused with unit 0.
        int32_t tag;
    };
    std::vector<Pair> pairs;
    // 100 distances cut the range into 101 intervals, hence the extra bucket: 0 is for units
    // beyond the first distance, 100 for those nearer than the last.
    std::vector<std::vector<int32_t>> ordinary(kSortDistances + 1), refracting(kSortDistances + 1);
    for (auto _ : state) {
        pairs.clear();
        // Units go in before the distances, so with a stable sort a unit whose key equals a
        // distance stays ahead of that marker and lands in the farther bucket.
        for (int32_t i = 0; i < kSortUnits; ++i) pairs.push_back({units[size_t(i)].distance, i});
        for (int32_t j = 0; j < kSortDistances; ++j) pairs.push_back({distances[size_t(j)], -(j + 1)});
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.key > b.key; });
        // Clearing keeps the capacity of the lists, so later iterations mostly append without
        // allocating.
        for (auto& list : ordinary) list.clear();
        for (auto& list : refracting) list.clear();
        size_t bucket = 0;
        for (const Pair& p : pairs) {
            if (p.tag < 0) {
                // Tag -1 (distance 0) opens bucket 1 and tag -100 opens bucket 100. This relies on
                // the distances being in descending order, which makes the bucket number rise by
                // one at each marker.
                bucket = size_t(-p.tag);
                continue;
            }
            const bool refracts = units[size_t(p.tag)].blend == ParticleRenderUnit::kRefractionBlend;
            (refracts ? refracting : ordinary)[bucket].push_back(p.tag);
        }
        benchmark::DoNotOptimize(ordinary.data());
    }
}

// ---- The blended pass

// 10,000 quads of 0.1 x 0.1 on a 12 x 9 wall 10 ahead of a camera at the origin, one texture.
std::vector<ParticleRenderUnit> DrawnUnits(TEXTURE_STRUCT* texture)
{
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> x(-6.0f, 6.0f), y(-4.5f, 4.5f);
    std::vector<ParticleRenderUnit> units(kDrawnUnits);
    for (ParticleRenderUnit& u : units) {
        const float cx = x(rng), cy = y(rng), h = 0.05f;
        // Corners go round the quad from top left through top right and bottom right to bottom
        // left. The texture coordinates below and the peer's index pattern follow the same order,
        // so all three must change together.
        u.corner0 = VECTOR3(cx - h, cy + h, 10.0f);
        u.corner1 = VECTOR3(cx + h, cy + h, 10.0f);
        u.corner2 = VECTOR3(cx + h, cy - h, 10.0f);
        u.corner3 = VECTOR3(cx - h, cy - h, 10.0f);
        u.colour = 0x80FFA040u;
        u.texture = texture;
        u.blend = 1;
        // The depth of 10 squared, given to all quads alike, so the distance does not tell them
        // apart.
        u.distance = 100.0f;
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::memcpy(u.uv, uv, sizeof(uv));
    }
    return units;
}

std::vector<uint8_t> DiscTexels()
{
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (int i = 0; i < 256; ++i) {
        const int dx = i % 16 - 8, dy = i / 16 - 8;
        // Alpha is 255 at texel (8, 8) and falls by 4 per unit of squared distance: 63 gives 3,
        // while 64 would give -1. The clamp to 0 keeps such values from wrapping round to opaque
        // in the cast.
        const uint8_t alpha = uint8_t(std::max(0, 255 - (dx * dx + dy * dy) * 4));
        // Red, green and blue are equal, so the same bytes serve the A8R8G8B8 texture here and the
        // GL_RGBA one in the peer; alpha is the fourth byte in both.
        texels[size_t(i) * 4 + 0] = texels[size_t(i) * 4 + 1] = texels[size_t(i) * 4 + 2] = 255;
        texels[size_t(i) * 4 + 3] = alpha;
    }
    return texels;
}

void OursParticlePass(benchmark::State& state)
{
    tvk::test::RendererHarness harness(tvk::test::SmallDesktopPreset("gl", kPassWidth, kPassHeight), kPassWidth, kPassHeight);
    if (!harness.Init(true, kPassWidth, kPassHeight) || !harness.renderer->BeginRendering(harness.window->get())) {
        state.SkipWithError("no renderer");
        // SkipWithError does not leave the function, so the return is needed to keep the code
        // below from using a renderer that failed to start.
        return;
    }
    Renderer& r = *harness.renderer;
    TEXTURE_STRUCT texture;
    texture.texture = r.GetD3DDevice()->CreateTexture(16, 16, 1, 0, tvk::gfx::Format::A8R8G8B8, tvk::gfx::Pool::Managed);
    texture.width = texture.height = 16;
    r.UpdateTexture(&texture, DiscTexels().data(), 16);
    Camera camera;
    camera.SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
    r.SetCamera(&camera);
    r.SetViewProjMatrix(camera.GetViewMatrix(), camera.GetProjMatrix());
    std::vector<ParticleRenderUnit> units = DrawnUnits(&texture);
    for (auto _ : state) {
        r.RenderParticlesNormal(units.data(), kDrawnUnits, nullptr);
        glFinish();
    }
    // The camera and the texture struct are locals that die before the harness does, so the
    // renderer is detached from them first, and the texture is released after slot 2 is emptied.
    r.SetCamera(nullptr);
    r.SetTexture(2, static_cast<TEXTURE_STRUCT*>(nullptr));
    static_cast<tvk::gfx::Texture*>(texture.texture)->Release();
    r.EndRendering(nullptr);
}

void PeerParticlePass(benchmark::State& state)
{
    tvk::bench::RawGlTarget target;
    if (!target.Create(kPassWidth, kPassHeight)) {
        state.SkipWithError("no OpenGL");
        return;
    }
    Camera camera;
    camera.SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
    MATRIX4 viewProj;
    mtMultiply(camera.GetViewMatrix(), camera.GetProjMatrix(), viewProj);
    // The colour 0x80FFA040 lies in memory as the bytes 40 A0 FF 80 on a little-endian machine, so
    // the shader's zyxw swizzle turns it back into red FF, green A0, blue 40, alpha 80.
    const GLuint program = tvk::bench::LinkProgram(
        "#version 330 core\nlayout(location=0) in vec3 p;\nlayout(location=1) in vec4 c;\nlayout(location=2) in vec2 uv;\n"
        "uniform mat4 viewProj;\nout vec4 v_c;\nout vec2 v_uv;\n"
        "void main() { gl_Position = vec4(p, 1.0) * viewProj; v_c = c.zyxw; v_uv = uv; }\n",
        "#version 330 core\nuniform sampler2D s0;\nin vec4 v_c;\nin vec2 v_uv;\nout vec4 o;\n"
        "void main() { o = texture(s0, v_uv) * v_c; if (o.a < 4.0 / 255.0) discard; }\n");
    // GL_TRUE transposes the row-major matrix on upload, which suits the shader's row vector times
    // matrix. The call affects the current program, so LinkProgram has to leave this one in use.
    glUniformMatrix4fv(glGetUniformLocation(program, "viewProj"), 1, GL_TRUE, &viewProj.m[0][0]);
    GLuint vao = 0, buffers[2] = {}, texture = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(Vertex)) * 4 * kDrawnUnits, nullptr, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    // Offset 12 skips the three position floats and 16 the packed colour as well; they must follow
    // the layout of Vertex.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    std::vector<uint32_t> indices;
    // Two triangles share the diagonal from corner 0 to corner 2. Quad 1 gives 4, 5, 6 and 4, 6,
    // 7.
    for (uint32_t q = 0; q < uint32_t(kDrawnUnits); ++q)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(4 * q + k);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, DiscTexels().data());
    // The default minifying filter expects mipmaps; with just level 0 uploaded the texture would
    // be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const std::vector<ParticleRenderUnit> units = DrawnUnits(nullptr);
    std::vector<Vertex> vertices(size_t(kDrawnUnits) * 4);
    for (auto _ : state) {
        // The quads are written every frame, as the pass streams them.
        Vertex* out = vertices.data();
        for (const ParticleRenderUnit& u : units) {
            const VECTOR3* corners[4] = {&u.corner0, &u.corner1, &u.corner2, &u.corner3};
            for (int c = 0; c < 4; ++c) *out++ = {corners[c]->x, corners[c]->y, corners[c]->z, u.colour, u.uv[c][0], u.uv[c][1]};
        }
        // The vertex buffer is still bound to GL_ARRAY_BUFFER, since binding the index buffer uses
        // a separate target.
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data());
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        glFinish();
    }
    glDeleteTextures(1, &texture);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

}  // namespace

BENCHMARK(OursSort)->Name("ours:particles/sort_50000_units_100_distances")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerSort)->Name("peer:particles/sort_50000_units_100_distances")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
// The ratio is the peer's time over ours, so 2.0 asks for at most half the peer's time.
TVK_BENCH_AIM("particles/sort_50000_units_100_distances", 2.0);  // linear radix passes against n log n compares
// Wall-clock time also covers waiting for work the GL does on other threads, which the CPU time of
// this thread would miss.
BENCHMARK(OursParticlePass)->Name("ours:particles/normal_pass_10000_quads")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerParticlePass)->Name("peer:particles/normal_pass_10000_quads")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
