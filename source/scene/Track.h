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
// The "Track" chunk: one chunk of a chunk file, holding the key point count and, per key point,
// its type, start time, time point count, time points and the kind's own data. A load that meets
// a key point it cannot read (an unknown type, a count that does not match its array, a name
// longer than the reader's 259 characters) fails as a whole and leaves the track empty.
//
// Main thread.
#pragma once

#include <cstdint>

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
    BaseKeyPoint& operator=(const BaseKeyPoint& other) = default;
    virtual ~BaseKeyPoint() = default;

    // The fields after the type (start time onward). False when an array is missing or breaks
    // its size rules; the key point is then not to be used.
    virtual bool Load(UChunkFile* file);
    // The type and every field.
    virtual void Save(UChunkFile* file);
    virtual void SetOwner(Track* owner) { m_owner = owner; }
    virtual void DisableKeyPoint() = 0;

    Track* GetOwner() const { return m_owner; }
    uint32_t GetType() const { return m_type; }
    float GetStartTime() const { return m_start_time; }
    void SetStartTime(float t) { m_start_time = t; }
    // The time of the last time point (0 without time points).
    float GetLength() const;
    float GetEndTime() const { return m_start_time + GetLength(); }

    // ---- Time points (indices of GetTimePoint unchecked)
    int GetTimePointCount() const { return m_time_points.GetCount(); }
    TIME_POINT GetTimePoint(int i) const { return m_time_points[i]; }
    void AddTimePoint(const TIME_POINT& tp) { m_time_points.Add(tp); }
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

protected:
    virtual void ProcessKeyPoint(float value) = 0;

private:
    void TimeStep();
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
    float GetLength() const;

    void SetAnimableObject(asAbstractAnimableObject* object);
    asAbstractAnimableObject* GetAnimableObject() const { return m_animable; }

    // ---- Time
    // Clamped to [0, length], then stepped from the first key point.
    void SetTime(float t);
    // Past the length the current key point is disabled once and the time stays at the length.
    void AdvanceTime(float dt);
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
    void TimeStep();
    void ResetStepping();

    asAbstractAnimableObject* m_animable = nullptr;
    float m_time = 0.0f;
    int32_t m_current = -1;
    int32_t m_search_start = -1;
    float m_last_weight = 0.0f;
    SimpleListStatic<BaseKeyPoint*> m_key_points;
};
