// EvalFunctionCache.h: what a smooth transform run derives from its key points (the automatic
// speeds written back into them and the arc-length table), kept while the key points stay as
// they were.
//
// The cache is checked at every evaluation against the run itself: the same key point objects in
// the same order, each with bit-for-bit the same time, flags, stored speeds and position. So any
// edit that reaches the key points (moved, retimed, re-flagged, reloaded, inserted, removed or
// reordered in the line) rebuilds it at the next evaluation, and no mutator has to remember to
// clear it. A build whose automatic speeds changed a stored speed is not reused: the next
// evaluation derives again from the speeds it wrote, as an uncached evaluation would.
//
// Main thread, like the evaluation function that owns it.
#pragma once

#include <cstdint>
#include <vector>

class KeyPointBase;

class EvalFunctionCache {
public:
    // The run matches the last Store made with the same equalize setting, and that store was
    // settled.
    bool Holds(KeyPointBase* const* points, int count, bool equalized) const;
    // Records the run's key points as they are now (after the automatic speeds were written).
    void Store(KeyPointBase* const* points, int count, bool equalized, bool settled);
    void Clear();

    // Arc-length table: the running sum of the samples, one per sample; empty when the run is not
    // equalised (no time span, or more segments than the table holds).
    std::vector<double>& Lengths() { return m_lengths; }
    const std::vector<double>& Lengths() const { return m_lengths; }

    // Everything of a path key point that the automatic speeds and the arc-length table read, as
    // bits: a NaN never matches (so it is derived afresh) and -0 is told from 0.
    struct KeyInputs {
        const KeyPointBase* key;
        uint32_t time, flags, speed_in, speed_out, x, y, z;
    };

private:
    std::vector<KeyInputs> m_inputs;
    std::vector<double> m_lengths;
    bool m_equalized = false;
    bool m_settled = false;
};
