// The frame loop's own cost: an empty frame (no world) through the whole loop of the PC game core
// (clock, input, GUI, game states, rules, render commands, drawing the states and the console,
// the message pump) beside a bare loop that only advances the clock and presents. Both present
// through the same do-nothing renderer, so the difference is the engine's part of a frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/pc/GameCorePC.h"
#include "foundation/TimeObject.h"
#include "platform/Window.h"
#include "support/CoreFakes.h"
#include "support/FileRoots.h"
#include "support/SdlEvents.h"

namespace {

// A renderer that begins every frame and presents nothing: the frame's own cost stays visible.
class IdleRender : public tvk::RenderSeam {
public:
    IdleRender() { Install(this); }
    ~IdleRender() override { Install(nullptr); }
    void SetRenderThread() override {}
    bool Init(SDL_Window*, bool, int32_t, int32_t, int32_t) override { return true; }
    bool IsWindowed() override { return true; }
    bool BeginRendering(SDL_Window*) override { return true; }
    void EndRendering(SDL_Window*) override { benchmark::ClobberMemory(); }
    void Clear(uint32_t) override {}
    void DrawQuad(const float*, const COLOR&, TEXTURE_STRUCT*) override {}
    void ProcessCommandsFromQueue(bool) override {}
};

void OursEmptyFrame(benchmark::State& state)
{
    tvk::test::UseOffscreenVideo();
    tvk::test::FileRoots roots;
    IdleRender render;
    GameCore::ResetStatics();
    GameCorePC* core = new GameCorePC();
    GameCorePC::InitData data;
    data.command_line = "-windowed";
    std::strcpy(data.window_title, "Talvek");
    if (!core->Initialize(&data)) {
        state.SkipWithError("the game core could not start");
        delete core;
        return;
    }
    core->DoPostInit();
    core->RunFrame();  // the first frame enters "Boot"
    for (auto _ : state) core->RunFrame();
    delete core;
    tvk::platform::ResetWindowStatics();
}

void PeerClockAndPresent(benchmark::State& state)
{
    IdleRender render;
    TimeObject clock;
    for (auto _ : state) {
        clock.AdvanceTime();
        benchmark::DoNotOptimize(clock.GetTimeDelta());
        if (render.BeginRendering(nullptr)) render.EndRendering(nullptr);
    }
}

BENCHMARK(OursEmptyFrame)->Name("ours:core/empty_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerClockAndPresent)->Name("peer:core/empty_frame")->Unit(benchmark::kMicrosecond);

}  // namespace
