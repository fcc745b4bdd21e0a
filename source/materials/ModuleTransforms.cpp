/*
 * Computes the animation of texture coordinates and vertices from the stored parameters and the
 * time passed in. The parameter tables fill the values structs, and the two Get functions read
 * them afresh at each call. No result is kept between calls, so the rows need no effect functions
 * and a changed parameter shows at the next evaluation.
 */
#include "materials/ModuleTransforms.h"

#include <cmath>

using tvk::ParamForm;

namespace {

// The order must match the enum Mode, 0 for "none" to 3 for "scale", and the count must match
// mode_count in the TransformMode row.
const char* const kModes[] = {"none", "rotate", "shift", "scale"};

// 2π as the single-precision value the transforms use.
constexpr float kTwoPi = 6.2831855f;
constexpr float kAmplitudeScale = 0.00001f;
constexpr float kWaveFrequency = 2.0f;
constexpr float kWaveConstant = 0.02f;

// The negative fractional part of t × rate, a saw-tooth in (-1, 0]; 0 for a rate of 0.
float ShiftOffset(float time, float rate)
{
    if (rate == 0.0f) return 0.0f;
    // Reducing the time to one period keeps the offset small however long the world runs. With a
    // rate of 0.25 the period is 4, so time 5 leaves a phase of 1 and an offset of -0.25; a rate
    // of -0.25 gives 0.25, a shift the other way.
    const float period = 1.0f / rate;
    const float phase = std::fmod(time, period);
    return -rate * phase;
}

// The angle -2π S fmod(t, 1/S).
float WaveAngle(float time, float speed)
{
    // Speed must not be 0 here; GetUVTransform deals with that case first. For speed 0.5 and time
    // 2.5 the period is 2, the phase 0.5 and the angle -π/2.
    const float period = 1.0f / speed;
    const float phase = std::fmod(time, period);
    const float turn = -kTwoPi * speed;
    return turn * phase;
}

}  // namespace

// ---- ModuleUVTransform ------------------------------------------------------------------------

tvk::ParamRows<ModuleUVTransform> ModuleUVTransform::Rows()
{
    using V = UVTransformValues;
    static const tvk::ParamRow<ModuleUVTransform> rows[] = {
        {.name = "TransformMode", .form = ParamForm::Mode, .integer = &V::transform_mode, .modes = kModes, .mode_count = 4},
        {.name = "Param U", .number = &V::param_u},
        {.name = "Param V", .number = &V::param_v},
        {.name = "Speed", .number = &V::speed},
    };
    return rows;
}

ModuleUVTransform::ModuleUVTransform(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
}

ModuleUVTransform::ModuleUVTransform(const ModuleUVTransform& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    CopyFrom(source);
}

void ModuleUVTransform::GetUVTransform(float time, VECTOR4& row0, VECTOR4& row1) const
{
    const UVTransformValues& v = values();
    const float k = kCoordinateScale;
    // The local w is param_v, since v already names the values.
    const float u = v.param_u, w = v.param_v, speed = v.speed;
    const int32_t mode = v.transform_mode;
    if (mode < MODE_NONE || mode > MODE_SCALE) return;
    // At speed 0, scale would otherwise stand at its halfway point, 1.5 for a param_u of 2,
    // instead of leaving the size alone. Shift may pass, as ShiftOffset handles a rate of 0
    // itself.
    if (mode == MODE_NONE || (speed == 0.0f && mode != MODE_SHIFT)) {
        row0 = VECTOR4(k, 0.0f, 0.0f, 0.0f);
        row1 = VECTOR4(0.0f, k, 0.0f, 0.0f);
        return;
    }
    switch (mode) {
    case MODE_ROTATE: {
        const float angle = WaveAngle(time, speed);
        const float c = std::cos(angle), s = std::sin(angle);
        const float uc = u * c, vs = w * s, us = u * s, vc = w * c;
        const float rotatedU = uc - vs, rotatedV = us + vc;
        // Subtracting the rotated pivot from the pivot keeps (param_u, param_v) in place. For
        // pivot (0.5, 0.5) and angle -π/2 the offsets are 0 and 1, which map the pivot onto
        // itself. The pivot is in final texture units, so k is not applied to it.
        row0 = VECTOR4(c * k, -s * k, 0.0f, u - rotatedU);
        row1 = VECTOR4(s * k, c * k, 0.0f, w - rotatedV);
        return;
    }
    case MODE_SHIFT: {
        const float rateU = u * speed, rateV = w * speed;
        row0 = VECTOR4(k, 0.0f, 0.0f, ShiftOffset(time, rateU));
        row1 = VECTOR4(0.0f, k, 0.0f, ShiftOffset(time, rateV));
        return;
    }
    case MODE_SCALE: {
        const float wave = std::sin(WaveAngle(time, speed));
        // Maps the sine from -1..1 to 0..1, so the scale swings between 1 and the parameter. At
        // time 0, q is 0.5 and a param_u of 3 gives a scale of 2.
        const float q = 0.5f + 0.5f * wave;
        const float oneMinusQ = 1.0f - q;
        const float scaleU = u * q + oneMinusQ, scaleV = w * q + oneMinusQ;
        row0 = VECTOR4(scaleU * k, 0.0f, 0.0f, 0.0f);
        row1 = VECTOR4(0.0f, scaleV * k, 0.0f, 0.0f);
        return;
    }
    default: return;
    }
}

// ---- ModuleVertexTransform --------------------------------------------------------------------

tvk::ParamRows<ModuleVertexTransform> ModuleVertexTransform::Rows()
{
    using V = VertexTransformValues;
    static const tvk::ParamRow<ModuleVertexTransform> rows[] = {
        {.name = "Speed", .number = &V::speed},
        {.name = "Amplitude", .number = &V::amplitude},
    };
    return rows;
}

ModuleVertexTransform::ModuleVertexTransform(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
}

ModuleVertexTransform::ModuleVertexTransform(const ModuleVertexTransform& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    CopyFrom(source);
}

void ModuleVertexTransform::GetVertexTransform(float time, VECTOR4& result) const
{
    // An amplitude of 500 becomes 0.005; the two time products are passed on without being reduced
    // to a period.
    result = VECTOR4(values().speed * time, values().amplitude * kAmplitudeScale, kWaveFrequency * time, kWaveConstant);
}
