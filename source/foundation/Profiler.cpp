/*
 * Times named sections of a frame in a grid of cells and, separately, keeps a ring of whole-frame
 * times. `BeginSection` and `EndSection` add up a cell's ticks; `ReportFrame` then updates the
 * peaks, prints the chosen row and clears the frame's figures. Cell (0, 0) stands for the whole
 * frame: its ticks decide the frame rate, the percentages and which frame is the peak. `Enable`
 * must come before `Init`, which otherwise does nothing. Everything lives in the one state `g`,
 * which is used without a lock.
 */
#include "foundation/Profiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/DebugDraw.h"
#include "foundation/DebugTexts.h"
#include "platform/Clock.h"

namespace {

// Idle must stay 0, because the grid is allocated zeroed and its cells have to start idle.
constexpr uint8_t kIdle = 0, kRunning = 1, kError = 2;
// Indents stay below this limit, which sizes the label buffers in `PrintRow`: the deepest, 31,
// needs 62 dots and a terminator.
constexpr uint32_t kMaxIndent = 32;
constexpr int kHoldFrames = 20;

// `ticks`, `longest` and `runs` cover the current frame. The peak fields are a snapshot from the
// slowest frame so far, not each cell's own maximum. `name` is a malloc'd copy that lives until
// the grid is freed. Cells come from calloc, so zero must remain a valid start for each field.
struct Cell {
    uint64_t start, ticks, longest;
    int32_t runs;
    uint64_t peakTicks, peakLongest;
    int32_t peakRuns;
    uint8_t state, indent;
    char* name;
};

struct State {
    bool enabled = false;
    uint32_t rows = 0, columns = 0;
    Cell* cells = nullptr;
    uint64_t peakFrameTicks = 0;
    uint64_t frequency = 0;
    int32_t displayedRow = -1;
    tvk::ProfilerCounts (*counts)() = nullptr;

    // Frame statistics.
    float* history = nullptr;
    uint32_t historyLength = 0;
    // The next slot to write, which in a full ring is also the oldest entry.
    uint32_t sample = 0;
    uint64_t previous = 0;
    bool started = false;
    float display = 0.0f;
    int hold = 0;
    float lastFrameMs = 0.0f;
};

State g;

// Cells lie row by row: with 8 columns, row 2, column 3 is index 19. Null means outside the grid
// or no grid, which callers use to ignore the request.
Cell* CellAt(uint32_t row, uint32_t column)
{
    if (!g.cells || row >= g.rows || column >= g.columns) return nullptr;
    return &g.cells[size_t(row) * g.columns + column];
}

void FreeGrid()
{
    if (g.cells)
        for (size_t i = 0; i < size_t(g.rows) * g.columns; ++i) std::free(g.cells[i].name);
    std::free(g.cells);
    g.cells = nullptr;
    g.rows = g.columns = 0;
}

// Whole milliseconds, rounded down; 0 while no frequency is known, as before `Init`.
int32_t Ms(uint64_t ticks) { return g.frequency ? int32_t(ticks * 1000 / g.frequency) : 0; }
int32_t Percent(uint64_t ticks, uint64_t total) { return total ? int32_t(ticks * 100 / total) : 0; }

// One line of the report: the label at column 0 and the value at column 30, both at scale 2.
void Line(const char* label, int32_t labelColor, int32_t valueColor, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A null `format` prints the label alone, as the separator line does.
void Line(const char* label, int32_t labelColor, int32_t valueColor, const char* format, ...)
{
    DebugTexts::Add(DebugTextsParams{0, 2, labelColor}, "%s", label);
    if (!format) return;
    char value[DebugTexts::kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(value, sizeof value, format, args);
    va_end(args);
    DebugTexts::Add(DebugTextsParams{30, 2, valueColor}, "%s", value);
}

// Needs an existing grid and a row inside it, both checked by `ReportFrame`, and must run before
// the frame's figures are cleared.
void PrintRow(uint32_t row)
{
    const Cell& frame = *CellAt(0, 0);
    const uint64_t total = frame.ticks;
    const bool mainRow = row == 0 && frame.name;
    if (mainRow) {
        // At 1,000,000 ticks a second, a frame of 40,000 ticks gives 25, which falls in the middle
        // colour band (19 to 28). An unmeasured frame has 0 ticks and must not be divided by.
        const uint64_t fps = total ? g.frequency / total : g.frequency;
        const int32_t color = fps > 28 ? 0 : (fps > 18 ? 4 : 2);
        Line("FPS:", color, color, "%d", int32_t(fps));
        const tvk::ProfilerCounts counts = g.counts ? g.counts() : tvk::ProfilerCounts{};
        Line("Actors:", 0, 0, "%d (%d alive)", counts.dynamicActors + counts.blendedActors + counts.keyframedActors,
             counts.keyframedActors);
        Line("RenderObjs:", 0, 0, "%d", counts.lastRenderObjects);
        Line("ActHavokObjs:", 0, 0, "%d", counts.havokMeshes);
        Line("=================================", 0, 0, nullptr);
    } else {
        Line("Peak Frame:", 0, 0, "%d ms", Ms(g.peakFrameTicks));
    }

    uint64_t children = 0;
    for (uint32_t column = 0; column < g.columns; ++column) {
        const Cell& cell = *CellAt(row, column);
        if (!cell.name) continue;
        // Sections at indent 1 are summed for the "Other" line; deeper ones are left out so that
        // time nested inside them isn't counted twice.
        if (row == 0 && cell.indent == 1) children += cell.ticks;
        char label[2 * kMaxIndent + DebugTexts::kFormatBuffer];
        char dots[2 * kMaxIndent + 1];
        std::memset(dots, '.', 2 * size_t(cell.indent));
        dots[2 * cell.indent] = 0;
        std::snprintf(label, sizeof label, "%s%s:", dots, cell.name);
        if (cell.state == kError)
            Line(label, 0, 2, "%s", "Error measuring. Parity failed !");
        else if (row == 0)
            Line(label, 0, 0, "%03d ms (%03d%%); max: %04d ms", Ms(cell.ticks), Percent(cell.ticks, total),
                 Ms(cell.peakTicks));
        else
            Line(label, 0, 0, "%03dms/%03dcl; max:%04d/%04dms/%04dcl", Ms(cell.ticks), cell.runs, Ms(cell.peakTicks),
                 Ms(cell.peakLongest), cell.peakRuns);
    }
    if (mainRow) {
        // Children measured beyond their parent would make the rest negative: it shows as 0.
        const uint64_t other = total > children ? total - children : 0;
        Line("..Other:", 0, 0, "%03d ms (%03d%%)", Ms(other), Percent(other, total));
    }
}

}  // namespace

namespace Profiler {

void Enable() { g.enabled = true; }

// Replaces the old grid together with its names and peaks. An empty or failed allocation leaves
// both dimensions at 0, so `CellAt` rejects every position.
void Init(uint32_t rows, uint32_t columns)
{
    if (!g.enabled) return;
    FreeGrid();
    const size_t count = size_t(rows) * columns;
    g.cells = count ? static_cast<Cell*>(std::calloc(count, sizeof(Cell))) : nullptr;
    g.rows = g.cells ? rows : 0;
    g.columns = g.cells ? columns : 0;
    g.frequency = tvk::platform::HighResFrequency();
}

// Leaves the enabled flag, the counts source and the frame history alone; `ResetProfiler` clears
// those too.
void Shutdown()
{
    FreeGrid();
    g.peakFrameTicks = 0;
    g.frequency = 0;
    g.displayedRow = -1;
}

void BeginSection(uint32_t row, uint32_t column, uint32_t indent, const char* name)
{
    if (!g.enabled || indent >= kMaxIndent || !name) return;
    Cell* cell = CellAt(row, column);
    if (!cell) return;
    // A second begin without an end marks the cell as failed. It stays so until `ReportFrame`
    // resets it, since a later end also finds it not running.
    if (cell->state != kIdle) {
        cell->state = kError;
        return;
    }
    // The first call fixes the cell's name and indent; later calls with others don't change them.
    if (!cell->name) {
        cell->indent = uint8_t(indent);
        const size_t length = std::strlen(name) + 1;
        cell->name = static_cast<char*>(std::malloc(length));
        std::memcpy(cell->name, name, length);
    }
    cell->state = kRunning;
    // Read last, so that copying the name isn't measured.
    cell->start = tvk::platform::HighResCounter();
}

// A section may run several times a frame: runs of 3 and 5 ticks leave `ticks` 8, `longest` 5 and
// `runs` 2.
void EndSection(uint32_t row, uint32_t column)
{
    if (!g.enabled) return;
    Cell* cell = CellAt(row, column);
    if (!cell) return;
    if (cell->state != kRunning) {
        cell->state = kError;
        return;
    }
    const uint64_t elapsed = tvk::platform::HighResCounter() - cell->start;
    cell->ticks += elapsed;
    cell->runs += 1;
    if (elapsed > cell->longest) cell->longest = elapsed;
    cell->state = kIdle;
}

// Call it once a frame after the sections have ended, cell (0, 0) included, because ticks are
// added only at the end of a section. One still open is reset to idle here, and its later end
// marks an error.
void ReportFrame()
{
    if (!g.enabled || !g.cells) return;
    const uint64_t frameTicks = CellAt(0, 0)->ticks;
    const size_t count = size_t(g.rows) * g.columns;
    if (frameTicks > g.peakFrameTicks) {
        g.peakFrameTicks = frameTicks;
        for (size_t i = 0; i < count; ++i) {
            Cell& cell = g.cells[i];
            // A failed cell keeps its earlier peak, as its figures for this frame are incomplete.
            if (!cell.name || cell.state == kError) continue;
            cell.peakTicks = cell.ticks;
            cell.peakRuns = cell.runs;
            cell.peakLongest = cell.longest;
        }
    }
    // The cast turns -1 into the largest unsigned value, so a negative row prints nothing.
    if (uint32_t(g.displayedRow) < g.rows) PrintRow(uint32_t(g.displayedRow));
    for (size_t i = 0; i < count; ++i) {
        Cell& cell = g.cells[i];
        cell.ticks = cell.longest = 0;
        cell.runs = 0;
        cell.state = kIdle;
    }
}

void DrawFrameStats()
{
    const uint64_t now = tvk::platform::HighResCounter();
    const uint64_t frequency = tvk::platform::HighResFrequency();
    const float frameMs = g.started && frequency ? float(double(now - g.previous) * 1000.0 / double(frequency)) : 0.0f;
    g.started = true;
    g.lastFrameMs = frameMs;

    tvk::DebugDrawSeam* seam = tvk::DebugDrawSeam::Installed();
    const uint32_t width = seam ? seam->GetViewportWidth() : 0;
    if (width != g.historyLength) {
        // The newest entries keep their order, oldest first, in the new history.
        float* resized = width ? static_cast<float*>(std::calloc(width, sizeof(float))) : nullptr;
        const uint32_t kept = g.historyLength < width ? g.historyLength : width;
        // `g.sample` is the next slot, so the newest entries end just before it. Shrinking from 4
        // to 2 with `sample` 1 copies slots 3 and 0. With no old history `kept` is 0 and the
        // modulo by zero is never reached.
        for (uint32_t i = 0; i < kept; ++i)
            resized[i] = g.history[(g.sample + g.historyLength - kept + i) % g.historyLength];
        std::free(g.history);
        g.history = resized;
        g.historyLength = width;
        g.sample = width ? kept % width : 0;
    }
    if (g.historyLength) g.history[g.sample] = frameMs;

    // A slower frame shows at once and is held for 20 calls; after that the value closes a tenth
    // of the gap each call, for example from 40 towards 20: 38, then 36.2.
    if (frameMs >= g.display) {
        g.display = frameMs;
        g.hold = kHoldFrames;
    } else if (g.hold > 0) {
        --g.hold;
    } else {
        g.display += (frameMs - g.display) * 0.1f;
    }

    if (g.historyLength) g.sample = (g.sample + 1) % g.historyLength;
    // The clock is read again so that the time spent in this function isn't part of the next frame
    // time.
    g.previous = tvk::platform::HighResCounter();
}

void SetDisplayedRow(int32_t row) { g.displayedRow = row; }

}  // namespace Profiler

namespace tvk {

void SetProfilerCountsSource(ProfilerCounts (*source)()) { g.counts = source; }

// Leaves `out` untouched when it answers false. After `ReportFrame` the current figures read 0,
// while the peaks remain.
bool ProfilerGetCell(uint32_t row, uint32_t column, ProfilerCell& out)
{
    const Cell* cell = CellAt(row, column);
    if (!cell) return false;
    out = ProfilerCell{cell->ticks,       cell->longest,  cell->runs,   cell->peakTicks, cell->peakLongest,
                       cell->peakRuns,    cell->state,    cell->indent, cell->name};
    return true;
}

uint64_t ProfilerPeakFrameTicks() { return g.peakFrameTicks; }

FrameStats GetFrameStats() { return FrameStats{g.history, g.historyLength, g.sample, g.display, g.lastFrameMs}; }

// The history must be freed before the state is overwritten, or its pointer would be lost.
// Profiling is disabled afterwards, so `Enable` is needed again before `Init`.
void ResetProfiler()
{
    Profiler::Shutdown();
    std::free(g.history);
    g = State();
}

}  // namespace tvk
