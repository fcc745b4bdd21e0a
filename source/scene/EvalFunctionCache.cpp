// EvalFunctionCache.cpp: whether a run's derived values hold.
#include "scene/EvalFunctionCache.h"

#include "scene/KeyPointBase.h"

bool EvalFunctionCache::Holds(KeyPointBase* const* points, int count, bool equalized) const
{
    // Compares the list's address, not its elements; changes to those show only through the edit
    // count.
    return m_stored && points == m_points && count == m_count && equalized == m_equalized &&
           m_edit_count == KeyPointBase::GetEditCount();
}

void EvalFunctionCache::Store(KeyPointBase* const* points, int count, bool equalized, uint32_t edit_count)
{
    m_points = points;
    m_count = count;
    m_equalized = equalized;
    m_edit_count = edit_count;
    m_stored = true;
}

void EvalFunctionCache::Clear()
{
    m_lengths.clear();
    m_rotations.clear();
    m_tangents.clear();
    m_ascending = false;
    // This alone makes Holds fail. The search guesses stay, as BoundaryNear clamps them: a guess
    // of 40 in 5 items starts at 5.
    m_stored = false;
}
