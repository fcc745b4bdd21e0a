// SplineQueries.cpp: evaluating the spline's path, moving along it without a moved object, and
// the closest-point and ray queries.
#include <algorithm>
#include <cmath>

#include "foundation/math/Intersect.h"
#include "scene/Spline.h"
#include "scene/SplinePoints.h"

namespace {

// Turns a segment index and a parameter from 0 to 1 into a position and tangent on the path, and
// builds lookups, movement and queries on that. GetSplinePos first carries parameters outside the
// range into neighbouring segments, then EvaluateSegment feeds four Bezier points to
// PointOnCubicBezier. Movement keeps its place in m_current_segment, m_current_parameter and
// m_current_position, so a start call must precede MoveAlongSpline. The closest-point and ray
// queries don't solve the curve: both walk it as short chords through VisitChords and keep the
// best one.
VECTOR3 Masked(const VECTOR3& v, const VECTOR3* mask)
{
    return mask ? VECTOR3(v.x * mask->x, v.y * mask->y, v.z * mask->z) : v;
}

// Walks every segment at QUERY_STEPS + 1 samples (both ends included), handing each chord from the
// previous sample to the visitor with the sample's segment, parameter and tangent.
template <class Visit>
void VisitChords(const Spline& spline, Visit&& visit)
{
    // Starting at the first control point makes the very first chord zero length, and the same
    // happens at sample 0 of later segments, which begin where the last one ended. Visitors must
    // cope with that. At least one control point is required; both callers insist on two.
    VECTOR3 prev = spline.GetControlPoint(0)->GetPosition();
    for (int k = 0; k + 1 < spline.GetControlPointCount(); ++k) {
        for (int j = 0; j <= Spline::QUERY_STEPS; ++j) {
            const float t = float(j) / float(Spline::QUERY_STEPS);
            VECTOR3 s;
            VECTOR3 tangent;
            spline.EvaluateSegment(k, t, s, tangent);
            visit(k, j, t, prev, s, tangent);
            prev = s;
        }
    }
}

}  // namespace

// The position comes from the cubic's polynomial coefficients, the tangent from repeated
// interpolation, where r1 - r0 points along the curve. In one dimension, points 0, 1, 2, 3 give c
// = 3 and a = b = 0, so t = 0.5 yields 1.5; r0 = 1 and r1 = 2 there, a forward direction. The
// tangent is normalized and carries no speed.
void Spline::PointOnCubicBezier(const VECTOR3 points[4], float t, VECTOR3& position, VECTOR3& tangent)
{
    const VECTOR3& p0 = points[0];
    const VECTOR3& p1 = points[1];
    const VECTOR3& p2 = points[2];
    const VECTOR3& p3 = points[3];
    const VECTOR3 c = (p1 - p0) * 3.0f;
    const VECTOR3 b = (p2 - p1) * 3.0f - c;
    const VECTOR3 a = p3 - p0 - c - b;
    position = a * (t * t * t) + b * (t * t) + c * t + p0;
    const VECTOR3 q0 = p0 + (p1 - p0) * t;
    const VECTOR3 q1 = p1 + (p2 - p1) * t;
    const VECTOR3 q2 = p2 + (p3 - p2) * t;
    const VECTOR3 r0 = q0 + (q1 - q0) * t;
    const VECTOR3 r1 = q1 + (q2 - q1) * t;
    tangent = Normalize(r1 - r0);
}

// k is not checked: it must be at least 0 and k + 1 must be a valid control point. Handles are
// offsets, so they are added to their point's position to get the two inner Bezier points.
void Spline::EvaluateSegment(int k, float t, VECTOR3& position, VECTOR3& tangent) const
{
    const spControlPoint* a = m_control_points[k];
    const spControlPoint* b = m_control_points[k + 1];
    const VECTOR3 points[4] = {a->GetPosition(), a->GetPosition() + a->GetOutHandle(),
                               b->GetPosition() + b->GetInHandle(), b->GetPosition()};
    PointOnCubicBezier(points, t, position, tangent);
}

bool Spline::GetSplinePos(float& t, int& segment, VECTOR3& position, VECTOR3& tangent) const
{
    // A parameter that is not a number would never leave the loops below, and one far off the
    // path need not be carried further than just past its end.
    if (!std::isfinite(t)) return false;
    const int segments = m_control_points.GetCount() - 1;
    while (t >= 1.0f && segment <= segments) {
        t -= 1.0f;
        ++segment;
    }
    while (t < 0.0f && segment >= 0) {
        t += 1.0f;
        --segment;
    }
    // The exact end of the path counts as outside: with three control points, t = 1 on segment 1
    // has been carried to t = 0 on segment 2, which doesn't exist.
    if (segment < 0 || segment >= segments) return false;
    EvaluateSegment(segment, t, position, tangent);
    return true;
}

// position is left as it was for a bad index, a point that is not a child point, or one whose
// place is off the path. The local copies keep the carrying in GetSplinePos from changing the
// point itself.
void Spline::GetPointPos(int index, VECTOR3& position) const
{
    const auto* point = dynamic_cast<const spChildPoint*>(GetPoint(index));
    if (!point) return;
    float t = point->GetSegmentParameter();
    int segment = point->GetSegmentIndex();
    VECTOR3 tangent;
    GetSplinePos(t, segment, position, tangent);
}

spBasePoint* Spline::GetPoint(int index) const
{
    if (index < 0 || index >= m_point_ids.GetCount()) return nullptr;
    return dynamic_cast<spBasePoint*>(BaseObject::GetObjectFromID(m_point_ids[index]));
}

// If several sync points share an id, the first in the list wins.
spSyncPoint* Spline::GetSyncPoint(uint32_t sync_id) const
{
    for (int i = 0; i < m_sync_points.GetCount(); ++i)
        if (m_sync_points[i]->getSync_id() == sync_id) return m_sync_points[i];
    return nullptr;
}

// The first point of an empty spline is accepted whatever control_index says. Otherwise the new id
// goes directly behind the chosen control point, ahead of children already there: with control
// points 10 and 20 in {10, 11, 20}, inserting 30 at index 0 gives {10, 30, 11, 20}.
// InitPointsLists follows each change to the ids.
bool Spline::InsertNewPoint(spBasePoint* point, int control_index)
{
    if (!point) return false;
    if (m_point_ids.IsEmpty()) {
        m_point_ids.Add(point->GetID());
        InitPointsLists();
        return true;
    }
    if (control_index < 0 || control_index >= m_control_points.GetCount()) return false;
    const uint32_t control_id = m_control_points[control_index]->GetID();
    for (int i = 0; i < m_point_ids.GetCount(); ++i) {
        if (m_point_ids[i] != control_id) continue;
        m_point_ids.Insert(i + 1, point->GetID());
        InitPointsLists();
        return true;
    }
    return false;
}

// Equal parameter steps don't cover equal distances, so a probe one step ahead measures the local
// length and the real step is scaled by it. With step 0.1 and speed 5 the wanted distance is 0.5;
// if the probe lands 2 units away, the parameter moves by 0.1 * 0.5 / 2 = 0.025.
bool Spline::MoveAlongSpline(float step, float speed, VECTOR3& position)
{
    if (m_control_points.GetCount() < 2) return false;
    const float d = std::fabs(step * speed);
    // Nothing to move counts as success, but position is not written.
    if (d == 0.0f) return true;
    float probe_t = speed > 0.0f ? m_current_parameter + step : m_current_parameter - step;
    int probe_segment = m_current_segment;
    VECTOR3 tangent;
    // The probe works on copies, so running off the path here returns false with the current place
    // unchanged.
    if (!GetSplinePos(probe_t, probe_segment, position, tangent)) return false;
    float len = mtLength(position - m_current_position);
    // A probe that didn't move would divide by zero; using d instead makes delta equal to the
    // plain step.
    if (len == 0.0f) len = d;
    const float delta = step * d / len;
    m_current_parameter += speed > 0.0f ? delta : -delta;
    if (!GetSplinePos(m_current_parameter, m_current_segment, position, tangent)) return false;
    m_current_position = position;
    return true;
}

bool Spline::StartMoveAlongSpline(bool from_start, VECTOR3& position)
{
    if (m_control_points.GetCount() < 2) return false;
    if (from_start) {
        m_current_segment = 0;
        m_current_parameter = 0.0f;
        position = m_control_points[0]->GetPosition();
    } else {
        // The far end is held as parameter 1 on the last segment, which is segment 2 for four
        // control points. The position is taken from the control point because GetSplinePos would
        // reject that parameter.
        m_current_segment = m_control_points.GetCount() - 2;
        m_current_parameter = 1.0f;
        position = m_control_points[m_control_points.GetCount() - 1]->GetPosition();
    }
    return true;
}

bool Spline::StartMoveAlongSpline(const VECTOR3& point, VECTOR3& position)
{
    if (!GetClosestPointOnSpline(point, position, m_current_segment, m_current_parameter, nullptr, nullptr)) return false;
    m_current_position = position;
    return true;
}

// Mask components scale the axes before distances are compared, so a zero leaves that axis out.
// With two or more control points but no chord within the limit, closest is the query point
// itself, and segment, t and tangent are untouched.
bool Spline::GetClosestPointOnSpline(const VECTOR3& point, VECTOR3& closest, int& segment, float& t,
                                     const VECTOR3* mask, VECTOR3* tangent) const
{
    if (m_control_points.GetCount() < 2) return false;
    const VECTOR3 p = Masked(point, mask);
    closest = point;
    float best = CLOSEST_LIMIT;
    bool found = false;
    VisitChords(*this, [&](int k, int j, float tj, const VECTOR3& prev, const VECTOR3& s, const VECTOR3& s_tangent) {
        VECTOR3 c;
        mtClosestPointOnLine(Masked(prev, mask), Masked(s, mask), p, c);
        // Distances are compared squared, so CLOSEST_LIMIT is a squared distance too. On a tie the
        // earlier chord stays.
        const float d = mtLengthSq(Masked(c, mask) - p);
        if (d >= best) return;
        closest = c;
        const float chord = mtLength(prev - s);
        // Without a mask, this steps back from the chord's end sample by the fraction lying
        // between it and the closest point: halfway along the chord gives tj - 0.5 / QUERY_STEPS.
        // Zero-length chords keep tj, which avoids a division by zero.
        t = j > 0 && chord > 0.0f ? tj - (mtLength(c - s) / chord) / float(QUERY_STEPS) : tj;
        segment = k;
        if (tangent) *tangent = s_tangent;
        found = true;
        best = d;
    });
    return found;
}

// The result is as coarse as the sampling: hit and t are those of the end sample of the chord with
// the smallest u, not the exact crossing. When nothing is hit below RAY_LIMIT, the outputs are not
// written.
bool Spline::GetSplineIntersect(const VECTOR3& origin, const VECTOR3& direction, float radius, VECTOR3& hit,
                                int& segment, float& t) const
{
    if (m_control_points.GetCount() < 2) return false;
    const VECTOR3 o(std::clamp(origin.x, -RAY_ORIGIN_LIMIT, RAY_ORIGIN_LIMIT),
                    std::clamp(origin.y, -RAY_ORIGIN_LIMIT, RAY_ORIGIN_LIMIT),
                    std::clamp(origin.z, -RAY_ORIGIN_LIMIT, RAY_ORIGIN_LIMIT));
    float best = RAY_LIMIT;
    bool found = false;
    VisitChords(*this, [&](int k, int, float tj, const VECTOR3& prev, const VECTOR3& s, const VECTOR3&) {
        float u = 0.0f;
        if (!mtLineRayIntersect(prev, s, o, direction, u, radius) || u >= best) return;
        hit = s;
        t = tj;
        segment = k;
        best = u;
        found = true;
    });
    return found;
}
