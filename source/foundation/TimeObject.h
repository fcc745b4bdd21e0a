// TimeObject.h: a clock that turns the system tick into the frame step the simulation advances by.
//
// Two exist: the game core's system clock, advanced once per frame at the top of the main loop,
// and the world's clock, advanced first in every world advance. The step rule, in priority order:
// paused gives 0; a fixed-step divisor gives scale / divisor; otherwise scale x the real elapsed
// seconds; the result is clamped to at most 0.25 s; and the first advance after construction,
// restart or load keeps the stored step (0.05 s) whatever time has passed, except that a clock
// loaded with a fixed-step divisor takes its fixed step at once. Paused time is skipped on resume.
// Steps and totals are kept in double precision; the getters return floats.
//
// The tick comes from the platform clock (tvk::platform::TickMs, 32-bit milliseconds whose
// differences are taken modulo 2^32). The default fixed-step divisor after construction and
// restart is the platform's deterministic-run setting (TVK_FIXED_STEP), normally 0: real time.
//
// Main thread only.
#pragma once

#include "base/Types.h"

class scStream;

class TimeObject {
public:
    static constexpr double INITIAL_STEP = 0.05;
    static constexpr double MAX_STEP = 0.25;

    TimeObject();

    void RestartTime();
    void AdvanceTime();

    // Pausing records the pause start (a request while paused changes nothing); resuming moves the
    // last tick forward by the paused interval. Advances while paused take steps of 0 and leave the last
    // tick alone, so the paused time never reaches a step.
    void SetTimePause(bool pause);
    // Rescales the current step to the new scale at once.
    void SetTimeScale(float scale);
    // The fixed-step divisor; 0 returns to real time.
    void SetTimeSpeed(float divisor) { m_speed = divisor; }
    void SetTimeDelta(float step) { m_step = step; }
    void SetTimeValue(float total) { m_total = total; }

    float GetTimeDelta() const { return float(m_step); }
    float GetTimeValue() const { return float(m_total); }
    float GetTimeScale() const { return float(m_scale); }
    float GetTimeSpeed() const { return float(m_speed); }
    bool GetTimePause() const { return m_paused; }
    uint32_t GetTimeTicks() const { return m_last_tick; }

    // Total, scale and divisor as 8-byte doubles, then the paused flag; false (nothing more
    // written) when the buffer is full. The step and the ticks are not saved.
    bool SaveState(scStream& stream) const;
    // Makes the next advance a first frame (step 0.05, last tick 0), then reads what SaveState
    // wrote; with a fixed-step divisor the step is then the fixed one (scale / divisor, at most
    // 0.25). False when a read fails (the clock is then partly updated).
    bool LoadState(scStream& stream);

private:
    uint32_t m_last_tick = 0;  // 0: no frame measured yet
    uint32_t m_pause_start = 0;
    double m_step = INITIAL_STEP;
    double m_total = 0.0;
    double m_scale = 1.0;
    double m_speed = 0.0;  // fixed-step divisor
    bool m_paused = false;
};
