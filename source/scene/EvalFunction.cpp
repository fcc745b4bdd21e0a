// EvalFunction.cpp: the linear, step and smooth interpolations of track-object runs.
#include "scene/EvalFunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "foundation/math/ShiftCurves.h"
#include "scene/KeyPointBase.h"

namespace {

KeyPointPath& PathAt(EvalFunction& f, int i)
{
    return static_cast<KeyPointPath&>(*f.GetKeyPoints()[i]);
}

KeyPointParam& ParamAt(EvalFunction& f, int i)
{
    return static_cast<KeyPointParam&>(*f.GetKeyPoints()[i]);
}

float TimeAt(EvalFunction& f, int i)
{
    return f.GetKeyPoints()[i]->GetTime();
}

VECTOR3 PositionAt(EvalFunction& f, int i)
{
    return PathAt(f, i).GetTransMatrix().GetTranslation();
}

QUAT QuatAt(EvalFunction& f, int i)
{
    QUAT q;
    mtMatrixToQuat(PathAt(f, i).GetTransMatrix(), q);
    return q;
}

// The key point's own value, whole.
void WriteKeyValue(EvalFunction& f, int i, void* out)
{
    switch (f.GetValueType()) {
    case EvalFunction::VALUE_TRANSFORM:
        std::memcpy(out, &PathAt(f, i).GetTransMatrix(), sizeof(MATRIX4));
        break;
    case EvalFunction::VALUE_COLOR:
        std::memcpy(out, &ParamAt(f, i).GetValueColor(), sizeof(COLOR));
        break;
    default: {
        const float value = ParamAt(f, i).GetValueFloat();
        std::memcpy(out, &value, sizeof(value));
        break;
    }
    }
}

// Floats by s; colours by s in red, green and blue with alpha 1. Transforms are the caller's.
void WriteBlendedParam(EvalFunction& f, int a, int b, float s, void* out)
{
    if (f.GetValueType() == EvalFunction::VALUE_COLOR) {
        const COLOR& ca = ParamAt(f, a).GetValueColor();
        const COLOR& cb = ParamAt(f, b).GetValueColor();
        const COLOR c(ca.r + s * (cb.r - ca.r), ca.g + s * (cb.g - ca.g), ca.b + s * (cb.b - ca.b), 1.0f);
        std::memcpy(out, &c, sizeof(c));
        return;
    }
    const float va = ParamAt(f, a).GetValueFloat();
    const float value = va + s * (ParamAt(f, b).GetValueFloat() - va);
    std::memcpy(out, &value, sizeof(value));
}

// First index whose time is >= t (or > t with `strict`); n when none.
int FirstKeyAtOrAfter(EvalFunction& f, float t, bool strict)
{
    const int n = f.GetKeyPointCount();
    for (int i = 0; i < n; ++i) {
        const float ti = TimeAt(f, i);
        if (strict ? t < ti : t <= ti) return i;
    }
    return n;
}

// The first of n items that `before` does not hold for, where it holds for a prefix of them.
// Successive frames ask for nearly the same place, so a few steps from the last answer find it
// mostly; farther off, halving does. A prefix has one end, so both ways give the same answer.
template <class Before>
int BoundaryNear(int n, int& guess, Before before)
{
    constexpr int kSteps = 8;
    int i = std::clamp(guess, 0, n);
    for (int step = 0;; ++step) {
        if (step == kSteps) {
            int low = 0, count = n;
            while (count > 0) {
                const int half = count / 2;
                if (before(low + half)) {
                    low += half + 1;
                    count -= half + 1;
                } else {
                    count = half;
                }
            }
            i = low;
            break;
        }
        if (i < n && before(i)) ++i;
        else if (i > 0 && !before(i - 1)) --i;
        else break;
    }
    guess = i;
    return i;
}

// The same as FirstKeyAtOrAfter(f, t, false), near the last answer where the times are known to
// ascend.
int FirstKeyAtOrAfterSorted(EvalFunction& f, float t, bool ascending, int& guess)
{
    if (!ascending || std::isnan(t)) return FirstKeyAtOrAfter(f, t, false);
    KeyPointBase* const* points = f.GetKeyPoints();
    return BoundaryNear(f.GetKeyPointCount(), guess, [points, t](int i) { return points[i]->GetTime() < t; });
}

bool TimesAscend(EvalFunction& f)
{
    for (int i = 0; i + 1 < f.GetKeyPointCount(); ++i)
        if (!(TimeAt(f, i) <= TimeAt(f, i + 1))) return false;
    return f.GetKeyPointCount() == 0 || !std::isnan(TimeAt(f, 0));
}

void LinearFunction(float t, void* out, EvalFunction* f)
{
    const int n = f->GetKeyPointCount();
    if (n == 0) return;
    const int i = FirstKeyAtOrAfter(*f, t, false);
    if (i == 0) {
        WriteKeyValue(*f, 0, out);
        return;
    }
    if (i == n || TimeAt(*f, i - 1) == TimeAt(*f, i)) {
        WriteKeyValue(*f, i - 1, out);
        f->SetActive(false);
        return;
    }
    const float s = 1.0f - (TimeAt(*f, i) - t) / (TimeAt(*f, i) - TimeAt(*f, i - 1));
    if (f->GetValueType() != EvalFunction::VALUE_TRANSFORM) {
        WriteBlendedParam(*f, i - 1, i, s, out);
        return;
    }
    QUAT q;
    mtSlerp(q, QuatAt(*f, i - 1), QuatAt(*f, i), s);
    MATRIX4 m;
    mtQuatToMatrix(q, m);
    const VECTOR3 a = PositionAt(*f, i - 1);
    m.SetTranslation(a + (PositionAt(*f, i) - a) * s);
    std::memcpy(out, &m, sizeof(m));
}

void StepFunction(float t, void* out, EvalFunction* f)
{
    const int n = f->GetKeyPointCount();
    if (n == 0) return;
    const int i = FirstKeyAtOrAfter(*f, t, true);
    if (f->GetValueType() != EvalFunction::VALUE_TRANSFORM || f->IsTransform()) WriteKeyValue(*f, i > 0 ? i - 1 : 0, out);
    if (i == n) f->SetActive(false);
}

// The derivative of segment j at s for the automatic speeds, with the neighbours present.
void SegmentTangent(EvalFunction& f, int j, float s, float w0, float w1, VECTOR3& out)
{
    const int n = f.GetKeyPointCount();
    const bool prev = j > 0;
    const bool next = j + 2 < n;
    const VECTOR3 p0 = PositionAt(f, j);
    const VECTOR3 p1 = PositionAt(f, j + 1);
    if (prev && next) MakeShiftTangentBoth(out, s, p0, p1, PositionAt(f, j - 1), PositionAt(f, j + 2), w0, w1);
    else if (next) MakeShiftTangentNext(out, s, p0, p1, PositionAt(f, j + 2), w0, w1);
    else if (prev) MakeShiftTangentPrev(out, s, p0, p1, PositionAt(f, j - 1), w0, w1);
    else MakeShiftTangentNone(out, s, p0, p1, w0, w1);
}

// Stores the lengths of the automatic tangents for the editor to show (a changed speed counts as
// an edit of the key point).
void ComputeAutomaticSpeeds(EvalFunction& f)
{
    const int n = f.GetKeyPointCount();
    for (int j = 0; j + 1 < n; ++j) {
        KeyPointPath& a = PathAt(f, j);
        KeyPointPath& b = PathAt(f, j + 1);
        const float w0 = a.GetSpeedOut();
        const float w1 = b.GetSpeedIn();
        VECTOR3 d;
        if (w0 < 0.0f) {
            SegmentTangent(f, j, 0.0f, w0, w1, d);
            a.SetSpeedOut(mtLength(d));
        }
        if (w1 < 0.0f) {
            SegmentTangent(f, j, 1.0f, w0, w1, d);
            b.SetSpeedIn(mtLength(d));
        }
    }
}

float OrOther(float speed, float other)
{
    return speed == 0.0f ? other : speed;
}

// The derivative of segment j at s as the arc-length table samples it.
void EqualizeTangent(EvalFunction& f, int j, float s, VECTOR3& out)
{
    const int n = f.GetKeyPointCount();
    const KeyPointPath& a = PathAt(f, j);
    const KeyPointPath& b = PathAt(f, j + 1);
    const VECTOR3 p0 = PositionAt(f, j);
    const VECTOR3 p1 = PositionAt(f, j + 1);
    if (n == 2) {
        MakeShiftTangentNone(out, s, p0, p1, a.GetSpeedOut(), b.GetSpeedIn());
    } else if (j == 0) {
        MakeShiftTangentNext(out, s, p0, p1, PositionAt(f, 2), a.GetSpeedOut(), OrOther(b.GetSpeedIn(), b.GetSpeedOut()));
    } else if (j == n - 2) {
        MakeShiftTangentPrev(out, s, p0, p1, PositionAt(f, n - 3), OrOther(a.GetSpeedOut(), a.GetSpeedIn()), b.GetSpeedIn());
    } else {
        MakeShiftTangentBoth(out, s, p0, p1, PositionAt(f, j - 1), PositionAt(f, j + 2),
                             OrOther(a.GetSpeedOut(), a.GetSpeedIn()), OrOther(b.GetSpeedIn(), b.GetSpeedOut()));
    }
}

// The arc-length table: the running sum of 0.01 |derivative| sampled at the middle of each
// hundredth of each segment. Left empty where the run is not equalised: no time span to share
// out, or more segments than the table is bounded to.
void BuildArcLengthTable(EvalFunction& f, std::vector<double>& lengths)
{
    lengths.clear();
    const int n = f.GetKeyPointCount();
    const int segments = n - 1;
    if (segments < 1 || TimeAt(f, n - 1) - TimeAt(f, 0) == 0.0f || segments > EvalFunction::MAX_EQUALIZED_SEGMENTS)
        return;
    lengths.reserve(size_t(segments) * EvalFunction::SAMPLES_PER_SEGMENT);
    double total = 0.0;
    for (int j = 0; j < segments; ++j) {
        for (int m = 0; m < EvalFunction::SAMPLES_PER_SEGMENT; ++m) {
            VECTOR3 d;
            EqualizeTangent(f, j, 0.005f + 0.01f * float(m), d);
            total += double(0.01f * mtLength(d));
            lengths.push_back(total);
        }
    }
}

// The time at which the run has covered the share of its arc length that t has of its time span.
float EqualSpeedTime(EvalFunction& f, const std::vector<double>& lengths, float t, int& guess)
{
    if (lengths.empty()) return t;
    const int n = f.GetKeyPointCount();
    const float t0 = TimeAt(f, 0);
    const double d = lengths.back() * double(t - t0) / double(TimeAt(f, n - 1) - t0);
    // The first sample whose running sum passes d is the one that takes the distance below zero.
    // The sums never fall unless one is NaN (then every later one is, the last too), and only then
    // are the samples that d passes not a prefix.
    size_t i = 0;
    if (!std::isnan(lengths.back())) {
        i = size_t(BoundaryNear(int(lengths.size()), guess, [&lengths, d](int k) { return !(d < lengths[size_t(k)]); }));
    } else {
        i = size_t(std::upper_bound(lengths.begin(), lengths.end(), d) - lengths.begin());
    }
    if (i == lengths.size()) return TimeAt(f, n - 1) + 0.01f;
    const double before = i > 0 ? lengths[i - 1] : 0.0;
    const double entry = lengths[i] - before;
    const float share = entry > 0.0 ? float((d - before) / entry) : 0.0f;
    const int q = int(i) / EvalFunction::SAMPLES_PER_SEGMENT;
    const float tq = TimeAt(f, q);
    return tq + (float(int(i) % EvalFunction::SAMPLES_PER_SEGMENT) + share) * 0.01f * (TimeAt(f, q + 1) - tq);
}

// The positions around the segment from key point i - 1 to i: its ends and the neighbours,
// mirrored across the end where the run has none.
struct SegmentPoints {
    VECTOR3 prev, start, end, next;
};

SegmentPoints SegmentPointsAt(EvalFunction& f, int i)
{
    const VECTOR3 pe = PositionAt(f, i - 1);
    const VECTOR3 pf = PositionAt(f, i);
    return {i >= 2 ? PositionAt(f, i - 2) : pe - (pf - pe), pe, pf, i + 1 < f.GetKeyPointCount() ? PositionAt(f, i + 1) : pf + (pf - pe)};
}

// The position curve's tangents at both ends of that segment, from the key points' speeds.
EvalFunctionCache::SegmentTangents SegmentTangentsAt(EvalFunction& f, int i)
{
    const SegmentPoints p = SegmentPointsAt(f, i);
    EvalFunctionCache::SegmentTangents t;
    MakeShiftTangentsBoth(t.start, t.end, p.start, p.end, p.prev, p.next, PathAt(f, i - 1).GetSpeedOut(), PathAt(f, i).GetSpeedIn());
    return t;
}

// Writes the automatic speeds, builds the arc-length table and takes the rotations and
// segment tangents of a transform run, unless the key points are as the last build left them.
EvalFunctionCache& DeriveCurve(EvalFunction& f, bool equalize)
{
    EvalFunctionCache& cache = f.GetCache();
    KeyPointBase** points = f.GetKeyPoints();
    const int n = f.GetKeyPointCount();
    if (cache.Holds(points, n, equalize)) return cache;
    const uint32_t edit_count = KeyPointBase::GetEditCount();
    const bool transform = f.GetValueType() == EvalFunction::VALUE_TRANSFORM;
    if (transform && f.IsTransform()) ComputeAutomaticSpeeds(f);
    if (equalize) BuildArcLengthTable(f, cache.Lengths());
    else cache.Lengths().clear();
    cache.Rotations().clear();
    for (int i = 0; transform && i < n; ++i) cache.Rotations().push_back(QuatAt(f, i));
    cache.Tangents().clear();
    for (int i = 1; transform && i < n; ++i) cache.Tangents().push_back(SegmentTangentsAt(f, i));
    cache.SetAscending(TimesAscend(f));
    cache.Store(points, n, equalize, edit_count);
    return cache;
}

float Ease(bool ease_start, bool ease_end, float s)
{
    // Without easing the polynomial's other terms are zeros that leave a finite s as it is.
    if (!ease_start && !ease_end && std::isfinite(s) && s != 0.0f) return s;
    float c0 = 1.0f;
    float c1 = 1.0f;
    if (ease_start && ease_end) c0 = c1 = 0.0f;
    else if (ease_end) c0 = 3.0f, c1 = 0.0f;
    else if (ease_start) c0 = 0.0f, c1 = 3.0f;
    const float j = 3.0f * (c0 + c1) - 6.0f;
    const float a = c1 - c0 - j;
    return c0 * s + a * s * s / 2.0f + j * s * s * s / 3.0f;
}

QUAT Mirror(const QUAT& centre, const QUAT& other)
{
    return QUAT(centre.x - (other.x - centre.x), centre.y - (other.y - centre.y), centre.z - (other.z - centre.z),
                centre.w - (other.w - centre.w));
}

void SmoothTransform(EvalFunction& f, const EvalFunctionCache& derived, int i, float u, void* out)
{
    const int n = f.GetKeyPointCount();
    const KeyPointPath& e = PathAt(f, i - 1);
    const VECTOR3 pe = PositionAt(f, i - 1);
    const VECTOR3 pf = PositionAt(f, i);
    const std::vector<QUAT>& rotations = derived.Rotations();
    const QUAT qe = rotations[size_t(i - 1)];
    const QUAT qf = rotations[size_t(i)];
    const bool has_prev = i >= 2;
    const bool has_next = i + 1 < n;
    const QUAT qprev = has_prev ? rotations[size_t(i - 2)] : Mirror(qe, qf);
    const QUAT qnext = has_next ? rotations[size_t(i + 1)] : Mirror(qf, qe);

    VECTOR3 position = pe;
    if (!(pe.x == pf.x && pe.y == pf.y && pe.z == pf.z)) {
        const EvalFunctionCache::SegmentTangents& t = derived.Tangents()[size_t(i - 1)];
        HermitePoint(position, u, pe, pf, t.start, t.end);
    }
    const QUAT q = mtSquad(qprev, qe, qf, qnext, u);
    MATRIX4 m;
    // Without the roll, the forward row alone decides the rotation; the whole matrix is made only
    // where the roll is kept or the angles' rules need it.
    const bool keep_roll = e.HasFlag(KeyPointBase::FLAG_KEEP_ROLL);
    const VECTOR3 forward = mtQuatForwardRow(q);
    if (keep_roll || !m.SetRollFreeRotation(forward.x, forward.y, forward.z)) {
        mtQuatToMatrix(q, m);
        if (!keep_roll) m.RemoveRoll();
    }
    m.SetTranslation(position);
    if (e.HasFlag(KeyPointBase::FLAG_RELATIVE_TO_PARENT) && f.GetParentTransform()) {
        MATRIX4 relative;
        mtMultiplyRT(*f.GetParentTransform(), m, relative);
        m = relative;
    }
    std::memcpy(out, &m, sizeof(m));
}

void SmoothFunction(float t, void* out, EvalFunction* f)
{
    const int n = f->GetKeyPointCount();
    if (n == 0) return;
    const bool transform = f->GetValueType() == EvalFunction::VALUE_TRANSFORM;
    const bool equalize = transform && f->GetEqualize() && n >= 2;
    EvalFunctionCache& derived = DeriveCurve(*f, equalize);
    const float te = equalize ? EqualSpeedTime(*f, derived.Lengths(), t, derived.LengthGuess()) : t;
    const int i = FirstKeyAtOrAfterSorted(*f, te, derived.IsAscending(), derived.KeyGuess());
    const bool writes = !transform || f->IsTransform();
    if (i == 0) {
        if (writes) WriteKeyValue(*f, 0, out);
        return;
    }
    if (i == n || TimeAt(*f, i - 1) == TimeAt(*f, i)) {
        if (writes) WriteKeyValue(*f, i - 1, out);
        f->SetActive(false);
        return;
    }
    const float s = 1.0f - (TimeAt(*f, i) - te) / (TimeAt(*f, i) - TimeAt(*f, i - 1));
    if (!transform) {
        WriteBlendedParam(*f, i - 1, i, s, out);
        return;
    }
    if (!f->IsTransform()) return;
    const float u = Ease(f->GetKeyPoints()[i - 1]->HasFlag(KeyPointBase::FLAG_EASE),
                         f->GetKeyPoints()[i]->HasFlag(KeyPointBase::FLAG_EASE), s);
    SmoothTransform(*f, derived, i, u, out);
}

void LinearEntry(float t, void* out, EvalFunction* f)
{
    if (!f) return;
    f->SetEqualize(false);
    LinearFunction(t, out, f);
}

void StepEntry(float t, void* out, EvalFunction* f)
{
    if (!f) return;
    StepFunction(t, out, f);
}

void SmoothEntry(float t, void* out, EvalFunction* f)
{
    if (!f) return;
    f->SetEqualize(false);
    SmoothFunction(t, out, f);
}

void SmoothEqualSpeedEntry(float t, void* out, EvalFunction* f)
{
    if (!f) return;
    f->SetEqualize(true);
    SmoothFunction(t, out, f);
}

bool RunHasKind(KeyPointBase** points, int count, int32_t value_type)
{
    for (int i = 0; i < count; ++i) {
        if (!points[i]) return false;
        const bool is_path = dynamic_cast<KeyPointPath*>(points[i]) != nullptr;
        const bool is_param = dynamic_cast<KeyPointParam*>(points[i]) != nullptr;
        if (value_type == EvalFunction::VALUE_TRANSFORM ? !is_path : !is_param) return false;
    }
    return true;
}

}  // namespace

EvalFunctionsStruct EvalFunctionsList[] = {
    {LinearEntry, "Linear"},
    {StepEntry, "Set"},
    {SmoothEntry, "Smooth"},
    {SmoothEqualSpeedEntry, "SmoothEqSpd"},
    {nullptr, nullptr},
};

void EvalFunction::Init(KeyPointBase** points, int count, uint8_t function, int32_t value_type, bool transform,
                        TrackLine* line, MATRIX4* parent)
{
    m_key_points = points;
    m_key_point_count = points && count > 0 && RunHasKind(points, count, value_type) ? count : 0;
    m_function = function;
    m_value_type = value_type;
    m_transform = transform;
    m_line = line;
    m_parent = parent;
    m_cache.Clear();
    m_shared_cache = nullptr;
}

void EvalFunction::Activate(float t)
{
    m_activation_time = t;
    m_active = true;
}

void EvalFunction::Run(void* out)
{
    if (m_function >= FUNCTION_COUNT || !out) return;
    EvalFunctionsList[m_function].function(m_time, out, this);
}

void EvalFunction::Evaluate(void* out)
{
    Run(out);
}

void EvalFunction::AdvanceTime(float dt, void* out)
{
    m_time += dt;
    Run(out);
}

void EvalFunction::SetTime(float t, void* out)
{
    m_time = t;
    Run(out);
}
