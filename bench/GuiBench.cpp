// The GUI against its renderer and against a plain wrap.
//
// Drawing: a page of 200 coloured areas and 100 text lines drawn through `Gui::Render`, against
// the same quads and text runs (captured from one GUI frame) sent straight to the renderer's
// `RenderQuad` and `TextUNICODE`. Each frame ends when the GL has finished it; the machine is
// shared and a software rasteriser draws, so each case runs five times and the ratio is of
// medians.
//
// Line breaking: `guiWrapMultiLine` of a 2,000-character text into a 600-pixel column, against a
// greedy wrap at spaces over the same glyph widths (read once into a table) that also copies every
// line out; five runs each, the ratio of medians.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiTextLayout.h"
#include "render/CharManager.h"
#include "support/GuiFixture.h"
#include "support/RendererHarness.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;

// The page: 200 areas in a 20 x 10 grid, and 100 lines of text in two columns above them.
std::string BenchPage()
{
    std::string xml = "<page name=\"bench\" visible=\"1\">\n";
    for (int i = 0; i < 200; ++i) {
        const int column = i % 20, row = i / 20;
        char color[16];
        std::snprintf(color, sizeof(color), "ff%06x", unsigned(0x203040 + i * 0x010305));
        xml += "<area name=\"a" + std::to_string(i) + "\" position=\"" + std::to_string(column * 64) + "," +
               std::to_string(row * 72) + "\" size=\"60,68\" color=\"" + color + "\"/>\n";
    }
    for (int i = 0; i < 100; ++i) {
        const int column = i % 2, row = i / 2;
        xml += "<text name=\"t" + std::to_string(i) + "\" blend=\"none\" position=\"" + std::to_string(20 + column * 620) +
               "," + std::to_string(row * 14) + "\" size=\"600,14\" text_color=\"ffffffff\" text=\"Line " +
               std::to_string(i) + " of the benchmark page: 0123456789\"/>\n";
    }
    return xml + "</page>";
}

// A renderer canvas that also keeps the quads and text runs it forwards.
class CapturingCanvas : public tvk::RendererCanvas {
public:
    struct Quad {
        P2T_VERTEX corners[4];
        COLOR color;
        TEXTURE_STRUCT* texture;
        uint32_t blend;
    };
    struct Text {
        float x, y, scale_x, scale_y, extra;
        std::u16string text;
        COLOR color;
        CharManager* glyphs;
    };

    void RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture, uint32_t blend) override
    {
        if (capture) quads.push_back({{corners[0], corners[1], corners[2], corners[3]}, color, texture, blend});
        RendererCanvas::RenderQuad(corners, color, texture, blend);
    }
    void TextUNICODE(float x, float y, float sx, float sy, float extra, const wchar16* text, const COLOR& color,
                     CharManager* glyphs) override
    {
        if (capture) texts.push_back({x, y, sx, sy, extra, reinterpret_cast<const char16_t*>(text), color, glyphs});
        RendererCanvas::TextUNICODE(x, y, sx, sy, extra, text, color, glyphs);
    }
    bool capture = false;
    std::vector<Quad> quads;
    std::vector<Text> texts;
};

// A renderer on a 640 x 480 window, begun, with a GUI drawing the bench page through it.
struct GuiScene {
    GuiScene() : harness(tvk::test::SmallDesktopPreset("gl", kWidth, kHeight), kWidth, kHeight), gui(kWidth, kHeight)
    {
        if (!harness.Init(true, kWidth, kHeight) || !harness.renderer->BeginRendering(harness.window->get())) return;
        gui.gui->SetCanvas(&canvas);
        if (!gui.AddPage(BenchPage())) return;
        ready = true;
    }
    ~GuiScene()
    {
        if (ready) harness.renderer->EndRendering(nullptr);
    }
    tvk::test::RendererHarness harness;
    tvk::test::GuiFixture gui;
    CapturingCanvas canvas;
    bool ready = false;
};

void OursGuiFrame(benchmark::State& state)
{
    GuiScene scene;
    if (!scene.ready) {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state) {
        scene.gui.gui->Render();
        glFinish();
    }
}

void PeerGuiFrame(benchmark::State& state)
{
    GuiScene scene;
    if (!scene.ready) {
        state.SkipWithError("no renderer");
        return;
    }
    scene.canvas.capture = true;
    scene.gui.gui->Render();
    scene.canvas.capture = false;
    Renderer* r = scene.harness.renderer.get();
    for (auto _ : state) {
        for (const CapturingCanvas::Quad& q : scene.canvas.quads) r->RenderQuad(q.corners, q.color, q.texture, q.blend);
        for (const CapturingCanvas::Text& t : scene.canvas.texts)
            r->TextUNICODE(t.x, t.y, t.scale_x, t.scale_y, t.extra, reinterpret_cast<const wchar16*>(t.text.c_str()), t.color,
                           t.glyphs);
        glFinish();
    }
    state.counters["quads"] = double(scene.canvas.quads.size());
    state.counters["texts"] = double(scene.canvas.texts.size());
}

// 2,000 characters of words of 2 to 9 letters.
std::u16string WrapText()
{
    std::u16string text;
    for (int word = 0; text.size() < 2000; ++word) {
        if (!text.empty()) text += u' ';
        for (int i = 0, n = 2 + (word * 7) % 8; i < n; ++i) text += char16_t(u'a' + (word * 5 + i * 3) % 26);
    }
    text.resize(2000);
    return text;
}

constexpr float kColumn = 600.0f, kLineHeight = 16.0f;

void OursWrap(benchmark::State& state)
{
    tvk::test::CanvasRecorder canvas;
    const std::u16string text = WrapText();
    std::vector<GUI_TEXT> lines;
    std::vector<GUI_ICON> icons;
    const VECTOR4 rect(0, 0, kColumn, 100000.0f);
    for (auto _ : state) {
        guiWrapMultiLine(lines, icons, reinterpret_cast<const wchar16*>(text.c_str()), canvas.DefaultGlyphs(), 0, rect,
                         kLineHeight, nullptr);
        benchmark::DoNotOptimize(lines.data());
        guiWrapRelease(lines, icons);
    }
}

struct PlainLine {
    float x, width;
    std::unique_ptr<char16_t[]> text;
};

void PeerWrap(benchmark::State& state)
{
    tvk::test::CanvasRecorder canvas;
    const CharManager* glyphs = canvas.DefaultGlyphs();
    const std::u16string text = WrapText();
    // The glyph widths at the line height, as the GUI scales them.
    float widths[128] = {};
    int32_t w = 0, h = 0;
    glyphs->GetSize('A', w, h);
    const float scale = kLineHeight / float(h);
    for (int c = 32; c < 128; ++c) {
        glyphs->GetSize(uint16_t(c), w, h);
        widths[c] = float(w) * scale;
    }
    std::vector<PlainLine> lines;
    auto emit = [&](size_t begin, size_t end, float width) {
        PlainLine line{0.0f, width, std::make_unique<char16_t[]>(end - begin + 1)};
        std::copy(text.begin() + long(begin), text.begin() + long(end), line.text.get());
        line.text[end - begin] = 0;
        lines.push_back(std::move(line));
    };
    for (auto _ : state) {
        size_t begin = 0, last_space = 0;
        float width = 0.0f, width_at_space = 0.0f;
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c == u' ') {
                last_space = i;
                width_at_space = width;
            }
            width += widths[c & 127];
            if (width > kColumn && last_space > begin) {
                emit(begin, last_space, width_at_space);
                begin = last_space + 1;
                width -= width_at_space + widths[' '];
            }
        }
        emit(begin, text.size(), width);
        benchmark::DoNotOptimize(lines.data());
        lines.clear();
    }
}

}  // namespace

BENCHMARK(OursGuiFrame)->Name("ours:gui_200_areas_100_texts")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerGuiFrame)->Name("peer:gui_200_areas_100_texts")->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(OursWrap)->Name("ours:gui_wrap_2000_chars")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerWrap)->Name("peer:gui_wrap_2000_chars")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);

TVK_BENCH_AIM("gui_200_areas_100_texts", 0.769);  // the GUI adds at most 30% to drawing the same quads and texts
TVK_BENCH_AIM("gui_wrap_2000_chars", 0.5);  // within 2x of a plain wrapping loop
