// PlayerCameraSway.h: the slow, random-looking drift of the player's aim (`csPlayerCameraSway`),
// from breathing or from balancing.
//
// Two sine generators (phases A and B, their rates and amplitudes) pull a damped point around the
// square -1..1; each time a phase completes a turn its rate is drawn anew from the rate range with
// the global generator (`g_global_rnd`). Two weights ease in and out over one second each (a
// smoothstep) while their rising flags say so: weight 1 scales the first output by half the field
// of view of the world's camera (`GetOffset`, view angles), weight 2 the second (`GetSecondOffset`,
// the point's axes crossed over: screen units). With both flags off the outputs fade to 0 within a
// second. Main thread.
#pragma once

#include "foundation/math/Vector.h"

class csPlayerCameraSway {
public:
    static constexpr float kStartRateA = 2.0f;
    static constexpr float kStartRateB = 2.5f;
    static constexpr float kStartRateMin = 1.0f;
    static constexpr float kStartRateMax = 2.0f;
    // The share of the velocity the point loses, and moves by, each step.
    static constexpr float kDamping = 0.2f;

    csPlayerCameraSway() = default;

    // Everything as at construction except the amplitudes and the rate range.
    void Reset();
    void SetRateRange(float minimum, float maximum);
    void SetAmplitudes(float a, float b);
    // Whether each weight rises (true) or falls over the next steps.
    void SetWeightRising(bool weight1, bool weight2);
    void AdvanceTime(float dt);

    const VECTOR3& GetOffset() const { return m_offset; }
    const VECTOR2& GetSecondOffset() const { return m_second_offset; }
    const VECTOR3& GetPosition() const { return m_position; }
    float GetRateA() const { return m_rate_a; }
    float GetRateB() const { return m_rate_b; }
    float GetAmplitudeA() const { return m_amplitude_a; }
    float GetAmplitudeB() const { return m_amplitude_b; }
    float GetRateMin() const { return m_rate_min; }
    float GetRateMax() const { return m_rate_max; }
    float GetWeight1() const { return m_weight1; }
    float GetWeight2() const { return m_weight2; }
    bool IsWeight1Rising() const { return m_weight1_rising; }
    bool IsWeight2Rising() const { return m_weight2_rising; }

private:
    // One generator's step: a completed turn draws a new rate, then the phase moves on.
    void AdvancePhase(float& phase, float& rate, float dt);

    VECTOR3 m_offset{0.0f, 0.0f, 0.0f};
    VECTOR2 m_second_offset{0.0f, 0.0f};
    float m_phase_a = 0.0f;
    float m_phase_b = 0.0f;
    float m_rate_a = kStartRateA;
    float m_rate_b = kStartRateB;
    float m_amplitude_a = 0.0f;
    float m_amplitude_b = 0.0f;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    float m_rate_min = kStartRateMin;
    float m_rate_max = kStartRateMax;
    float m_weight1 = 0.0f;
    float m_weight2 = 0.0f;
    bool m_weight1_rising = false;
    bool m_weight2_rising = false;
};
