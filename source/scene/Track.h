// Track.h: a time line of key points that drives one animable object (`Track`), and the key
// points it holds (`BaseKeyPoint` and its two kinds, TrackKeyPoints.h).
//
// Each key point has a start time on the track and a curve of time points (time relative to the
// key point's start, value). The track steps forward through its key points: the key point the
// time lies in is evaluated, and the one the time has just left is disabled. The talk system owns
// such tracks (one per phoneme, expression, eye and gesture channel) and the track object builds
// one from its expression lines.
//
// The track's length is the end time of its LAST key point in list order (not the largest end):
// key points are kept in ascending, non-overlapping order by the editing operations whose names
// end in `Safe`; the plain operations do not check.
//
// What a track derives is kept while nothing it is derived from changes: its length while no key
// point's start or time points change (a class-wide count of key point edits, below) and its list
// stays, and its key points' morph bindings while the animable object and the morph bindings'
// change count (anim/MorphBindings.h, which key points also raise when their owner changes) stay.
// A track thus told the same animable object every frame searches for its renderables only when
// something the search reads changed.
//
// The "Track" chunk: one chunk of a chunk file, holding the key point count and, per key point,
// its type, start time, time point count, time points and the kind's own data. A load that meets
// a key point it cannot read (an unknown type, a count that does not match its array, a name
// longer than the reader's 259 characters) fails as a whole and leaves the track empty.
//
// Main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "anim/MorphBindings.h"
#include "foundation/SimpleList.h"

class UChunkFile;
class asAbstractAnimableObject;
class Track;

// Time relative to the start of its key point, and the value (a weight) there.
struct TIME_POINT {
    float time;
    float value;

    TIME_POINT() = default;
    constexpr TIME_POINT(float t, float v) : time(t), value(v) {}
    // Time points travel inside their key point's arrays; one has no record of its own.
    void Load(UChunkFile*) {}
};

class BaseKeyPoint {
public:
    static constexpr uint32_t TYPE_MORPH = 0;
    static constexpr uint32_t TYPE_ANIMATION = 1;
    // Key points and time points the Safe operations keep apart.
    static constexpr float SAFE_MARGIN = 0.001f;

    explicit BaseKeyPoint(uint32_t type);
    BaseKeyPoint(const BaseKeyPoint& other) = default;
    // Every field, the owner too: an edit and a change of morph bindings counted.
    BaseKeyPoint& operator=(const BaseKeyPoint& other);
    virtual ~BaseKeyPoint() = default;

    // The fields after the type (start time onward). False when an array is missing or breaks
    // its size rules; the key point is then not to be used.
    virtual bool Load(UChunkFile* file);
    // The type and every field.
    virtual void Save(UChunkFile* file);
    // A new owner changes what morph bindings are found from; the same one again does not (tracks
    // bind their key points to their animable object by setting their owner again).
    virtual void SetOwner(Track* owner)
    {
        if (owner != m_owner) MorphBindings::CountChange();
        m_owner = owner;
    }
    virtual void DisableKeyPoint() = 0;

    Track* GetOwner() const { return m_owner; }
    uint32_t GetType() const { return m_type; }
    float GetStartTime() const { return m_start_time; }
    void SetStartTime(float t)
    {
        m_start_time = t;
        CountEdit();
    }
    // The time of the last time point (0 without time points).
    float GetLength() const { return m_length; }
    float GetEndTime() const { return m_start_time + GetLength(); }

    // ---- Time points (indices of GetTimePoint unchecked)
    int GetTimePointCount() const { return m_time_points.GetCount(); }
    TIME_POINT GetTimePoint(int i) const { return m_time_points[i]; }
    void AddTimePoint(const TIME_POINT& tp)
    {
        m_time_points.Add(tp);
        TimePointsChanged();
    }
    void InsertTimePoint(int i, const TIME_POINT& tp);
    void ChangeTimePoint(int i, const TIME_POINT& tp);
    // Removes the entry only when more than two remain; in every case the times are re-based so
    // that the first lies at 0 (the start time is kept).
    void RemoveTimePoint(int i);
    void ReplaceTimePoints(const SimpleListStatic<TIME_POINT>* points);
    int GetNextTimePoint(int i) const { return i + 1 < GetTimePointCount() ? i + 1 : -1; }
    int GetPrevTimePoint(int i) const { return i > 0 ? i - 1 : -1; }

    // ---- Stepping
    // Inside [start, end]: evaluated from the first segment; outside: disabled.
    void SetTime(float t);
    // Past the length: disabled; otherwise evaluated onward from the segment last found.
    void AdvanceTime(float dt);

    // ---- Editor operations (margins SAFE_MARGIN)
    // The start time kept between the neighbours; set unless `query`. Returns it.
    float SetStartTimeSafe(float t, bool query);
    // New start and end within the neighbours, scaling the time points. False when start >= end
    // or the length would not change.
    bool ResizeSafe(float start, float end);
    // Clamps tp (value to 0..1, time between its neighbours) and, unless `query`, writes it.
    bool ChangeTimePointSafe(int i, TIME_POINT& tp, bool query);
    // The index it was inserted at, or -1 when it would not lie strictly between two existing
    // points with room to spare.
    int AddTimePointSafe(TIME_POINT tp);

    static BaseKeyPoint* CreateByType(uint32_t type);
    // Null when the type is unknown or the key point's arrays cannot be read.
    static BaseKeyPoint* CreateAndLoad(UChunkFile* file);

    // The count of edits of key points' start times and time points (copies included). It only
    // ever rises (64 bits: it never comes back round to a value a track remembers).
    static uint64_t GetEditCount() { return s_edit_count.load(std::memory_order_relaxed); }
    // Relaxed: a talk's tracks are loaded on its loading task while the main thread leaves them be.
    static void CountEdit() { s_edit_count.fetch_add(1, std::memory_order_relaxed); }

protected:
    virtual void ProcessKeyPoint(float value) = 0;

private:
    void TimeStep();
    // Keeps the length with the time points and counts the edit.
    void TimePointsChanged();
    // End time of the previous key point of the owner (0 without one) and start of the next one
    // (FLT_MAX without one).
    float PreviousEnd() const;
    float NextStart() const;

    Track* m_owner = nullptr;
    uint32_t m_type;
    float m_start_time = 0.0f;
    float m_local_time = 0.0f;
    int32_t m_current_time_point = 0;
    SimpleListStatic<TIME_POINT> m_time_points;
    // The time of the last time point, kept with them: tracks read it at every step.
    float m_length = 0.0f;

    static std::atomic<uint64_t> s_edit_count;
};

class Track {
public:
    static constexpr const char* CHUNK_NAME = "Track";

    Track() = default;
    virtual ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // ---- Key points (owned; every list change resets the stepping)
    void AddKeyPoint(BaseKeyPoint* key);
    void InsertKeyPoint(int index, BaseKeyPoint* key);
    // The key point is taken out, not deleted.
    void RemoveKeyPoint(int index);
    void RemoveKeyPoint(BaseKeyPoint* key);
    void RemoveAllKeyPoints();
    BaseKeyPoint* GetKeyPoint(int index) const { return m_key_points[index]; }
    int GetKeyPointCount() const { return m_key_points.GetCount(); }
    int GetKeyPointIndex(const BaseKeyPoint* key) const;
    int GetNextKeyPoint(const BaseKeyPoint* key) const;
    int GetPrevKeyPoint(const BaseKeyPoint* key) const;
    float GetLength() const
    {
        return m_length_edits == BaseKeyPoint::GetEditCount() ? m_length : MeasureLength();
    }

    // Stores the object and binds every key point to it again, unless the object, its morph
    // bindings and the key points are as they were at the last binding.
    void SetAnimableObject(asAbstractAnimableObject* object)
    {
        if (object != m_animable || !IsBindingKept()) Bind(object);
    }
    asAbstractAnimableObject* GetAnimableObject() const { return m_animable; }

    // ---- Time
    // Clamped to [0, length], then stepped from the first key point.
    void SetTime(float t);
    // Past the length the current key point is disabled once and the time stays at the length.
    // Inline: talks advance every track of every speaker every frame, most of them run out or
    // stepped off.
    void AdvanceTime(float dt)
    {
        m_time += dt;
        if (m_time <= GetLength()) {
            if (m_search_start != -1) TimeStep();
            return;
        }
        if (m_current != -1) LeaveCurrent(dt);
        m_time = GetLength();
    }
    void Stop();
    void Reset();
    float GetTime() const { return m_time; }
    int GetCurrentKeyPoint() const { return m_current; }
    float GetLastKeyPointWeight() const { return m_last_weight; }
    void SetLastKeyPointWeight(float weight) { m_last_weight = weight; }

    // ---- The "Track" chunk
    bool Save(UChunkFile* file, int id);
    // Replaces the key points by those of the chunk; false, the track left empty, when the chunk
    // is missing or any key point cannot be read.
    bool Load(UChunkFile* file, int id);

private:
    // No count of edits reaches it.
    static constexpr uint64_t kNotKept = ~uint64_t(0);

    void TimeStep();
    // The time ran out of the current key point: it is disabled and there is none.
    void LeaveCurrent(float dt);
    void ResetStepping();
    // The list changed: stepping reset and what was derived from the list forgotten.
    void KeyPointsChanged();
    float MeasureLength() const;
    bool IsBindingKept() const
    {
        return m_bound_changes == MorphBindings::GetChangeCount();
    }
    void Bind(asAbstractAnimableObject* object);

    asAbstractAnimableObject* m_animable = nullptr;
    float m_time = 0.0f;
    int32_t m_current = -1;
    int32_t m_search_start = -1;
    float m_last_weight = 0.0f;
    SimpleListStatic<BaseKeyPoint*> m_key_points;
    // The length and the key point edit count it was measured at.
    mutable float m_length = 0.0f;
    mutable uint64_t m_length_edits = kNotKept;
    // The morph bindings' change count the key points were last bound to m_animable at.
    uint64_t m_bound_changes = kNotKept;
};
