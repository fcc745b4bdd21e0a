// Evaluation functions of track-object runs: linear, step and smooth interpolation of floats,
// colours and transforms, and the arc-length re-parameterisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/math/QuatFunctions.h"
#include "scene/EvalFunction.h"
#include "scene/KeyPointBase.h"

namespace {

// The key points of one run and the pointer array an evaluation function walks.
struct KeyRun {
    std::vector<std::unique_ptr<KeyPointBase>> owned;
    std::vector<KeyPointBase*> points;

    template <class K>
    K& Add(float time)
    {
        auto key = std::make_unique<K>();
        key->SetTime(time);
        K& ref = *key;
        points.push_back(key.get());
        owned.push_back(std::move(key));
        return ref;
    }
    void AddFloat(float time, float value) { Add<KeyPointParam>(time).SetValueFloat(value); }
    void AddColor(float time, const COLOR& value) { *Add<KeyPointParam>(time).GetValueColorPtr() = value; }
    KeyPointPath& AddPath(float time, const VECTOR3& position, float yaw = 0.0f)
    {
        KeyPointPath& key = Add<KeyPointPath>(time);
        MATRIX4 m;
        m.SetRotation(VECTOR3(0.0f, yaw, 0.0f));
        m.SetTranslation(position);
        key.SetTransMatrix(m);
        return key;
    }
    EvalFunction Function(uint8_t index, int32_t value_type)
    {
        EvalFunction f;
        f.Init(points.data(), int(points.size()), index, value_type, value_type == EvalFunction::VALUE_TRANSFORM,
               nullptr, nullptr);
        f.Activate(0.0f);
        return f;
    }
};

float FloatAt(EvalFunction& f, float t)
{
    float out = -99.0f;
    f.SetTime(t, &out);
    return out;
}

MATRIX4 MatrixAt(EvalFunction& f, float t)
{
    MATRIX4 out = MATRIX4::IdentityMatrix;
    f.SetTime(t, &out);
    return out;
}

TEST(EvalFunction, TheTableNamesItsInterpolationsAndEndsWithNulls)
{
    const char* names[] = {"Linear", "Set", "Smooth", "SmoothEqSpd"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(EvalFunctionsList[i].name, names[i]);
        float out = 0.0f;
        EvalFunctionsList[i].function(0.0f, &out, nullptr);  // no function: nothing happens
    }
    EXPECT_EQ(EvalFunctionsList[4].function, nullptr);
    EXPECT_EQ(EvalFunctionsList[4].name, nullptr);
}

TEST(EvalFunction, ARunOfOneKeyWritesItsValueAndEndsAfterIt)
{
    for (uint8_t index : {EvalFunction::FUNCTION_LINEAR, EvalFunction::FUNCTION_SET, EvalFunction::FUNCTION_SMOOTH}) {
        KeyRun run;
        run.AddFloat(1.0f, 4.0f);
        EvalFunction f = run.Function(index, EvalFunction::VALUE_FLOAT);
        EXPECT_EQ(FloatAt(f, 0.5f), 4.0f) << int(index);
        EXPECT_TRUE(f.IsActive()) << int(index);
        EXPECT_EQ(FloatAt(f, 1.5f), 4.0f) << int(index);
        EXPECT_FALSE(f.IsActive()) << int(index);
    }
}

TEST(EvalFunction, FloatsAtAndBetweenKeys)
{
    struct Case {
        uint8_t index;
        float time;
        float expected;
    };
    const Case cases[] = {
        {EvalFunction::FUNCTION_SET, 1.0f, 3.0f},    {EvalFunction::FUNCTION_SET, 0.99f, 1.0f},
        {EvalFunction::FUNCTION_LINEAR, 1.0f, 3.0f}, {EvalFunction::FUNCTION_LINEAR, 0.5f, 2.0f},
        {EvalFunction::FUNCTION_LINEAR, 1.5f, 1.5f}, {EvalFunction::FUNCTION_SET, 2.5f, 0.0f},
    };
    for (const Case& c : cases) {
        KeyRun run;
        run.AddFloat(0.0f, 1.0f);
        run.AddFloat(1.0f, 3.0f);
        run.AddFloat(2.0f, 0.0f);
        EvalFunction f = run.Function(c.index, EvalFunction::VALUE_FLOAT);
        EXPECT_FLOAT_EQ(FloatAt(f, c.time), c.expected) << int(c.index) << " at " << c.time;
    }
}

TEST(EvalFunction, SmoothOnFloatsIsLinear)
{
    KeyRun run;
    run.AddFloat(0.0f, 1.0f);
    run.AddFloat(1.0f, 3.0f);
    run.AddFloat(3.0f, -2.0f);
    run.Add<KeyPointParam>(3.0f).SetFlags(KeyPointBase::DEFAULT_FLAGS | KeyPointBase::FLAG_EASE);
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.2f, 3.0f, 4.0f}) {
        EvalFunction linear = run.Function(EvalFunction::FUNCTION_LINEAR, EvalFunction::VALUE_FLOAT);
        EvalFunction smooth = run.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_FLOAT);
        EXPECT_EQ(FloatAt(smooth, t), FloatAt(linear, t)) << t;
        EXPECT_EQ(smooth.IsActive(), linear.IsActive()) << t;
    }
}

TEST(EvalFunction, AColourBetweenKeysHasAlphaOneAndAtTheEndsTheKeysAlpha)
{
    struct Case {
        float time;
        COLOR expected;
    };
    const Case cases[] = {
        {-1.0f, COLOR(0.0f, 0.2f, 1.0f, 0.25f)},
        {0.5f, COLOR(0.5f, 0.4f, 0.5f, 1.0f)},
        {2.0f, COLOR(1.0f, 0.6f, 0.0f, 0.5f)},
    };
    for (uint8_t index : {EvalFunction::FUNCTION_LINEAR, EvalFunction::FUNCTION_SMOOTH}) {
        for (const Case& c : cases) {
            KeyRun run;
            run.AddColor(0.0f, COLOR(0.0f, 0.2f, 1.0f, 0.25f));
            run.AddColor(1.0f, COLOR(1.0f, 0.6f, 0.0f, 0.5f));
            EvalFunction f = run.Function(index, EvalFunction::VALUE_COLOR);
            COLOR out;
            f.SetTime(c.time, &out);
            EXPECT_FLOAT_EQ(out.r, c.expected.r) << c.time;
            EXPECT_FLOAT_EQ(out.g, c.expected.g) << c.time;
            EXPECT_FLOAT_EQ(out.b, c.expected.b) << c.time;
            EXPECT_FLOAT_EQ(out.a, c.expected.a) << c.time;
        }
    }
}

TEST(EvalFunction, EqualPositionsHoldWhileTheRotationTurns)
{
    for (uint8_t index : {EvalFunction::FUNCTION_LINEAR, EvalFunction::FUNCTION_SMOOTH}) {
        KeyRun run;
        run.AddPath(0.0f, VECTOR3(2.0f, 1.0f, 3.0f), 0.0f);
        run.AddPath(1.0f, VECTOR3(2.0f, 1.0f, 3.0f), 1.0f);
        EvalFunction f = run.Function(index, EvalFunction::VALUE_TRANSFORM);
        const MATRIX4 m = MatrixAt(f, 0.5f);
        EXPECT_EQ(m.GetTranslation().x, 2.0f);
        EXPECT_EQ(m.GetTranslation().y, 1.0f);
        EXPECT_EQ(m.GetTranslation().z, 3.0f);
        EXPECT_NEAR(m.GetRotationY(), 0.5f, 1e-3f) << int(index);
    }
}

TEST(EvalFunction, SmoothPathsPassThroughTheKeysAndRemoveRollUnlessKept)
{
    KeyRun run;
    run.AddPath(0.0f, VECTOR3(0, 0, 0));
    run.AddPath(1.0f, VECTOR3(1, 0, 2));
    run.AddPath(2.0f, VECTOR3(3, 1, 2));
    MATRIX4 rolled;
    rolled.SetRotation(VECTOR3(0.0f, 0.5f, 0.4f));
    rolled.SetTranslation(VECTOR3(3, 1, 2));
    static_cast<KeyPointPath*>(run.points[2])->SetTransMatrix(rolled);
    EvalFunction f = run.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_TRANSFORM);
    const MATRIX4 at_key = MatrixAt(f, 1.0f);
    EXPECT_NEAR(at_key.GetTranslation().x, 1.0f, 1e-5f);
    EXPECT_NEAR(at_key.GetTranslation().z, 2.0f, 1e-5f);
    EXPECT_NEAR(MatrixAt(f, 1.9f).GetRotationZ(), 0.0f, 1e-5f) << "roll removed";
    run.points[1]->SetFlags(KeyPointBase::DEFAULT_FLAGS | KeyPointBase::FLAG_KEEP_ROLL);
    EXPECT_GT(MatrixAt(f, 1.9f).GetRotationZ(), 0.1f) << "roll kept";
    // The automatic speeds are stored for the editor: the lengths of the tangents.
    EXPECT_GT(static_cast<KeyPointPath*>(run.points[0])->GetEditSpeedOut(), 0.0f);
    EXPECT_NE(static_cast<KeyPointPath*>(run.points[0])->GetEditSpeedOut(), KeyPointPath::DEFAULT_SPEED);
    EXPECT_EQ(static_cast<KeyPointPath*>(run.points[0])->GetSpeedOut(), -1.0f);
}

TEST(EvalFunction, EqualSpeedCoversEqualDistancesInEqualTimes)
{
    KeyRun run;
    run.AddPath(0.0f, VECTOR3(0, 0, 0));
    run.AddPath(1.0f, VECTOR3(1, 0, 0));
    run.AddPath(2.0f, VECTOR3(10, 0, 0));
    EvalFunction plain = run.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_TRANSFORM);
    EvalFunction equal = run.Function(EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED, EvalFunction::VALUE_TRANSFORM);
    EXPECT_NEAR(MatrixAt(plain, 1.0f).GetTranslation().x, 1.0f, 1e-4f);
    EXPECT_NEAR(MatrixAt(equal, 1.0f).GetTranslation().x, 5.0f, 0.5f) << "halfway along the curve";
    EXPECT_TRUE(equal.GetEqualize());
    const MATRIX4 before = MatrixAt(equal, -0.5f);
    EXPECT_EQ(before.GetTranslation().x, 0.0f) << "before the first key: its value";
    EXPECT_TRUE(equal.IsActive());
    MatrixAt(equal, 2.5f);
    EXPECT_FALSE(equal.IsActive());
}

TEST(EvalFunction, EqualSpeedOverARunWithoutTimeSpanIsSkipped)
{
    // Both keys at one time: the share of the time span would divide by zero.
    KeyRun run;
    run.AddPath(1.0f, VECTOR3(0, 0, 0));
    run.AddPath(1.0f, VECTOR3(4, 0, 0));
    EvalFunction linear = run.Function(EvalFunction::FUNCTION_LINEAR, EvalFunction::VALUE_TRANSFORM);
    EvalFunction equal = run.Function(EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED, EvalFunction::VALUE_TRANSFORM);
    const MATRIX4 expected = MatrixAt(linear, 1.0f);
    const MATRIX4 got = MatrixAt(equal, 1.0f);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof(MATRIX4)), 0);
    EXPECT_TRUE(equal.IsActive());
}

TEST(EvalFunction, ARunLongerThanTheArcLengthTableIsNotEqualised)
{
    KeyRun run;
    float x = 0.0f;
    for (int i = 0; i <= EvalFunction::MAX_EQUALIZED_SEGMENTS + 1; ++i) {
        run.AddPath(float(i), VECTOR3(x, 0.0f, 0.0f));
        x += (i % 2) ? 1.0f : 9.0f;
    }
    EvalFunction plain = run.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_TRANSFORM);
    EvalFunction equal = run.Function(EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED, EvalFunction::VALUE_TRANSFORM);
    const MATRIX4 expected = MatrixAt(plain, 100.5f);
    const MATRIX4 got = MatrixAt(equal, 100.5f);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof(MATRIX4)), 0);

    run.points.resize(EvalFunction::MAX_EQUALIZED_SEGMENTS + 1);  // within the bound: equalised
    EvalFunction bounded = run.Function(EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED, EvalFunction::VALUE_TRANSFORM);
    EvalFunction bounded_plain = run.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_TRANSFORM);
    EXPECT_GT(std::fabs(MatrixAt(bounded, 100.5f).GetTranslation().x - MatrixAt(bounded_plain, 100.5f).GetTranslation().x),
              0.1f);
}

TEST(EvalFunction, ARunOfTheWrongKindOfKeyPointsWritesNothing)
{
    KeyRun run;
    run.AddFloat(0.0f, 1.0f);
    EvalFunction f = run.Function(EvalFunction::FUNCTION_LINEAR, EvalFunction::VALUE_TRANSFORM);
    EXPECT_EQ(f.GetKeyPointCount(), 0);
    MATRIX4 out = MATRIX4::IdentityMatrix;
    f.SetTime(0.0f, &out);
    EXPECT_EQ(std::memcmp(&out, &MATRIX4::IdentityMatrix, sizeof(MATRIX4)), 0);
}

}  // namespace
