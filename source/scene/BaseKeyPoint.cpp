// BaseKeyPoint.cpp: a track key point's curve, its stepping, the editor's Safe operations and the
// common part of its "Track" chunk arrays.
#include <algorithm>
#include <cfloat>

#include <vector>

#include "files/ChunkFileValues.h"
#include "scene/Track.h"
#include "scene/TrackKeyPoints.h"

namespace {
// A stored time point: float time, float value.
constexpr int kTimePointBytes = 8;
}  // namespace

std::atomic<uint64_t> BaseKeyPoint::s_edit_count{0};

// Starts with two points at time 0, the fewest RemoveTimePoint will leave, and so with a length of
// 0.
BaseKeyPoint::BaseKeyPoint(uint32_t type) : m_type(type)
{
    m_time_points.Add(TIME_POINT(0.0f, 0.0f));
    m_time_points.Add(TIME_POINT(0.0f, 0.0f));
    TimePointsChanged();
}

// The length is cached from the last point's time, so this must follow every direct change to the
// list, and the points must be in time order.
void BaseKeyPoint::TimePointsChanged()
{
    const int count = m_time_points.GetCount();
    m_length = count > 0 ? m_time_points[count - 1].time : 0.0f;
    CountEdit();
}

// The copy names the same owner, but nothing here enters it in that track's list. The length is
// copied with the points and need not be worked out again.
BaseKeyPoint& BaseKeyPoint::operator=(const BaseKeyPoint& other)
{
    m_owner = other.m_owner;
    m_type = other.m_type;
    m_start_time = other.m_start_time;
    m_local_time = other.m_local_time;
    m_current_time_point = other.m_current_time_point;
    m_time_points = other.m_time_points;
    m_length = other.m_length;
    CountEdit();
    MorphBindings::CountChange();
    return *this;
}

// An index equal to the count appends. The caller must pick an index that keeps the times in
// order; nothing is sorted here.
void BaseKeyPoint::InsertTimePoint(int i, const TIME_POINT& tp)
{
    if (i >= 0 && i <= m_time_points.GetCount()) m_time_points.Insert(i, tp);
    TimePointsChanged();
}

void BaseKeyPoint::ChangeTimePoint(int i, const TIME_POINT& tp)
{
    if (i >= 0 && i < m_time_points.GetCount()) m_time_points[i] = tp;
    TimePointsChanged();
}

// Two points always remain if there were two. The times are then shifted so that the first is 0
// again: removing the first of 0, 2, 5 leaves 0, 3 and a length of 3, while the start time stays.
void BaseKeyPoint::RemoveTimePoint(int i)
{
    const int count = m_time_points.GetCount();
    if (count > 2 && i >= 0 && i < count) m_time_points.RemoveAt(i);
    if (m_time_points.GetCount() > 0) {
        const float base = m_time_points[0].time;
        for (int k = 0; k < m_time_points.GetCount(); ++k) m_time_points[k].time -= base;
    }
    TimePointsChanged();
}

// The old points are freed before the new ones are read, so `points` must not be this key point's
// own list. Null leaves the curve empty with length 0.
void BaseKeyPoint::ReplaceTimePoints(const SimpleListStatic<TIME_POINT>* points)
{
    m_time_points.Free();
    if (points)
        for (int i = 0; i < points->GetCount(); ++i) m_time_points.Add((*points)[i]);
    TimePointsChanged();
}

// Finds the segment holding the local time and hands the interpolated value to the owner and to
// ProcessKeyPoint. With points (0, 0) and (2, 1), local time 0.5 gives 0.25. The search starts at
// the current segment, which suits time that moves forward; if no segment matches, nothing is
// processed.
void BaseKeyPoint::TimeStep()
{
    const int count = m_time_points.GetCount();
    for (int i = std::max(m_current_time_point, 0); i < count - 1; ++i) {
        const TIME_POINT& a = m_time_points[i];
        const TIME_POINT& b = m_time_points[i + 1];
        // Both ends count as inside, so a time exactly on a shared point goes to the first
        // matching segment.
        if (a.time > m_local_time || m_local_time > b.time) continue;
        m_current_time_point = i;
        // Two points at one time are a jump: the later value holds from there on.
        const float span = b.time - a.time;
        const float value = span > 0.0f ? a.value + (b.value - a.value) * (m_local_time - a.time) / span : b.value;
        if (m_owner) m_owner->SetLastKeyPointWeight(value);
        ProcessKeyPoint(value);
        return;
    }
}

void BaseKeyPoint::SetTime(float t)
{
    if (t < m_start_time || t > m_start_time + GetLength()) {
        DisableKeyPoint();
        return;
    }
    // Going back to the first segment lets a jump to an earlier time find its place, as TimeStep
    // only searches forward.
    m_current_time_point = 0;
    m_local_time = t - m_start_time;
    TimeStep();
}

void BaseKeyPoint::AdvanceTime(float dt)
{
    m_local_time += dt;
    if (m_local_time > GetLength()) {
        DisableKeyPoint();
        return;
    }
    TimeStep();
}

float BaseKeyPoint::PreviousEnd() const
{
    if (!m_owner) return 0.0f;
    const int prev = m_owner->GetPrevKeyPoint(this);
    return prev >= 0 ? m_owner->GetKeyPoint(prev)->GetEndTime() : 0.0f;
}

// FLT_MAX stands for no limit: no owner, not in the owner's list, or no key point after this one.
float BaseKeyPoint::NextStart() const
{
    if (!m_owner || m_owner->GetKeyPointIndex(this) < 0) return FLT_MAX;
    const int next = m_owner->GetNextKeyPoint(this);
    return next >= 0 ? m_owner->GetKeyPoint(next)->GetStartTime() : FLT_MAX;
}

// With the previous end at 2, the next start at 10 and a length of 3, the start is held to 2-7:
// asking for 9 gives 7, asking for 1 gives 2. A query returns the result without applying it.
float BaseKeyPoint::SetStartTimeSafe(float t, bool query)
{
    const float lo = PreviousEnd();
    const float next = NextStart();
    const float hi = next == FLT_MAX ? FLT_MAX : next - GetLength();
    const float result = std::min(hi, std::max(t, lo));
    if (!query) SetStartTime(result);
    return result;
}

// Fits the range between the neighbours and stretches the curve to it: going from length 4 to 6
// scales by 1.5, so a point at 2 moves to 3. If the fitted length equals the old one, nothing
// changes, the start included.
bool BaseKeyPoint::ResizeSafe(float start, float end)
{
    if (start >= end) return false;
    start = std::max(start, PreviousEnd());
    const float length = std::min(end, NextStart()) - start;
    const float old_length = GetLength();
    if (length == old_length) return false;
    m_start_time = start;
    // A key point without length has nothing to scale: its points all lie at 0, and scaling
    // would divide by zero.
    if (old_length != 0.0f) {
        const float scale = length / old_length;
        for (int i = 0; i < m_time_points.GetCount(); ++i) m_time_points[i].time *= scale;
    }
    TimePointsChanged();
    return true;
}

// `tp` is also an output: its value and time come back clamped even for a query. Point times are
// relative to the start time, so limits taken from neighbouring key points are converted first.
bool BaseKeyPoint::ChangeTimePointSafe(int i, TIME_POINT& tp, bool query)
{
    tp.value = std::clamp(tp.value, 0.0f, 1.0f);
    const int count = m_time_points.GetCount();
    if (i <= 0) {
        if (count <= 1) return false;
        const float lo = PreviousEnd() - m_start_time + SAFE_MARGIN;
        const float hi = m_time_points[1].time - SAFE_MARGIN;
        tp.time = std::min(std::max(tp.time, lo), hi);
        if (query) return true;
        // Moving the first point moves the start time, and the other points give up the same
        // amount to stay put on the track. With start 10 and points 0, 2, 4, a move to 1 gives
        // start 11 and points 0, 1, 3: the last two are still at 12 and 14.
        m_start_time += tp.time;
        for (int k = 0; k < count; ++k)
            if (k != 0) m_time_points[k].time -= tp.time;
        tp.time = 0.0f;
        m_time_points[0] = tp;
        TimePointsChanged();
        return true;
    }
    if (i >= count - 1) {
        // The last point has no point after it, so the next key point's start is its upper limit.
        const float next = NextStart();
        const float lo = m_time_points[i - 1].time + SAFE_MARGIN;
        const float hi = (next == FLT_MAX ? FLT_MAX : next - m_start_time) - SAFE_MARGIN;
        tp.time = std::min(std::max(tp.time, lo), hi);
        if (!query && i < count) ChangeTimePoint(i, tp);
        return true;
    }
    tp.time = std::min(std::max(tp.time, m_time_points[i - 1].time + SAFE_MARGIN), m_time_points[i + 1].time - SAFE_MARGIN);
    if (!query) ChangeTimePoint(i, tp);
    return true;
}

// Returns the new point's index, or -1 if the time lies outside the curve or within SAFE_MARGIN of
// an existing point. With points at 0, 2, 5, time 3 follows index 1 and is inserted at index 2.
int BaseKeyPoint::AddTimePointSafe(TIME_POINT tp)
{
    const int count = m_time_points.GetCount();
    if (count == 0) return -1;
    for (int i = 0; i < count; ++i)
        if (tp.time >= m_time_points[i].time - SAFE_MARGIN && tp.time <= m_time_points[i].time + SAFE_MARGIN) return -1;
    if (tp.time < m_time_points[0].time || tp.time >= m_time_points[count - 1].time) return -1;
    int after = 0;
    for (int i = 0; i < count; ++i)
        if (m_time_points[i].time <= tp.time) after = i;
    InsertTimePoint(after + 1, tp);
    return after + 1;
}

BaseKeyPoint* BaseKeyPoint::CreateByType(uint32_t type)
{
    if (type == TYPE_MORPH) return new MorphKeyPoint();
    if (type == TYPE_ANIMATION) return new AnimKeyPoint();
    return nullptr;
}

// Only the type is read here, as it decides which class to create; Load reads the rest. The caller
// owns the result, and a key point that fails to load is deleted.
BaseKeyPoint* BaseKeyPoint::CreateAndLoad(UChunkFile* file)
{
    uint32_t type = 0;
    if (!file || !tvk::ReadChunkU32(*file, type)) return nullptr;
    BaseKeyPoint* key = CreateByType(type);
    if (key && !key->Load(file)) {
        delete key;
        key = nullptr;
    }
    return key;
}

bool BaseKeyPoint::Load(UChunkFile* file)
{
    // The start time is read in place, whether or not the rest follows.
    CountEdit();
    uint32_t count = 0;
    if (!tvk::ReadChunkFloat(*file, m_start_time) || !tvk::ReadChunkU32(*file, count)) return false;
    // The count must describe the array that follows it, eight bytes a point.
    if (int32_t(count) < 0 || int64_t(count) * kTimePointBytes != file->GetCurrentArrayLength()) return false;
    // The count has already been matched to the length of the array in the file, so it bounds this
    // allocation.
    std::vector<uint8_t> bytes(size_t(count) * kTimePointBytes);
    if (!file->GetNextArray(bytes.data(), int(bytes.size()))) return false;
    // The old curve is given up only once the whole array has been read, so a failure before this
    // leaves the points as they were.
    m_time_points.Free();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes.data() + size_t(i) * kTimePointBytes;
        m_time_points.Add(TIME_POINT(tvk::LoadLEFloat(entry), tvk::LoadLEFloat(entry + 4)));
    }
    TimePointsChanged();
    m_current_time_point = 0;
    return true;
}

// The order is type, start time, count, array. The type has to come first because CreateAndLoad
// reads it before there is an object to load into.
void BaseKeyPoint::Save(UChunkFile* file)
{
    const int count = m_time_points.GetCount();
    std::vector<uint8_t> bytes(size_t(count) * kTimePointBytes);
    for (int i = 0; i < count; ++i) {
        uint8_t* entry = bytes.data() + size_t(i) * kTimePointBytes;
        tvk::StoreLEFloat(entry, m_time_points[i].time);
        tvk::StoreLEFloat(entry + 4, m_time_points[i].value);
    }
    tvk::WriteChunkU32(*file, m_type);
    tvk::WriteChunkFloat(*file, m_start_time);
    tvk::WriteChunkU32(*file, uint32_t(count));
    file->WriteArray(bytes.data(), int(bytes.size()));
}
