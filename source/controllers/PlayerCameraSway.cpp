/*
 * Chases a wandering target with a damped point and publishes that point as two weighted outputs.
 * AdvanceTime takes the targets, moves both phases, moves the point, then eases each weight just
 * before building its output. The setters only store values, which take effect in later
 * AdvanceTime calls. Amplitudes start at 0, so the point rests at the centre until SetAmplitudes
 * is called.
 */
#include "controllers/PlayerCameraSway.h"

#include <algorithm>
#include <cmath>

#include "controllers/PlayerCameraView.h"
#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"

namespace {

// A weight one step on: up or down by dt, within 0..1.
float StepSwayWeight(float weight, bool rising, float dt)
{
    return std::clamp(weight + (rising ? dt : -dt), 0.0f, 1.0f);
}

}  // namespace

void csPlayerCameraSway::Reset()
{
    m_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    m_second_offset = VECTOR2(0.0f, 0.0f);
    m_phase_a = m_phase_b = 0.0f;
    m_rate_a = kStartRateA;
    m_rate_b = kStartRateB;
    m_position = m_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
    m_weight1 = m_weight2 = 0.0f;
    m_weight1_rising = m_weight2_rising = false;
}

void csPlayerCameraSway::SetRateRange(float minimum, float maximum)
{
    // The rates now running stay as they are; a generator draws from the new range when its phase
    // next completes a turn.
    m_rate_min = minimum;
    m_rate_max = maximum;
}

void csPlayerCameraSway::SetAmplitudes(float a, float b)
{
    m_amplitude_a = a;
    m_amplitude_b = b;
}

void csPlayerCameraSway::SetWeightRising(bool weight1, bool weight2)
{
    m_weight1_rising = weight1;
    m_weight2_rising = weight2;
}

void csPlayerCameraSway::AdvancePhase(float& phase, float& rate, float dt)
{
    if (phase > tvk::kTwoPi) {
        phase -= tvk::kTwoPi;
        rate = g_global_rnd.FloatRand(m_rate_min, m_rate_max);
    }
    phase += rate * dt;
}

void csPlayerCameraSway::AdvanceTime(float dt)
{
    // The targets come from the phases before this step.
    const VECTOR3 target(std::sin(m_phase_a) * m_amplitude_a, std::sin(m_phase_b) * m_amplitude_b, 0.0f);
    AdvancePhase(m_phase_a, m_rate_a, dt);
    AdvancePhase(m_phase_b, m_rate_b, dt);
    // The damping does not scale with dt, so without this test a step of zero length would still
    // slow and move the point.
    if (dt > 0.0f) {
        m_velocity += (target - m_position) * dt;
        m_velocity -= m_velocity * kDamping;
        m_position += m_velocity * kDamping;
        m_position.x = std::clamp(m_position.x, -1.0f, 1.0f);
        m_position.y = std::clamp(m_position.y, -1.0f, 1.0f);
    }
    m_weight1 = StepSwayWeight(m_weight1, m_weight1_rising, dt);
    // At full weight and a 60 degree view, a point at x = 1 gives about 0.52 radians.
    m_offset = m_position * (tvk::SmoothWeight(m_weight1) * tvk::PlayerViewFov() * 0.5f);
    m_weight2 = StepSwayWeight(m_weight2, m_weight2_rising, dt);
    const float k2 = tvk::SmoothWeight(m_weight2);
    m_second_offset = VECTOR2(m_position.y * k2, m_position.x * k2);
}
