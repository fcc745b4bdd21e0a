/*
 * Turns signals and environment variables into settings that a frame loop can poll. The signal
 * flag stays set until it is cleared, and the frame limit is parsed once and cached until it is
 * reset. The world-time limit and the screenshot settings are parsed again on each call.
 */
#include "platform/RunControl.h"

#include <algorithm>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tvk::platform {
namespace {

volatile std::sig_atomic_t g_quit_signalled = 0;

void OnQuitSignal(int) { g_quit_signalled = 1; }

uint32_t ReadMaxFrames()
{
    const char* value = std::getenv("TVK_MAX_FRAMES");
    if (!value || !*value) return 0;
    char* end = nullptr;
    const unsigned long frames = std::strtoul(value, &end, 10);
    // The number must reach the end of the text: "120" gives 120, while "120x" and "0" give 0,
    // meaning no limit. The upper bound keeps the cast from wrapping where unsigned long has 64
    // bits.
    return end && *end == 0 && frames > 0 && frames <= 0xFFFFFFFFul ? uint32_t(frames) : 0;
}

// Signed and wider than the limit, so -1 cannot collide with a real 32-bit value.
std::atomic<int64_t> g_max_frames{-1};  // -1: not read yet

}  // namespace

void InstallQuitSignals()
{
    std::signal(SIGINT, &OnQuitSignal);
    std::signal(SIGTERM, &OnQuitSignal);
}

bool QuitSignalled() { return g_quit_signalled != 0; }
void ClearQuitSignal() { g_quit_signalled = 0; }

uint32_t MaxFrames()
{
    int64_t frames = g_max_frames.load();
    if (frames < 0) {
        frames = ReadMaxFrames();
        g_max_frames.store(frames);
    }
    return uint32_t(frames);
}

void SetMaxFrames(uint32_t frames) { g_max_frames.store(frames); }

double MaxWorldTime()
{
    const char* value = std::getenv("TVK_MAX_WORLD_TIME");
    if (!value || !*value || *value == '-' || *value == '+') return 0.0;
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    return end && *end == 0 && std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

std::vector<uint32_t> ScreenshotFrames()
{
    std::vector<uint32_t> frames;
    const char* value = std::getenv("TVK_SCREENSHOT_AT");
    if (!value || !*value) return frames;
    const char* at = value;
    for (;;) {
        char* end = nullptr;
        const unsigned long frame = std::strtoul(at, &end, 10);
        // One bad entry discards the whole list. So does a trailing comma: after "30,60," nothing
        // is left to parse and end equals at.
        if (end == at || *at == '-' || *at == '+' || frame == 0 || frame > 0xFFFFFFFFul) return {};
        frames.push_back(uint32_t(frame));
        if (*end == 0) break;
        if (*end != ',') return {};
        at = end + 1;
    }
    // unique drops only neighbouring repeats, so the sort comes first: 60,30,60 becomes 30,60.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}
void ResetMaxFrames() { g_max_frames.store(-1); }

bool ScreenshotsWaitUntilDrawn()
{
    const char* value = std::getenv("TVK_SCREENSHOT_WAIT");
    return value && std::strcmp(value, "drawn") == 0;
}

}  // namespace tvk::platform
