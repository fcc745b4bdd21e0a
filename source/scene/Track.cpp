// Track.cpp: the track's key point list, its stepping and the "Track" chunk.
#include "scene/Track.h"

#include "files/ChunkFileValues.h"

Track::~Track()
{
    RemoveAllKeyPoints();
    m_key_points.Free();
}

void Track::ResetStepping()
{
    m_time = 0.0f;
    m_current = -1;
    m_search_start = -1;
}

void Track::KeyPointsChanged()
{
    ResetStepping();
    m_length_edits = kNotKept;
}

void Track::AddKeyPoint(BaseKeyPoint* key)
{
    key->SetOwner(this);
    m_key_points.Add(key);
    KeyPointsChanged();
}

void Track::InsertKeyPoint(int index, BaseKeyPoint* key)
{
    key->SetOwner(this);
    if (index >= 0 && index <= m_key_points.GetCount()) m_key_points.Insert(index, key);
    KeyPointsChanged();
}

void Track::RemoveKeyPoint(int index)
{
    if (index >= 0 && index < m_key_points.GetCount()) m_key_points.RemoveAt(index);
    KeyPointsChanged();
}

void Track::RemoveKeyPoint(BaseKeyPoint* key)
{
    const int index = GetKeyPointIndex(key);
    if (index >= 0) RemoveKeyPoint(index);
}

void Track::RemoveAllKeyPoints()
{
    for (int i = 0; i < m_key_points.GetCount(); ++i) delete m_key_points[i];
    m_key_points.Free();
    KeyPointsChanged();
}

int Track::GetKeyPointIndex(const BaseKeyPoint* key) const
{
    for (int i = 0; i < m_key_points.GetCount(); ++i)
        if (m_key_points[i] == key) return i;
    return -1;
}

int Track::GetNextKeyPoint(const BaseKeyPoint* key) const
{
    const int next = GetKeyPointIndex(key) + 1;
    return next < m_key_points.GetCount() ? next : -1;
}

int Track::GetPrevKeyPoint(const BaseKeyPoint* key) const
{
    const int index = GetKeyPointIndex(key);
    return index >= 1 ? index - 1 : -1;
}

float Track::MeasureLength() const
{
    // The count first: an edit made after it is found at the next call.
    const uint64_t edits = BaseKeyPoint::GetEditCount();
    const int count = m_key_points.GetCount();
    m_length = count > 0 ? m_key_points[count - 1]->GetEndTime() : 0.0f;
    m_length_edits = edits;
    return m_length;
}

void Track::Bind(asAbstractAnimableObject* object)
{
    // The count before the binding: a change the search itself makes binds again next time.
    m_bound_changes = MorphBindings::GetChangeCount();
    m_animable = object;
    for (int i = 0; i < m_key_points.GetCount(); ++i) m_key_points[i]->SetOwner(this);
}

void Track::TimeStep()
{
    if (m_search_start == -1) return;
    const int old = m_current;
    for (int i = m_search_start; i < m_key_points.GetCount(); ++i) {
        const BaseKeyPoint* key = m_key_points[i];
        if (m_time < key->GetStartTime()) {
            m_current = -1;
            break;
        }
        m_search_start = i;
        if (m_time <= key->GetStartTime() + key->GetLength()) {
            m_current = i;
            break;
        }
    }
    // A key point just entered gets its first evaluation on the next step; the one just left is
    // told the time, which lies outside it and disables it.
    if (m_current == old) {
        if (m_current != -1) m_key_points[m_current]->SetTime(m_time);
    } else if (old != -1) {
        m_key_points[old]->SetTime(m_time);
    }
}

void Track::SetTime(float t)
{
    const float length = GetLength();
    if (t >= length) t = length;
    if (t < 0.0f) t = 0.0f;
    m_time = t;
    m_search_start = 0;
    TimeStep();
}

void Track::LeaveCurrent(float dt)
{
    m_key_points[m_current]->AdvanceTime(dt);
    m_current = -1;
}

void Track::Stop()
{
    for (int i = 0; i < m_key_points.GetCount(); ++i) m_key_points[i]->DisableKeyPoint();
}

void Track::Reset()
{
    ResetStepping();
}

bool Track::Save(UChunkFile* file, int id)
{
    if (!file || !file->CreateChunk(CHUNK_NAME, uint32_t(id))) return false;
    const int count = m_key_points.GetCount();
    tvk::WriteChunkU32(*file, uint32_t(count));
    for (int i = 0; i < count; ++i) m_key_points[i]->Save(file);
    return file->CloseChunk();
}

bool Track::Load(UChunkFile* file, int id)
{
    RemoveAllKeyPoints();
    if (!file || !file->OpenChunk(CHUNK_NAME, uint32_t(id), COT_NAME)) return false;
    uint32_t stored = 0;
    bool ok = tvk::ReadChunkU32(*file, stored) && int32_t(stored) >= 0;
    const int count = int(stored);
    // Each key point takes at least four arrays, so a count beyond that is refused before the
    // loop rather than found out array by array.
    if (ok && count > (file->GetArraysCountInChunk() - 1) / 4) ok = false;
    for (int i = 0; ok && i < count; ++i) {
        BaseKeyPoint* key = BaseKeyPoint::CreateAndLoad(file);
        if (!key) {
            ok = false;
            break;
        }
        key->SetOwner(this);
        m_key_points.Add(key);
    }
    file->CloseChunk();
    if (!ok) RemoveAllKeyPoints();
    KeyPointsChanged();
    return ok;
}
