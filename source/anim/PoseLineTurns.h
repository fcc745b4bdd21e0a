// PoseLineTurns.h: a line of pose nodes, each the child of the one before, turned again and again
// by world-space turns (`tvk::PoseLineTurns`), as the look-at layer turns its neck and head.
//
// A node turned by T about the world keeps its parent and takes the absolute rotation A T, and
// every node below it follows; so a node below k turned nodes of the line (itself included) takes
// A T^k. Between the turns only the line's absolute rotations and positions are made, in working
// copies; the pose is left alone. `Finish` writes each turned node's relative rotation (its
// absolute one against its parent's, unit, as a bone turn leaves it) and the line's absolute parts
// from the relative ones, as a conversion would, so the pose ends in step. The result is that of
// turning and computing the bones one at a time, to rounding.
//
// Main thread; the line's arrays are the caller's and must outlive the turns.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class asBaseAnimableObject;

namespace tvk {

class PoseLineTurns {
public:
    // Takes up the `count` nodes of `path` in `base`'s pose, `turned` marking those a turn turns.
    // The first node and its parent must be computed; the others are computed from their parents
    // here. False, nothing taken, when a node lies outside the pose, is not its predecessor's
    // child, or the first node's parent is out of date.
    bool Start(asBaseAnimableObject& base, const int32_t* path, const uint8_t* turned, int32_t count);
    // Turns the marked nodes by the unit world-space turn, in the line's order.
    void Turn(const QUAT& turn);
    // Line node i's absolute position after the turns so far.
    const VECTOR3& Position(int32_t i) const { return m_positions[size_t(i)]; }
    // Writes the turns into the pose; every line node is computed afterwards.
    void Finish();

private:
    asBaseAnimableObject* m_base = nullptr;
    const int32_t* m_path = nullptr;
    const uint8_t* m_turned = nullptr;
    int32_t m_count = 0;
    // The first node's parent, -1 for a root.
    int32_t m_parent = -1;
    std::vector<QUAT> m_rotations;
    std::vector<VECTOR3> m_positions;
};

}  // namespace tvk
