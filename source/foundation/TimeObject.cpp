#include "foundation/TimeObject.h"

#include <algorithm>
#include <cmath>

#include "foundation/scStream.h"
#include "platform/Clock.h"

namespace {

constexpr double kSecondsPerMilli = 0.001;

}  // namespace

// The monotonic clock behind the tick already has sub-millisecond resolution, so there is no
// timer resolution to request here.
TimeObject::TimeObject() { RestartTime(); }

void TimeObject::RestartTime()
{
    m_last_tick = 0;
    m_pause_start = 0;
    m_step = INITIAL_STEP;
    m_total = 0.0;
    m_scale = 1.0;
    m_speed = tvk::platform::FixedStepDivisor();
    m_paused = false;
}

void TimeObject::AdvanceTime()
{
    uint32_t now = tvk::platform::TickMs();
    if (m_paused) {
        // No time passes. The last tick stays where the running time ended: resuming moves it
        // forward by the paused interval, so frames advanced during the pause must not move it
        // as well. Before the first measured frame the stored first step is kept for later.
        if (m_last_tick != 0) m_step = 0.0;
        return;
    }
    if (m_last_tick != 0) {
        double candidate = m_speed == 0.0 ? m_scale * double(uint32_t(now - m_last_tick)) * kSecondsPerMilli
                                          : m_scale / m_speed;
        m_step = candidate < MAX_STEP ? candidate : MAX_STEP;
    }
    m_last_tick = now;
    m_total += m_step;
}

void TimeObject::SetTimePause(bool pause)
{
    uint32_t now = tvk::platform::TickMs();
    if (pause) {
        // A pause asked for while paused changes nothing: the pause began at the first request.
        if (m_paused) return;
        m_paused = true;
        m_pause_start = now;
    } else if (m_paused) {
        // Before the first measured frame there is no tick to move; the next advance is a
        // first frame either way.
        if (m_last_tick != 0) m_last_tick += now - m_pause_start;
        m_paused = false;
    }
}

void TimeObject::SetTimeScale(float scale)
{
    // Time does not run backwards: every step that follows would be negative (timers count up,
    // fades and adaptation diverge). A scale below 0 stops time as 0 does; one that is not a
    // number leaves the clock as it was.
    if (!std::isfinite(scale)) return;
    if (scale < 0.0f) scale = 0.0f;
    // A clock at scale 0 has no real step left to rescale from; it keeps its step.
    if (m_scale != 0.0) m_step = m_step / m_scale * scale;
    m_scale = scale;
}

bool TimeObject::SaveState(scStream& stream) const
{
    if (!stream.WriteDouble(m_total) || !stream.WriteDouble(m_scale) || !stream.WriteDouble(m_speed)) return false;
    stream.WriteFlag(m_paused);
    return true;
}

bool TimeObject::LoadState(scStream& stream)
{
    m_step = INITIAL_STEP;
    m_last_tick = 0;
    double total, scale, speed;
    bool paused;
    if (!stream.ReadDouble(total) || !stream.ReadDouble(scale) || !stream.ReadDouble(speed) || !stream.ReadFlag(paused))
        return false;
    // A stored clock that runs backwards or holds a non-number is damaged; the clock stays usable.
    if (!std::isfinite(total) || !std::isfinite(scale) || scale < 0.0 || !std::isfinite(speed) || speed < 0.0)
        return false;
    m_total = total;
    m_scale = scale;
    m_speed = speed;
    m_paused = paused;
    // A fixed-step clock's first step is known without a measured frame: the saved run took it,
    // so a restored run goes on as the unbroken one.
    if (m_speed != 0.0) m_step = std::min(m_scale / m_speed, MAX_STEP);
    return true;
}
