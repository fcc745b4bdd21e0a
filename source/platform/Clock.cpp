/*
 * Serves time from one of two sources, chosen on each call: the kernel's monotonic clock, or a
 * millisecond value held in an atomic once a manual tick has been set. The tick and the
 * high-resolution counter test the same flag, so both follow the manual value. The fixed-step
 * divisor is cached separately, filled from the environment on first use or by an override, until
 * a reset forgets it.
 */
#include "platform/Clock.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tvk::platform {
namespace {

constexpr uint64_t kNanosPerSecond = 1000000000ull;
constexpr uint64_t kNanosPerMilli = 1000000ull;
// A fixed step finer than this is no frame rate: the environment value is refused.
constexpr double kMaxFixedStepDivisor = 100000.0;

// Constant-initialised so that clocks constructed during static initialisation (the global
// random generator seeds from the tick) find the state ready.
constinit std::atomic<bool> g_manual{false};
constinit std::atomic<uint32_t> g_manual_ms{0};

constinit std::atomic<bool> g_fixed_step_known{false};
constinit std::atomic<double> g_fixed_step{0.0};

uint64_t MonotonicNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * kNanosPerSecond + uint64_t(ts.tv_nsec);
}

double FixedStepFromEnvironment()
{
    const char* text = std::getenv("TVK_FIXED_STEP");
    if (!text || !*text) return 0.0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // strtod has to consume the whole text: "60" gives 60, while "60fps", "nan", "-5" and "200000"
    // all give 0, which is real time.
    if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0 || value > kMaxFixedStepDivisor)
        return 0.0;
    return value;
}

}  // namespace

uint32_t TickMs()
{
    if (g_manual.load(std::memory_order_acquire)) return g_manual_ms.load(std::memory_order_relaxed);
    // The cast keeps the low 32 bits, so the tick after 4294967295 is 0.
    return uint32_t(MonotonicNanos() / kNanosPerMilli);
}

uint64_t HighResCounter()
{
    if (g_manual.load(std::memory_order_acquire))
        return uint64_t(g_manual_ms.load(std::memory_order_relaxed)) * kNanosPerMilli;
    return MonotonicNanos();
}

uint64_t HighResFrequency() { return kNanosPerSecond; }

void SetManualTick(uint32_t ms)
{
    // The value is stored before the flag is released, so a thread whose acquire load sees the
    // flag also sees this value.
    g_manual_ms.store(ms, std::memory_order_relaxed);
    g_manual.store(true, std::memory_order_release);
}

void AdvanceManualTick(uint32_t ms)
{
    // Without an earlier SetManualTick the count starts from the stored 0, not from the real tick:
    // advancing a fresh clock by 16 makes TickMs return 16.
    g_manual_ms.fetch_add(ms, std::memory_order_relaxed);  // wraps like the real tick
    g_manual.store(true, std::memory_order_release);
}

bool IsManualTick() { return g_manual.load(std::memory_order_acquire); }

double FixedStepDivisor()
{
    if (!g_fixed_step_known.load(std::memory_order_acquire)) {
        g_fixed_step.store(FixedStepFromEnvironment(), std::memory_order_relaxed);
        g_fixed_step_known.store(true, std::memory_order_release);
    }
    return g_fixed_step.load(std::memory_order_relaxed);
}

void SetFixedStepDivisor(double divisor)
{
    // Zero, negative, infinite and NaN divisors become 0. The upper bound on the environment value
    // does not apply here.
    g_fixed_step.store(divisor > 0.0 && std::isfinite(divisor) ? divisor : 0.0, std::memory_order_relaxed);
    g_fixed_step_known.store(true, std::memory_order_release);
}

void ResetClock()
{
    g_manual.store(false, std::memory_order_release);
    g_manual_ms.store(0, std::memory_order_relaxed);
    g_fixed_step_known.store(false, std::memory_order_release);
}

}  // namespace tvk::platform
