#include "ai/behaviour/AIAlert.h"

#include "base/Log.h"

namespace {

// The pulse's timer counts as exactly 0 within this.
constexpr float kPulseEpsilon = 0.001f;
// Below this the pulse is off.
constexpr float kPulseOffBelow = -0.5f;
// Ramp times this short move the level by a whole step at once.
constexpr float kInstantRampTime = 0.1f;

}  // namespace

AIAlert* AIAlert::s_instance = nullptr;

AIAlert::AIAlert()
{
    m_deliveries.Resize(kInitialDeliveryRoom);
    s_instance = this;
}

AIAlert::~AIAlert()
{
    if (s_instance == this) s_instance = nullptr;
}

void AIAlert::Initialize()
{
    m_cover_scoring = false;
    AlertDist_Reset();
    m_global_max = 0.0f;
    m_countdown_running = false;
    m_ultimate_noise_timer = kUltimateNoiseOff;
    m_alert_flag = false;
    m_noise_level = 0.0f;
    m_noise_ignore_timer = 0.0f;
    m_noise_heard = false;
    m_time_up = m_file_times.time_up.value_or(kDefaultTimeUp);
    m_time_down = m_file_times.time_down.value_or(kDefaultTimeDown);
    m_time_segment = m_file_times.time_segment.value_or(kDefaultTimeSegment);
}

void AIAlert::AdvanceTime(float dt)
{
    AlertDist_Update(dt);
    Alert_UpdateGlobalState();
    NoiseAlert_Update(dt);
    Alert_UltimateNoiseUpdate(dt);
    m_cover_scoring = false;
}

void AIAlert::Alert_UltimateNoiseSet()
{
    if (m_ultimate_noise_timer > kPulseOffBelow) return;
    m_ultimate_noise_timer = kUltimateNoiseTime;
}

bool AIAlert::Alert_IsUltimateNoise() const
{
    return m_ultimate_noise_timer >= -kPulseEpsilon && m_ultimate_noise_timer <= kPulseEpsilon;
}

void AIAlert::Alert_UltimateNoiseUpdate(float dt)
{
    float& t = m_ultimate_noise_timer;
    if (Alert_IsUltimateNoise())
        t = kUltimateNoiseOff;  // the pulse has been seen for one step
    else if (t < kPulseOffBelow)
        return;
    else if (t > kPulseEpsilon && t - dt < kPulseEpsilon)
        t = 0.0f;  // lands on exactly 0 so that the pulse shows for one whole step
    else
        t -= dt;
}

void AIAlert::NoiseAlert_Update(float dt)
{
    if (NoiseAlert_IsAlert()) {
        // The alarm fired during the last step: the ramp starts again.
        m_noise_level = 0.0f;
        m_noise_heard = false;
        return;
    }
    m_noise_ignore_timer -= dt;
    if (m_noise_ignore_timer > 0.0f) {
        m_noise_heard = false;
        return;
    }
    m_noise_ignore_timer = 0.0f;
    if (m_noise_heard) {
        m_noise_level += m_time_up <= kInstantRampTime ? 1.0f : m_time_segment / m_time_up;
        m_noise_heard = false;
        m_noise_ignore_timer = m_time_segment;
        LOG("AI: noise alert level %.2f%s", m_noise_level, NoiseAlert_IsAlert() ? ", the alarm" : "");
        return;
    }
    m_noise_level -= m_time_down <= kInstantRampTime ? 1.0f : dt / m_time_down;
    if (m_noise_level < 0.0f) m_noise_level = 0.0f;
}
