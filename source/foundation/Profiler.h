// Profiler.h: the developer's timing grid of the main loop, and the frame-time statistics.
//
// The main loops open and close named sections in a grid of rows x columns (the PC game core uses
// 1 x 32). Each cell accumulates high-resolution counter ticks per frame (platform/Clock.h), counts
// its runs and keeps its longest run; the frame with the largest (0,0) total is kept with a
// snapshot of every cell. Opening a running cell or closing an idle one marks the cell as a
// measuring error for the rest of the frame. `ReportFrame` prints the displayed row (none at -1)
// as debug texts (DebugTexts.h) and starts the next frame. Bad rows, columns, indents or names are
// ignored; nothing happens while the profiler is disabled.
//
// `DrawFrameStats` keeps the frame-time history of the PC main loop: one entry per pixel column of
// the renderer's viewport (through the debug-draw seam) and a smoothed display value that rises
// to a new maximum at once, holds it for 20 frames, then moves 10% of the way down per frame. It
// draws nothing (its graph shows registered timing zones, and none exist).
//
// Main thread only.
#pragma once

#include "base/Types.h"

namespace Profiler {

void Enable();
// When enabled: a fresh grid of rows x columns (a previous one is freed) and the counter's rate.
void Init(uint32_t rows, uint32_t columns);
// Frees the grid, clears the peak frame and the rate, sets the displayed row to -1.
void Shutdown();
void BeginSection(uint32_t row, uint32_t column, uint32_t indent, const char* name);
void EndSection(uint32_t row, uint32_t column);
// Once per frame, between closing and reopening "MainLoop".
void ReportFrame();
void DrawFrameStats();

// The row `ReportFrame` prints; -1 (the start value) prints none. Nothing in the engine changes
// it: a developer's tool may.
void SetDisplayedRow(int32_t row);

}  // namespace Profiler

namespace tvk {

// The sections the system opens, all in row 0: the one table of their columns, indents and names,
// which the report's "..Other" line relies on (it sums the row's sections of indent 1).
struct ProfilerSection {
    uint32_t column;
    uint32_t indent;
    const char* name;
};
namespace profiler_sections {
// The game core's frame, from the top of one frame to the top of the next.
inline constexpr ProfilerSection kMainLoop{0, 0, "MainLoop"};
// The PC main loop, around rendering.
inline constexpr ProfilerSection kRender{1, 1, "Render"};
// The world's render, around visibility clipping.
inline constexpr ProfilerSection kClipper{2, 2, "Clipper"};
// The world's advance: the AI, the objects' advance, the physics step and the dynamic emitters;
// the particle advance opens the physics column again (it keeps the name "Physics").
inline constexpr ProfilerSection kAI{5, 1, "AI"};
inline constexpr ProfilerSection kObjectAdvance{6, 1, "ObjAdv"};
// One actor's frame of work.
inline constexpr ProfilerSection kActorAdvance{7, 2, "ActorAdv"};
inline constexpr ProfilerSection kPhysics{8, 1, "Physics"};
inline constexpr ProfilerSection kParticleAdvance{8, 1, "Particles"};
inline constexpr ProfilerSection kDynamicEmitters{9, 1, "Particles"};
}  // namespace profiler_sections

inline void BeginSection(const ProfilerSection& section)
{
    Profiler::BeginSection(0, section.column, section.indent, section.name);
}
inline void EndSection(const ProfilerSection& section) { Profiler::EndSection(0, section.column); }

// Opens a section for as long as it lives.
class ProfilerScope {
public:
    explicit ProfilerScope(const ProfilerSection& section) : m_section(section) { BeginSection(section); }
    ~ProfilerScope() { EndSection(m_section); }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    const ProfilerSection& m_section;
};

}  // namespace tvk

namespace tvk {

// The object counters the frame report shows, which the subsystems above the foundation own
// (actors, the world, meshes). With no source installed they read 0.
struct ProfilerCounts {
    int32_t dynamicActors = 0;
    int32_t blendedActors = 0;
    int32_t keyframedActors = 0;
    int32_t lastRenderObjects = 0;
    int32_t havokMeshes = 0;
};
void SetProfilerCountsSource(ProfilerCounts (*source)());

// What tests may read of a cell: this frame's ticks, runs, longest run, state (0 idle, 1 running,
// 2 error), name (null before its first opening), the peak frame's snapshot.
struct ProfilerCell {
    uint64_t ticks, longest;
    int32_t runs;
    uint64_t peakTicks, peakLongest;
    int32_t peakRuns;
    uint8_t state;
    uint8_t indent;
    const char* name;
};
bool ProfilerGetCell(uint32_t row, uint32_t column, ProfilerCell& out);
uint64_t ProfilerPeakFrameTicks();

// The frame statistics: the history (one entry per viewport column, in milliseconds), the index of
// the next sample and the smoothed display value.
struct FrameStats {
    const float* history;
    uint32_t length;
    uint32_t sample;
    float display;
    float lastFrameMs;
};
FrameStats GetFrameStats();

// Everything back to the start state (disabled, no grid, no history), for tests.
void ResetProfiler();

}  // namespace tvk
