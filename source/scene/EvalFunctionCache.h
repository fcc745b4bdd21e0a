// EvalFunctionCache.h: what a smooth run derives from its key points (for transforms the
// automatic speeds written back into them, the arc-length table, the key points' rotations as
// quaternions and each segment's end tangents; whether the times ascend), kept while the key
// points stay as they were.
//
// The cache holds while the key points' edit count (KeyPointBase.h) is the one read before the
// last derivation, for the same run (the same place in the line's list and the same length) and
// the same equalize setting. Any edit that reaches key points (moved, retimed, re-flagged,
// reloaded, made, added or deleted) raises the count, so the next evaluation derives again, and
// no mutator has to know the runs that read it. A derivation whose automatic speeds changed a
// stored speed has raised the count itself: the next evaluation derives again from the speeds it
// wrote, as an uncached evaluation would, and holds once the written speeds stay.
//
// Main thread, like the evaluation function or the track line that owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class KeyPointBase;

class EvalFunctionCache {
public:
    // The run matches the last Store made with the same equalize setting, and no key point was
    // edited since the count that Store was given.
    bool Holds(KeyPointBase* const* points, int count, bool equalized) const;
    // Records the run with the edit count read before its derivation.
    void Store(KeyPointBase* const* points, int count, bool equalized, uint32_t edit_count);
    void Clear();

    // Arc-length table: the running sum of the samples, one per sample; empty when the run is not
    // equalised (no time span, or more segments than the table holds).
    std::vector<double>& Lengths() { return m_lengths; }
    const std::vector<double>& Lengths() const { return m_lengths; }
    // The rotations of a transform run's key points as quaternions, one per key point; empty for
    // other runs.
    std::vector<QUAT>& Rotations() { return m_rotations; }
    const std::vector<QUAT>& Rotations() const { return m_rotations; }
    // The tangents at the start and end of each segment of a transform run's position curve, one
    // per segment (key point i to i + 1); empty for other runs.
    struct SegmentTangents {
        VECTOR3 start, end;
    };
    std::vector<SegmentTangents>& Tangents() { return m_tangents; }
    const std::vector<SegmentTangents>& Tangents() const { return m_tangents; }
    // Whether the key points' times never fall (none is NaN), so that a time is found in them by
    // halving.
    bool IsAscending() const { return m_ascending; }
    void SetAscending(bool ascending) { m_ascending = ascending; }
    // Where the last evaluation found its time among the key points and its distance in the
    // table: the next one, a frame later, starts looking there. Only guesses: every use checks
    // them.
    int& KeyGuess() { return m_key_guess; }
    int& LengthGuess() { return m_length_guess; }

private:
    KeyPointBase* const* m_points = nullptr;
    int m_count = 0;
    uint32_t m_edit_count = 0;
    bool m_equalized = false;
    bool m_stored = false;
    bool m_ascending = false;
    int m_key_guess = 0;
    int m_length_guess = 0;
    std::vector<double> m_lengths;
    std::vector<QUAT> m_rotations;
    std::vector<SegmentTangents> m_tangents;
};
