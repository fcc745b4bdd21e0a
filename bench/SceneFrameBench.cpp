// Benchmark of a whole scene frame in the normal shading set (mode 5): 2,000 boxes of 8 Phong
// materials through `Renderer::RenderSceneNormal` (render lists, depth pre-pass, ambient pass,
// post chain) against the obvious peer, the same boxes issued as raw OpenGL calls: a depth pass
// and a colour pass, one program per material, the world matrix and colour set per draw. The
// time is the CPU's per frame (each frame ends when the GL has finished it); the machine is
// shared and a software rasteriser draws, so each case runs five times and the ratio is of
// medians.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "RawGl.h"
#include "anim/GeometrySet.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/MeshTypes.h"
#include "foundation/math/Matrix.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "scene/Camera.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"

namespace {

constexpr int kFrameBoxes = 2000;
// The 2,000 boxes divide evenly into 250 a material. Both sides give box i the material i % 8.
constexpr int kFrameMaterials = 8;
constexpr int kBoxesPerRow = 50;
constexpr uint32_t kFrameWidth = 640, kFrameHeight = 480;
// The camera looks along +z from above the rows of boxes.
const VECTOR3 kEye(0.0f, 12.0f, -20.0f);

VECTOR3 BoxPosition(int i)
{
    // The integer division picks the row, so the boxes form 40 rows of 50 at a spacing of 2. Box 0
    // is at (-50, 0.5, 4) and box 1999 at (48, 0.5, 82).
    return VECTOR3(float(i % kBoxesPerRow) * 2.0f - float(kBoxesPerRow), 0.5f, float(i / kBoxesPerRow) * 2.0f + 4.0f);
}

// The shades run from 0.3 to 0.86, so each colour part derived from them on either side stays
// between 0 and 1.
float MaterialShade(int m) { return 0.3f + 0.08f * float(m); }

// The renderer of the normal set with the boxes as visible objects, one geometry set a material.
struct BoxFrame {
    BoxFrame()
    {
        harness.host.settings["shadow_quality"] = "1";
        // On failure ok stays false and fixture stays null; the destructor takes the null fixture
        // as the sign that nothing was set up.
        if (!harness.Init(true, kFrameWidth, kFrameHeight)) return;
        fixture = std::make_unique<tvk::test::MeshFixture>();
        tvk::RenderGeometrySeam::Install(&geometry);
        for (int m = 0; m < kFrameMaterials; ++m) {
            const std::string name = "materials/bench/box" + std::to_string(m) + ".mtl";
            // Material 0 gives int(76.5) = 76, so the text is 0xFF4CB326: the shade, 255 minus it,
            // and half of it. The peer builds the same colour from floats, apart from rounding.
            const int shade = int(MaterialShade(m) * 255.0f);
            char colour[16];
            std::snprintf(colour, sizeof(colour), "0xFF%02X%02X%02X", shade, 255 - shade, shade / 2);
            fixture->write(name, std::string("#Basic Material Properties\n{\n}\n#Phong\n{\nDiffuseColor = ") + colour +
                                     "\n}\n");
            materials.push_back(fixture->materials.materials->load(name.c_str(), 0));
            GeometrySet* set = new GeometrySet();
            tvk::test::AddMeshBlock(*set, tvk::test::BoxShape("b", VECTOR3(1.0f, 1.0f, 1.0f)));
            set->SetMaterial(0, materials.back());
            set->LoadRenderBlockBuffers();
            // This list keeps the reference that came with new, and the destructor releases it.
            sets.push_back(set);
        }
        for (int i = 0; i < kFrameBoxes; ++i) {
            auto object = std::make_unique<RenderableObject>();
            GeometrySet* set = sets[size_t(i % kFrameMaterials)];
            // Each object gives back one reference when it goes, so it needs one of its own;
            // otherwise the first object destroyed would take the set from the other 249.
            set->AddReference();
            object->SetGeometrySet(set);
            object->InitializeMatrixArrays(1, 0);
            MATRIX4 placed = MATRIX4::IdentityMatrix;
            placed.SetTranslation(BoxPosition(i));
            object->SetRootMatrix(placed, false);
            object->SetMeshMatrix(0, placed);
            // The list holds plain pointers while objects owns them. They stay valid as the vector
            // grows, because only the unique_ptrs move.
            visible.Add(object.get());
            objects.push_back(std::move(object));
        }
        camera.SetPosition(kEye);
        ok = true;
    }
    ~BoxFrame()
    {
        if (!fixture) return;
        // The camera is a member of this struct and is destroyed before the harness, so the
        // renderer must let go of it first.
        harness.renderer->SetCamera(nullptr);
        // The objects go before the list drops its own references to the sets, and both go while
        // this struct's geometry is still installed, as it was when the sets were loaded.
        objects.clear();
        for (GeometrySet* set : sets) set->Release();
        tvk::RenderGeometrySeam::Install(&harness.geometry);
        Renderer* const drawing = g_renderer;
        // While the materials and the fixture are torn down, nothing can reach the renderer
        // through the global. It is put back afterwards because the harness is destroyed later.
        g_renderer = nullptr;
        materials.clear();
        fixture.reset();
        g_renderer = drawing;
    }

    // As the first member the harness is destroyed last, so the renderer outlives the objects,
    // sets and materials that were made with it.
    tvk::test::RendererHarness harness{tvk::test::SmallDesktopPreset("sm3-d24s8", kFrameWidth, kFrameHeight), kFrameWidth,
                                       kFrameHeight};
    bool ok = false;
    std::unique_ptr<tvk::test::MeshFixture> fixture;
    tvk::MeshRenderGeometry geometry;
    std::vector<SPtrReference<Material>> materials;
    std::vector<GeometrySet*> sets;
    std::vector<std::unique_ptr<RenderableObject>> objects;
    SimpleListDynamic<RenderableObject*, 4, 0> visible;
    Camera camera;
};

void OursSceneFrame(benchmark::State& state)
{
    BoxFrame frame;
    Renderer& r = *frame.harness.renderer;
    // Another shader mode would time a different path from the one the peer imitates, so the case
    // is skipped.
    if (!frame.ok || r.GetShaderMode() != 5) {
        state.SkipWithError("no renderer of the normal set");
        return;
    }
    for (auto _ : state) {
        if (!r.BeginRendering(frame.harness.window->get())) {
            state.SkipWithError("the frame did not begin");
            break;
        }
        r.RenderSceneNormal(&frame.camera, &frame.visible, 3);
        r.EndRendering(nullptr);
        glFinish();
    }
    const tvk::NormalListSet& lists = r.GetSceneLists().normal;
    // The list still holds the last frame. A count other than 2,000 would mean that boxes were
    // dropped and that the two sides no longer draw the same scene.
    if (lists.opaque.Count() != kFrameBoxes) state.SkipWithError("not every box was drawn");
}

// The box of the mesh fixture as the renderer uploads it: 32-byte vertices (position, packed
// normal, ...) and 36 indices.
struct RawBox {
    std::vector<VERTEX> vertices;
    std::vector<uint16_t> indices;
};

RawBox MakeRawBox()
{
    const tvk::MeshDescription box = tvk::test::BoxShape("b", VECTOR3(1.0f, 1.0f, 1.0f));
    RawBox raw;
    raw.vertices = box.vertices;
    // The triangles are flattened into one index list for a single glDrawElements call a box.
    for (const TRIANGLE& t : box.triangles) raw.indices.insert(raw.indices.end(), {t.v[0], t.v[1], t.v[2]});
    return raw;
}

void PeerSceneFrame(benchmark::State& state)
{
    tvk::bench::RawGlTarget target;
    if (!target.Create(kFrameWidth, kFrameHeight)) {
        state.SkipWithError("no OpenGL");
        return;
    }
    GLuint depthBuffer = 0;
    glGenRenderbuffers(1, &depthBuffer);
    // Create left its framebuffer bound, so the attachment below goes to the off-screen target.
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(kFrameWidth), GLsizei(kFrameHeight));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    // Create switches blending on for the quad benchmarks; these boxes are opaque.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    Camera camera;
    camera.SetPosition(kEye);
    MATRIX4 viewProj;
    // View times projection follows the row-vector convention that the shader text uses too, with
    // the vector on the left of each matrix.
    mtMultiply(camera.GetViewMatrix(), camera.GetProjMatrix(), viewProj);
    // Both passes use this one vertex text, so they transform the boxes alike, which the depth
    // comparison of the colour pass depends on. The normal arrives as bytes scaled to 0..1 in
    // reversed order, hence n.zyx * 2 - 1. Its w of 0 keeps the translation out.
    const char* vertexText =
        "#version 330 core\nlayout(location=0) in vec3 p;\nlayout(location=1) in vec4 n;\n"
        "uniform mat4 world;\nuniform mat4 viewProj;\nout vec3 v_n;\n"
        "void main() { vec4 w = vec4(p, 1.0) * world; gl_Position = w * viewProj; v_n = (vec4(n.zyx * 2.0 - 1.0, 0.0) * world).xyz; }\n";
    const GLuint depthProgram =
        tvk::bench::LinkProgram(vertexText, "#version 330 core\nin vec3 v_n;\nout vec4 o;\nvoid main() { o = vec4(0.0); }\n");
    // Uniform locations belong to one linked program, so each material keeps its own set, looked
    // up once before timing.
    struct MaterialProgram {
        GLuint program;
        GLint world, viewProj, colour;
    };
    std::vector<MaterialProgram> programs;
    for (int m = 0; m < kFrameMaterials; ++m) {
        // The text is the same for all materials, but each gets a program of its own, so changing
        // material costs a program switch. A face turned away from the light still gets 35% of its
        // colour.
        const GLuint program = tvk::bench::LinkProgram(
            vertexText, "#version 330 core\nuniform vec4 colour;\nin vec3 v_n;\nout vec4 o;\n"
                        "void main() { o = colour * (0.35 + 0.65 * max(dot(normalize(v_n), vec3(0.5, 0.7, -0.5)), 0.0)); }\n");
        programs.push_back({program, glGetUniformLocation(program, "world"), glGetUniformLocation(program, "viewProj"),
                            glGetUniformLocation(program, "colour")});
    }
    const GLint depthWorld = glGetUniformLocation(depthProgram, "world"),
                depthViewProj = glGetUniformLocation(depthProgram, "viewProj");

    const RawBox box = MakeRawBox();
    GLuint vao = 0, buffers[2] = {};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(box.vertices.size() * sizeof(VERTEX)), box.vertices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(VERTEX), nullptr);
    // The packed normal follows the three position floats, so it starts at byte 12; GL_TRUE scales
    // its bytes to 0..1.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(VERTEX), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // The index buffer binding is stored in the vertex array, so that array has to be bound
    // already.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(box.indices.size() * 2), box.indices.data(), GL_STATIC_DRAW);
    const GLsizei indexCount = GLsizei(box.indices.size());

    // The matrices are computed before the loop, so a frame only pays for uploading them.
    std::vector<MATRIX4> worlds(kFrameBoxes, MATRIX4::IdentityMatrix);
    for (int i = 0; i < kFrameBoxes; ++i) worlds[size_t(i)].SetTranslation(BoxPosition(i));
    for (auto _ : state) {
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Depth first, then colour where the depth is equal, material by material.
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        // Only depth matters in this pass; the mask discards the colour that the depth program
        // writes.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glUseProgram(depthProgram);
        // A uniform goes to the program in use, so this follows glUseProgram. It is set once a
        // pass, the world matrix once a draw. GL_TRUE makes GL read the matrix row by row, which
        // keeps the shader's vector-times-matrix order correct.
        glUniformMatrix4fv(depthViewProj, 1, GL_TRUE, &viewProj.m[0][0]);
        for (int i = 0; i < kFrameBoxes; ++i) {
            glUniformMatrix4fv(depthWorld, 1, GL_TRUE, &worlds[size_t(i)].m[0][0]);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        // The colour pass draws the same surfaces again at the same depths, and GL_LESS would
        // reject them all.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (int m = 0; m < kFrameMaterials; ++m) {
            const MaterialProgram& p = programs[size_t(m)];
            glUseProgram(p.program);
            glUniformMatrix4fv(p.viewProj, 1, GL_TRUE, &viewProj.m[0][0]);
            const float shade = MaterialShade(m);
            // Starting at m and stepping by 8 visits exactly the boxes that BoxFrame gives this
            // material: m = 3 draws boxes 3, 11, 19 and so on to 1995.
            for (int i = m; i < kFrameBoxes; i += kFrameMaterials) {
                glUniformMatrix4fv(p.world, 1, GL_TRUE, &worlds[size_t(i)].m[0][0]);
                glUniform4f(p.colour, shade, 1.0f - shade, shade * 0.5f, 1.0f);
                glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        glFinish();
    }
    // These deletes need the context, which target destroys when the function returns.
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    for (const MaterialProgram& p : programs) glDeleteProgram(p.program);
    glDeleteProgram(depthProgram);
    glDeleteRenderbuffers(1, &depthBuffer);
}

}  // namespace

// Without UseRealTime the iterations are timed by CPU time.
BENCHMARK(OursSceneFrame)->Name("ours:scene/normal_frame_2000_boxes_8_materials")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerSceneFrame)->Name("peer:scene/normal_frame_2000_boxes_8_materials")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
// The aim is peer time over ours, about 0.67: a raw frame of 20 ms allows 30 ms for the renderer.
TVK_BENCH_AIM("scene/normal_frame_2000_boxes_8_materials", 1.0 / 1.5);  // within 1.5x of the raw calls
