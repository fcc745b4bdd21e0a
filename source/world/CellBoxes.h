// CellBoxes: the cells' own boxes, four to a group in float lanes, for filing.
//
// Filing visits the cells the quantised search finds (BoxSearch.h) and then, for a cell whose
// planes hold its box's faces, tests the box against the cell's own box before anything else. The
// quantised search is that test widened by at least half a unit on every side, as long as neither
// box needs clamping to the 16-bit range: so for such cells the exact test alone finds the same
// cells, in a few compares for four cells at a time, and filing skips both the quantised search
// and the cells the widening let through. Cells whose planes the box does not decide still come
// from the quantised search.
//
// A copy of the cells as they were built: the clipper forgets it whenever a cell changes and
// builds it again with its box groups. Main thread (or the map-loading task while cells are built).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"

class Cell;

namespace tvk {

class CellBoxes {
public:
    // Copies the boxes of the cells in list order; unusable when any cell whose planes hold its
    // faces lies (partly) beyond the range where the quantised search is exact.
    void Build(const SimpleListDynamic<Cell*, 4, 0>& cells);
    void Forget() { m_usable = false; }
    bool IsUsable() const { return m_usable; }
    // Whether some cell needs the quantised search (its planes do not hold its faces).
    bool NeedsQuantisedSearch() const { return m_needs_quantised; }
    // Writes one bit per cell in list order into `words` (as many as the box groups' search bits):
    // set for a cell whose planes hold its faces and whose box the box meets (bounds included);
    // the other cells' bits are left as the quantised search wrote them when some cell needs it,
    // and cleared when none does. False, writing nothing, when the box lies beyond the exact range
    // (or is not finite): the quantised search must answer then.
    bool Search(const VECTOR3& min, const VECTOR3& max, uint64_t* words) const;

private:
    struct alignas(16) Group {
        float min_x[4], min_y[4], min_z[4];
        float max_x[4], max_y[4], max_z[4];
    };
    std::vector<Group> m_groups;
    // Per 64 cells, the bits of those whose planes hold their faces.
    std::vector<uint64_t> m_held;
    bool m_usable = false;
    bool m_needs_quantised = false;
};

}  // namespace tvk
