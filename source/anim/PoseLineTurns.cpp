/*
 * Carries a chain of pose nodes through repeated turns in working copies and writes the pose once
 * at the end. Start checks the chain and fills the copies, Turn updates them, and Finish converts
 * them back into the pose's relative and absolute parts. m_base links the three: only a successful
 * Start sets it, and Turn and Finish return at once while it is null. A node's step reads the
 * result of the node before it, so the loops must run from first to last.
 */
#include "anim/PoseLineTurns.h"

#include "anim/MeshContainer.h"
#include "anim/PoseRows.h"
#include "anim/asBaseAnimableObject.h"

namespace tvk {

namespace {

// The left factor acts first, so a child's absolute rotation is its relative one times its
// parent's.
QUAT Times(const QUAT& a, const QUAT& b)
{
    QUAT product = a;
    product *= b;
    return product;
}

QUAT Conjugate(const QUAT& q) { return QUAT(-q.x, -q.y, -q.z, q.w); }

}  // namespace

bool PoseLineTurns::Start(asBaseAnimableObject& base, const int32_t* path, const uint8_t* turned, int32_t count)
{
    // Cleared before the checks, so a failed Start does not leave an earlier line active.
    m_base = nullptr;
    MeshContainer* container = base.GetMeshContainer();
    const int32_t nodes = base.GetNodeCountOfPose();
    if (!container || count <= 0 || nodes <= 0) return false;
    const int32_t* parents = container->GetParentMap();
    for (int32_t i = 0; i < count; ++i) {
        if (path[i] < 0 || path[i] >= nodes) return false;
        if (i > 0 && parents[path[i]] != path[i - 1]) return false;
    }
    VECTOR3 *positions = nullptr, *relPositions = nullptr;
    QUAT *rotations = nullptr, *relRotations = nullptr;
    uint8_t* computed = nullptr;
    base.GetArrays(&positions, &rotations, &relPositions, &relRotations, &computed);
    const int32_t first = path[0], parent = parents[first];
    // A parent index outside the pose counts as no parent; the check below then skips
    // computed[parent].
    const bool rooted = parent < 0 || parent >= nodes;
    if (!computed[first] || (!rooted && !computed[parent])) return false;

    m_base = &base;
    m_path = path;
    m_turned = turned;
    m_count = count;
    m_parent = rooted ? -1 : parent;
    m_rotations.resize(size_t(count));
    m_positions.resize(size_t(count));
    // The first node where its parent puts it, the rest where the first puts them.
    m_rotations[0] = rotations[first];
    m_positions[0] = rooted ? relPositions[first]
                            : positions[parent] + RotationRows(rotations[parent]).Times(relPositions[first]);
    for (int32_t i = 1; i < count; ++i) {
        m_rotations[size_t(i)] = Times(relRotations[path[i]], m_rotations[size_t(i - 1)]);
        m_positions[size_t(i)] =
            m_positions[size_t(i - 1)] + RotationRows(m_rotations[size_t(i - 1)]).Times(relPositions[path[i]]);
    }
    return true;
}

void PoseLineTurns::Turn(const QUAT& turn)
{
    if (!m_base) return;
    VECTOR3* relPositions = nullptr;
    QUAT* relRotations = nullptr;
    m_base->GetArrays(nullptr, nullptr, &relPositions, &relRotations, nullptr);
    // The turns of the marked nodes so far: a node takes all of them.
    QUAT carried(0.0f, 0.0f, 0.0f, 1.0f);
    bool any = false;
    for (int32_t i = 0; i < m_count; ++i) {
        QUAT& rotation = m_rotations[size_t(i)];
        if (m_turned[i]) {
            carried = any ? Times(carried, turn) : turn;
            any = true;
            // relRotations stays as it was until Finish, so a marked node builds on its working
            // rotation. Three marked nodes in a row take T, T T and T T T.
            rotation = Times(rotation, carried);
            rotation.Normalize();
        } else if (i > 0 && i + 1 < m_count) {
            // Only a node with a line node below needs its rotation between the turns.
            rotation = Times(relRotations[m_path[i]], m_rotations[size_t(i - 1)]);
        }
        // The parent's rotation is already the turned one here; the first node keeps its position,
        // since its own parent does not move.
        if (i > 0)
            m_positions[size_t(i)] =
                m_positions[size_t(i - 1)] + RotationRows(m_rotations[size_t(i - 1)]).Times(relPositions[m_path[i]]);
    }
}

void PoseLineTurns::Finish()
{
    if (!m_base) return;
    VECTOR3 *positions = nullptr, *relPositions = nullptr;
    QUAT *rotations = nullptr, *relRotations = nullptr;
    uint8_t* computed = nullptr;
    m_base->GetArrays(&positions, &rotations, &relPositions, &relRotations, &computed);
    for (int32_t i = 0; i < m_count; ++i) {
        const int32_t node = m_path[i], parent = i > 0 ? m_path[i - 1] : m_parent;
        if (m_turned[i]) {
            // As a bone turn leaves it: the absolute rotation against the parent's, unit.
            QUAT relative = m_rotations[size_t(i)];
            // The parent's final rotation is already written by now, so multiplying by it again
            // below gives back the absolute rotation.
            if (parent >= 0) relative *= Conjugate(rotations[parent]);
            relative.Normalize();
            relRotations[node] = relative;
        }
        if (parent < 0) {
            positions[node] = relPositions[node];
            rotations[node] = relRotations[node];
        } else {
            positions[node] = positions[parent] + RotationRows(rotations[parent]).Times(relPositions[node]);
            rotations[node] = Times(relRotations[node], rotations[parent]);
        }
        computed[node] = 1;
    }
    // Further Turn or Finish calls do nothing until Start succeeds again.
    m_base = nullptr;
}

}  // namespace tvk
