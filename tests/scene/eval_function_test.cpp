// Evaluation functions of track-object runs: linear, step and smooth interpolation of floats,
// colours and transforms, and the arc-length re-parameterisation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "foundation/math/ShiftCurves.h"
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

// A named step on a run: the keys it is made of, or an edit of them.
struct RunStep {
    const char* what;
    void (*apply)(KeyRun& run);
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

// The roll is taken out of the squad rotation as its angles with the roll set to 0 would give it,
// rounding apart, and the position is untouched: the same run evaluated with the roll kept, its
// angles re-made without the roll, is the reference.
TEST(EvalFunction, TheRollIsTakenOutAsTheAnglesWithoutRollWouldGiveIt)
{
    const VECTOR3 angles[4] = {VECTOR3(0.2f, 0.5f, 0.4f), VECTOR3(-0.6f, 1.9f, -1.0f), VECTOR3(1.4f, -2.5f, 2.0f),
                               VECTOR3(1.5706f, 0.3f, 0.9f)};
    KeyRun plain, kept;
    for (KeyRun* run : {&plain, &kept})
        for (int i = 0; i < 4; ++i) {
            KeyPointPath& key = run->AddPath(float(i), VECTOR3(float(i), float(i * i) * 0.5f, 1.0f - float(i)));
            MATRIX4 m;
            m.SetRotation(angles[i]);
            m.SetTranslation(VECTOR3(float(i), float(i * i) * 0.5f, 1.0f - float(i)));
            key.SetTransMatrix(m);
            if (run == &kept) key.SetFlags(KeyPointBase::DEFAULT_FLAGS | KeyPointBase::FLAG_KEEP_ROLL);
        }
    EvalFunction without_roll = plain.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_TRANSFORM);
    EvalFunction with_roll = kept.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_TRANSFORM);
    for (float t = 0.05f; t < 3.0f; t += 0.1f) {
        const MATRIX4 got = MatrixAt(without_roll, t);
        MATRIX4 expected = MatrixAt(with_roll, t);
        const VECTOR3 position = expected.GetTranslation();
        VECTOR3 turn;
        expected.GetRotation(turn);
        turn.z = 0.0f;
        expected.SetRotation(turn);
        expected.SetTranslation(position);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                if (r == 3) EXPECT_EQ(got.m[r][c], expected.m[r][c]) << "at " << t << ": the position exactly";
                else EXPECT_NEAR(got.m[r][c], expected.m[r][c], 2e-6f) << "at " << t << " row " << r << " column " << c;
            }
    }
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

// A path of six key points with mixed speeds: automatic, fixed, zero (the other speed of the key
// stands in) and, when asked, a negative one without its automatic bit. The automatic speeds
// overwrite that negative speed out of the first key, and the next evaluation shapes the first
// segment from the written speed, which moves the second key's stored speed in by a rounding step.
void AddMixedPath(KeyRun& run, bool negative_speed)
{
    KeyPointPath& first = run.AddPath(0.0f, VECTOR3(0, 0, 0), 0.0f);
    if (negative_speed) {
        first.SetFlags(KeyPointBase::FLAG_AUTO_SPEED_IN);
        first.SetSpeedOut(-0.5f);
    }
    run.AddPath(1.0f, VECTOR3(2, 1, 0), 0.3f).SetFlags(KeyPointBase::DEFAULT_FLAGS | KeyPointBase::FLAG_EASE);
    KeyPointPath& fixed = run.AddPath(1.5f, VECTOR3(3, 1, 4), 0.6f);
    fixed.SetFlags(KeyPointBase::FLAG_KEEP_ROLL);
    fixed.SetSpeedIn(0.0f);
    fixed.SetSpeedOut(4.0f);
    run.AddPath(3.0f, VECTOR3(6, 0, 5), 0.9f);
    run.AddPath(3.5f, VECTOR3(7, 2, 5), 1.2f);
    run.AddPath(5.0f, VECTOR3(9, 2, 1), 1.5f).SetFlags(KeyPointBase::DEFAULT_FLAGS | KeyPointBase::FLAG_EASE);
}

// Bit for bit in every element of the result and every stored speed of the key points.
void ExpectSameCurve(const MATRIX4& got, const MATRIX4& expected, const KeyRun& a, const KeyRun& b, const char* what)
{
    const float* g = &got.m[0][0];
    const float* e = &expected.m[0][0];
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g[i], e[i]) << what << " element " << i;
    for (size_t k = 0; k < a.points.size(); ++k) {
        const auto& ka = static_cast<const KeyPointPath&>(*a.points[k]);
        const auto& kb = static_cast<const KeyPointPath&>(*b.points[k]);
        EXPECT_EQ(ka.GetEditSpeedIn(), kb.GetEditSpeedIn()) << what << " key " << k;
        EXPECT_EQ(ka.GetEditSpeedOut(), kb.GetEditSpeedOut()) << what << " key " << k;
    }
}

// What an evaluation derives from the key points is kept between evaluations; the reference runs
// the same key points with a new function at every time, deriving everything afresh.
// One function of the kept run evaluated at each time in turn, against a new function of the
// fresh run (same key points) at each time.
void ExpectKeptAsFresh(KeyRun& kept_run, KeyRun& fresh_run, EvalFunction& kept, uint8_t index,
                       const std::vector<float>& times)
{
    for (float t : times) {
        EvalFunction fresh = fresh_run.Function(index, EvalFunction::VALUE_TRANSFORM);
        const MATRIX4 expected = MatrixAt(fresh, t);
        const MATRIX4 got = MatrixAt(kept, t);
        ExpectSameCurve(got, expected, kept_run, fresh_run, index == EvalFunction::FUNCTION_SMOOTH ? "smooth" : "equal");
        EXPECT_EQ(kept.IsActive(), fresh.IsActive()) << int(index) << " at " << t;
        kept.SetActive(true);
    }
}

TEST(EvalFunction, KeptDerivationsEvaluateAsDerivingAfreshDoes)
{
    const std::vector<float> times = {0.0f, 0.2f, 0.2f, 1.0f, 1.25f, 2.9f, 0.7f, -0.5f, 3.0f, 4.4f, 1.6f, 5.0f, 5.5f};
    for (uint8_t index : {EvalFunction::FUNCTION_SMOOTH, EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED}) {
        KeyRun kept_run;
        KeyRun fresh_run;
        AddMixedPath(kept_run, true);
        AddMixedPath(fresh_run, true);
        EvalFunction kept = kept_run.Function(index, EvalFunction::VALUE_TRANSFORM);
        ExpectKeptAsFresh(kept_run, fresh_run, kept, index, times);
    }
}

// An evaluation looks for its time near where the last one found it. Frame after frame forwards,
// backwards, and in jumps either way, each result is bit for bit that of a new function, which
// finds the place afresh (by halving, far from the first key).
TEST(EvalFunction, FramesAndJumpsFindTheirPlaceAsAFreshEvaluationDoes)
{
    const auto add_long_path = [](KeyRun& run) {
        float time = 0.0f;
        for (int i = 0; i < 24; ++i) {
            run.AddPath(time, VECTOR3(float(i) * 1.5f, std::sin(float(i)) * 4.0f, float(i % 5)), float(i) * 0.2f);
            time += i == 12 ? 0.05f : 0.4f + 0.3f * float(i % 3);
        }
    };
    std::vector<float> times;
    for (float t = -0.1f; t < 16.0f; t += 1.0f / 30.0f) times.push_back(t);  // forwards, past the end
    for (float t = 15.5f; t > 0.0f; t -= 0.7f) times.push_back(t);           // backwards, a step at a time
    for (float t : {14.0f, 0.3f, 9.9f, 9.95f, 2.0f, 13.0f, 0.0f, 15.0f}) times.push_back(t);  // jumps
    for (uint8_t index : {EvalFunction::FUNCTION_SMOOTH, EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED}) {
        KeyRun kept_run;
        KeyRun fresh_run;
        add_long_path(kept_run);
        add_long_path(fresh_run);
        EvalFunction kept = kept_run.Function(index, EvalFunction::VALUE_TRANSFORM);
        MatrixAt(kept, 0.0f);  // the speeds are written: both runs derive from the same ones
        EvalFunction first = fresh_run.Function(index, EvalFunction::VALUE_TRANSFORM);
        MatrixAt(first, 0.0f);
        ExpectKeptAsFresh(kept_run, fresh_run, kept, index, times);
    }
}

// Every way the key points of a run can change reaches the next evaluation.
TEST(EvalFunction, AnEvaluationAfterAKeyChangeUsesTheNewKeys)
{
    const RunStep edits[] = {
        {"moved", [](KeyRun& run) {
             auto& key = static_cast<KeyPointPath&>(*run.points[2]);
             MATRIX4 m = key.GetTransMatrix();
             m.SetTranslation(VECTOR3(3, 5, 4));
             key.SetTransMatrix(m);
         }},
        {"retimed", [](KeyRun& run) { run.points[2]->SetTime(2.5f); }},
        {"speed", [](KeyRun& run) { static_cast<KeyPointPath&>(*run.points[2]).SetSpeedOut(9.0f); }},
        {"automatic", [](KeyRun& run) { run.points[2]->SetFlags(KeyPointBase::DEFAULT_FLAGS); }},
        {"replaced", [](KeyRun& run) {
             // Another key point object in the line's slot, elsewhere.
             auto key = std::make_unique<KeyPointPath>(static_cast<KeyPointPath&>(*run.points[2]));
             MATRIX4 m = key->GetTransMatrix();
             m.SetTranslation(VECTOR3(1, -3, 4));
             key->SetTransMatrix(m);
             run.points[2] = key.get();
             run.owned.push_back(std::move(key));
         }},
    };
    for (uint8_t index : {EvalFunction::FUNCTION_SMOOTH, EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED}) {
        for (const RunStep& edit : edits) {
            KeyRun kept_run;
            KeyRun fresh_run;
            AddMixedPath(kept_run, false);
            AddMixedPath(fresh_run, false);
            EvalFunction kept = kept_run.Function(index, EvalFunction::VALUE_TRANSFORM);
            MatrixAt(kept, 2.0f);
            const MATRIX4 before = MatrixAt(kept, 2.0f);
            const bool equalize = index == EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED;
            ASSERT_TRUE(kept.GetCache().Holds(kept.GetKeyPoints(), kept.GetKeyPointCount(), equalize))
                << "the second evaluation keeps what it derived";
            for (int i = 0; i < 2; ++i) {  // the same history of written speeds
                EvalFunction fresh = fresh_run.Function(index, EvalFunction::VALUE_TRANSFORM);
                MatrixAt(fresh, 2.0f);
            }
            edit.apply(kept_run);
            edit.apply(fresh_run);
            EvalFunction fresh = fresh_run.Function(index, EvalFunction::VALUE_TRANSFORM);
            const MATRIX4 expected = MatrixAt(fresh, 2.0f);
            const std::string what = std::string(edit.what) + (index == EvalFunction::FUNCTION_SMOOTH ? " smooth" : " equal");
            ExpectSameCurve(MatrixAt(kept, 2.0f), expected, kept_run, fresh_run, what.c_str());
            EXPECT_NE(std::memcmp(&before, &expected, sizeof(MATRIX4)), 0) << what << ": the edit shows";
        }
    }
}

// A smooth path written out plainly, from the key points as they stand: the segment found by a
// walk over the keys, the easing polynomial, squad through the neighbouring rotations (mirrored
// where the run ends), the roll taken out unless kept, and the shift curve through the neighbours
// (mirrored likewise) with the key points' speeds.
MATRIX4 PlainSmoothPath(const KeyRun& run, float t)
{
    const int n = int(run.points.size());
    const auto key = [&run](int i) -> const KeyPointPath& { return static_cast<const KeyPointPath&>(*run.points[size_t(i)]); };
    const auto position = [&key](int i) { return key(i).GetTransMatrix().GetTranslation(); };
    const auto rotation = [&key](int i) {
        QUAT q;
        mtMatrixToQuat(key(i).GetTransMatrix(), q);
        return q;
    };
    int i = 0;
    while (i < n && key(i).GetTime() < t) ++i;
    if (i == 0) return key(0).GetTransMatrix();
    if (i == n || key(i - 1).GetTime() == key(i).GetTime()) return key(i - 1).GetTransMatrix();
    const float s = 1.0f - (key(i).GetTime() - t) / (key(i).GetTime() - key(i - 1).GetTime());
    const bool ease_start = key(i - 1).HasFlag(KeyPointBase::FLAG_EASE);
    const bool ease_end = key(i).HasFlag(KeyPointBase::FLAG_EASE);
    const float c0 = ease_start ? 0.0f : ease_end ? 3.0f : 1.0f;
    const float c1 = ease_end ? 0.0f : ease_start ? 3.0f : 1.0f;
    const float j = 3.0f * (c0 + c1) - 6.0f;
    const float a = c1 - c0 - j;
    const float u = c0 * s + a * s * s / 2.0f + j * s * s * s / 3.0f;

    const QUAT qe = rotation(i - 1);
    const QUAT qf = rotation(i);
    const auto mirror = [](const QUAT& centre, const QUAT& other) {
        return QUAT(centre.x - (other.x - centre.x), centre.y - (other.y - centre.y), centre.z - (other.z - centre.z),
                    centre.w - (other.w - centre.w));
    };
    const QUAT qprev = i >= 2 ? rotation(i - 2) : mirror(qe, qf);
    const QUAT qnext = i + 1 < n ? rotation(i + 1) : mirror(qf, qe);
    MATRIX4 m;
    mtQuatToMatrix(mtSquad(qprev, qe, qf, qnext, u), m);
    if (!key(i - 1).HasFlag(KeyPointBase::FLAG_KEEP_ROLL)) m.RemoveRoll();
    const VECTOR3 pe = position(i - 1);
    const VECTOR3 pf = position(i);
    VECTOR3 p = pe;
    if (!(pe.x == pf.x && pe.y == pf.y && pe.z == pf.z)) {
        const VECTOR3 pprev = i >= 2 ? position(i - 2) : pe - (pf - pe);
        const VECTOR3 pnext = i + 1 < n ? position(i + 1) : pf + (pf - pe);
        MakeShiftTangentBothVector(p, u, pe, pf, pprev, pnext, key(i - 1).GetSpeedOut(), key(i).GetSpeedIn());
    }
    m.SetTranslation(p);
    return m;
}

// Frame after frame, with the key points edited between some of them, a smooth path evaluates
// bit for bit as the plain reference does from the key points as they stand then (after the
// evaluation has written its automatic speeds): runs of two, three and six keys, a segment whose
// ends share their place, eased and roll-keeping keys, keys looking straight up.
TEST(EvalFunction, SmoothPathFramesMatchThePlainCurveThroughTheKeysAsTheyStand)
{
    const RunStep runs[] = {
        {"two keys", [](KeyRun& run) {
             run.AddPath(0.0f, VECTOR3(0, 0, 0), 0.1f);
             run.AddPath(2.0f, VECTOR3(3, 1, -2), 1.1f).SetFlags(KeyPointBase::DEFAULT_FLAGS | KeyPointBase::FLAG_EASE);
         }},
        {"three keys", [](KeyRun& run) {
             run.AddPath(0.0f, VECTOR3(1, 0, 0), -0.4f);
             run.AddPath(1.0f, VECTOR3(1, 0, 0), 0.6f);  // no move, a turn
             run.AddPath(2.5f, VECTOR3(-2, 3, 1), 2.0f).SetFlags(KeyPointBase::FLAG_KEEP_ROLL);
         }},
        {"mixed six", [](KeyRun& run) { AddMixedPath(run, true); }},
        {"looking straight up", [](KeyRun& run) {
             for (int k = 0; k < 3; ++k) {
                 MATRIX4 m;
                 m.SetRotation(VECTOR3(1.5707963f, 0.2f * float(k), 0.3f));
                 m.SetTranslation(VECTOR3(float(k), 2.0f * float(k), 1.0f));
                 run.Add<KeyPointPath>(float(k)).SetTransMatrix(m);
             }
         }},
    };
    // Between frames: a key moved and turned with roll, a fixed speed, easing switched on.
    const auto edit = [](KeyRun& run, int frame) {
        const int last = int(run.points.size()) - 1;
        auto& key = static_cast<KeyPointPath&>(*run.points[size_t(frame / 20 % (last + 1))]);
        if (frame % 20 == 5) {
            MATRIX4 m;
            m.SetRotation(VECTOR3(0.3f, float(frame) * 0.01f, 0.5f));
            m.SetTranslation(key.GetTransMatrix().GetTranslation() + VECTOR3(0.5f, -0.25f, 1.0f));
            key.SetTransMatrix(m);
        } else if (frame % 20 == 11) {
            key.SetFlags(KeyPointBase::FLAG_AUTO_SPEED_IN);
            key.SetSpeedOut(1.5f + float(frame) * 0.01f);
        } else if (frame % 20 == 17) {
            key.SetFlags(uint8_t(key.GetFlags() | KeyPointBase::FLAG_EASE));
        }
    };
    for (const RunStep& r : runs) {
        KeyRun run;
        r.apply(run);
        EvalFunction f = run.Function(EvalFunction::FUNCTION_SMOOTH, EvalFunction::VALUE_TRANSFORM);
        const float end = run.points.back()->GetTime();
        int frame = 0;
        for (float t = -0.05f; t < end + 0.1f; t += 1.0f / 30.0f, ++frame) {
            const MATRIX4 got = MatrixAt(f, t);
            const MATRIX4 expected = PlainSmoothPath(run, t);
            const float* g = &got.m[0][0];
            const float* e = &expected.m[0][0];
            for (int k = 0; k < 16; ++k) ASSERT_EQ(g[k], e[k]) << r.what << " frame " << frame << " element " << k;
            f.SetActive(true);
            edit(run, frame);
        }
    }
}

// What a run derives holds while the key points' edit count stays: every edit an evaluation could
// see raises it, and writing back the speed a key point already has does not.
TEST(EvalFunction, EveryKeyEditRaisesTheEditCountAndRewritingASpeedDoesNot)
{
    KeyPointPath key;
    key.SetSpeedOut(3.0f);
    struct Edit {
        const char* what;
        void (*apply)(KeyPointPath& key);
        bool counts;
    };
    const Edit edits[] = {
        {"time", [](KeyPointPath& k) { k.SetTime(2.0f); }, true},
        {"flags", [](KeyPointPath& k) { k.SetFlags(KeyPointBase::FLAG_EASE); }, true},
        {"type", [](KeyPointPath& k) { k.SetType(EvalFunction::FUNCTION_SMOOTH); }, true},
        {"transform", [](KeyPointPath& k) { k.SetTransMatrix(MATRIX4::IdentityMatrix); }, true},
        {"speed in", [](KeyPointPath& k) { k.SetSpeedIn(1.0f); }, true},
        {"speed out", [](KeyPointPath& k) { k.SetSpeedOut(4.0f); }, true},
        {"copied over", [](KeyPointPath& k) { k = KeyPointPath(k); }, true},
        {"made", [](KeyPointPath&) { KeyPointParam made; }, true},
        {"same speed out", [](KeyPointPath& k) { k.SetSpeedOut(k.GetEditSpeedOut()); }, false},
        {"owner", [](KeyPointPath& k) { k.SetOwner(nullptr); }, false},
    };
    for (const Edit& edit : edits) {
        const uint32_t before = KeyPointBase::GetEditCount();
        edit.apply(key);
        EXPECT_EQ(KeyPointBase::GetEditCount() != before, edit.counts) << edit.what;
    }

    // A run whose key point is edited between evaluations derives again; one left alone holds.
    KeyRun run;
    AddMixedPath(run, false);
    EvalFunction f = run.Function(EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED, EvalFunction::VALUE_TRANSFORM);
    MatrixAt(f, 2.0f);
    MatrixAt(f, 2.1f);
    EXPECT_TRUE(f.GetCache().Holds(f.GetKeyPoints(), f.GetKeyPointCount(), true));
    run.points[4]->SetTime(3.6f);
    EXPECT_FALSE(f.GetCache().Holds(f.GetKeyPoints(), f.GetKeyPointCount(), true));
    MatrixAt(f, 2.2f);
    EXPECT_TRUE(f.GetCache().Holds(f.GetKeyPoints(), f.GetKeyPointCount(), true));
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
