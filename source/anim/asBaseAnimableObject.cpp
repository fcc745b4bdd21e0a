#include "anim/asBaseAnimableObject.h"

#include <algorithm>
#include <cstring>

#include "anim/MeshContainer.h"
#include "anim/MorphBindings.h"
#include "anim/PoseRows.h"
#include "materials/RenderableObjectContainer.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"

namespace {

const QUAT kPoseIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// The per-node loops below make the products of mtQuatToMatrix, mtInverseRT, mtMultiplyRT and
// mtMatrixToQuat in place, term for term in the same order (the build contracts no products), so
// their results are those of the matrix functions bit for bit, without whole matrices built, copied
// and inverted for every node.

using tvk::FillRows;
using tvk::RotationRows;
using tvk::RowsTimes;

// The quaternion of a rotation whose 4x4 matrix has 1 in its last diagonal element (mtMatrixToQuat).
[[gnu::always_inline]] inline QUAT QuatOfRotation(const float (&a)[3][3])
{
    const float trace = a[0][0] + a[1][1] + a[2][2] + 1.0f;
    if (trace >= 1.0f) {
        const float s = 2.0f * std::sqrt(trace);
        return QUAT((a[1][2] - a[2][1]) / s, (a[2][0] - a[0][2]) / s, (a[0][1] - a[1][0]) / s, s / 4.0f);
    }
    int i = a[1][1] >= a[0][0] ? 1 : 0;
    if (a[2][2] > a[i][i]) i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    const float s = 2.0f * std::sqrt(a[i][i] - a[j][j] - a[k][k] + 1.0f);
    float v[3];
    v[i] = s / 4.0f;
    v[j] = (a[j][i] + a[i][j]) / s;
    v[k] = (a[k][i] + a[i][k]) / s;
    return QUAT(v[0], v[1], v[2], (a[j][k] - a[k][j]) / s);
}

// The translation of the inverse of a parent at `t` turned by the rows A.
[[gnu::always_inline]] inline void FillInverseTranslation(const VECTOR3& t, const float (&A)[3][3],
                                                         float (&inverse)[3])
{
    inverse[0] = -(t.x * A[0][0] + t.y * A[0][1] + t.z * A[0][2]);
    inverse[1] = -(t.x * A[1][0] + t.y * A[1][1] + t.z * A[1][2]);
    inverse[2] = -(t.x * A[2][0] + t.y * A[2][1] + t.z * A[2][2]);
}

// A node's relative parts are the affine parts of M(own) x inverse(M(parent)), the rotation
// normalised. The position needs only the parent's rotation and both positions, the rotation only
// the two rotations.
[[gnu::always_inline]] inline VECTOR3 RelativePosition(const VECTOR3& p, const float (&A)[3][3],
                                                       const float (&inverse)[3])
{
    return VECTOR3(p.x * A[0][0] + p.y * A[0][1] + p.z * A[0][2] + inverse[0],
                   p.x * A[1][0] + p.y * A[1][1] + p.z * A[1][2] + inverse[1],
                   p.x * A[2][0] + p.y * A[2][1] + p.z * A[2][2] + inverse[2]);
}

[[gnu::always_inline]] inline QUAT RelativeRotation(const QUAT& ownRotation, const float (&A)[3][3])
{
    const RotationRows own(ownRotation);
    // Row i of own times row j of A, written out: the compiler keeps the nine in registers.
    const float(&o)[3][3] = own.m;
    const float r[3][3] = {{o[0][0] * A[0][0] + o[0][1] * A[0][1] + o[0][2] * A[0][2],
                            o[0][0] * A[1][0] + o[0][1] * A[1][1] + o[0][2] * A[1][2],
                            o[0][0] * A[2][0] + o[0][1] * A[2][1] + o[0][2] * A[2][2]},
                           {o[1][0] * A[0][0] + o[1][1] * A[0][1] + o[1][2] * A[0][2],
                            o[1][0] * A[1][0] + o[1][1] * A[1][1] + o[1][2] * A[1][2],
                            o[1][0] * A[2][0] + o[1][1] * A[2][1] + o[1][2] * A[2][2]},
                           {o[2][0] * A[0][0] + o[2][1] * A[0][1] + o[2][2] * A[0][2],
                            o[2][0] * A[1][0] + o[2][1] * A[1][1] + o[2][2] * A[1][2],
                            o[2][0] * A[2][0] + o[2][1] * A[2][1] + o[2][2] * A[2][2]}};
    QUAT rotation = QuatOfRotation(r);
    rotation.Normalize();
    return rotation;
}

template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

asBaseAnimableObject::asBaseAnimableObject() = default;

asBaseAnimableObject::~asBaseAnimableObject()
{
    m_renderables.reset();
    if (m_container) m_container->RemoveReference();
}

asAbstractAnimableObject* asBaseAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "Base")) return this;
    return asAbstractAnimableObject::GetComponent(name);
}

void asBaseAnimableObject::SetOwner(GeometricObject* owner)
{
    m_owner = owner;
    if (m_renderables) m_renderables->SetOwner(owner);
}

void asBaseAnimableObject::SetMeshContainer(MeshContainer* container)
{
    if (container) container->AddReference();
    if (m_container) m_container->RemoveReference();
    m_container = container;
    AllocatePose();
    m_hidden.Free();
    MorphBindings::CountChange();
    if (!m_container) {
        m_renderables.reset();
    } else if (m_renderables) {
        m_renderables->SetMeshContainer(m_container);
        m_renderables->SetOwner(m_owner);
    } else {
        m_renderables = std::make_unique<RenderableObjectContainer>(m_container);
        m_renderables->SetOwner(m_owner);
    }
}

void asBaseAnimableObject::AllocatePose()
{
    m_node_count = m_container ? m_container->GetObjectCount() : 0;
    const size_t slots = size_t(m_node_count > 0 ? m_node_count : 0);
    if (slots == 0) {
        m_abs_positions.reset();
        m_abs_rotations.reset();
        m_rel_positions.reset();
        m_rel_rotations.reset();
        m_computed.reset();
        m_relative_made.reset();
        m_relative_parent.reset();
        m_frames.reset();
        m_frame_stamps.reset();
        m_walk.clear();
        return;
    }
    m_abs_positions = std::make_unique<VECTOR3[]>(slots);
    m_abs_rotations = std::make_unique<QUAT[]>(slots);
    m_rel_positions = std::make_unique<VECTOR3[]>(slots);
    m_rel_rotations = std::make_unique<QUAT[]>(slots);
    m_computed = std::make_unique<uint8_t[]>(slots);
    m_relative_made = std::make_unique<RelativeFromAbsolute[]>(slots);
    m_relative_parent = std::make_unique<int32_t[]>(slots);
    for (size_t i = 0; i < slots; ++i) m_relative_parent[i] = -1;
    m_frames = std::make_unique<ParentFrame[]>(slots);
    m_frame_stamps = std::make_unique<uint32_t[]>(slots);
    m_conversion = 0;
    for (size_t i = 0; i < slots; ++i) {
        m_abs_positions[i] = m_rel_positions[i] = VECTOR3(0.0f, 0.0f, 0.0f);
        m_abs_rotations[i] = m_rel_rotations[i] = kPoseIdentity;
    }
    m_walk.reserve(slots);
}

bool asBaseAnimableObject::Reallocate()
{
    AllocatePose();
    return true;
}

bool asBaseAnimableObject::IsRoot(int32_t index) const { return m_container->GetParentMap()[index] < 0; }

bool asBaseAnimableObject::GetAffineParts(uint32_t node, VECTOR3* position, QUAT* rotation)
{
    if (!SyncPose()) return false;
    const int32_t index = m_container->GetIndex(node);
    if (index < 0 || index >= m_node_count) return false;
    if (position) *position = m_abs_positions[index];
    if (rotation) *rotation = m_abs_rotations[index];
    return true;
}

bool asBaseAnimableObject::NodeExists(uint32_t node) { return m_container && m_container->GetIndex(node) != -1; }

MATRIX4 asBaseAnimableObject::GetAbsoluteMatrix(int32_t index) const
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    if (index >= 0 && index < m_node_count) mtMatrixFromAffineParts(m, m_abs_positions[index], m_abs_rotations[index]);
    return m;
}

// ---- Relative and absolute ---------------------------------------------------------------------

void asBaseAnimableObject::InvalidateNode(int32_t index)
{
    if (!SyncPose() || index < 0 || index >= m_node_count) return;
    InvalidateInPose(index);
}

void asBaseAnimableObject::InvalidateInPose(int32_t index)
{
    // Depth-first over the children whose flags are still set, without recursion.
    m_walk.clear();
    m_computed[index] = 0;
    m_walk.push_back(index);
    while (!m_walk.empty()) {
        const int32_t node = m_walk.back();
        m_walk.pop_back();
        const int32_t* children = m_container->GetChildMap(node);
        for (int32_t c = 1; children && c <= children[0]; ++c) {
            const int32_t child = children[c];
            if (child < 0 || child >= m_node_count || !m_computed[child]) continue;
            m_computed[child] = 0;
            m_walk.push_back(child);
        }
    }
}

void asBaseAnimableObject::ComputeAbsAP(int32_t index)
{
    if (!SyncPose() || index < 0 || index >= m_node_count || m_computed[index]) return;
    ComputeAbsInPose(index, m_container->GetParentMap());
}

void asBaseAnimableObject::ComputeAbsInPose(int32_t index, const int32_t* parents)
{
    // The chain of ancestors still to compute, at most one walk over every node (a loop ends it).
    m_walk.clear();
    for (int32_t node = index; node >= 0 && node < m_node_count && !m_computed[node] &&
                               int32_t(m_walk.size()) < m_node_count;
         node = parents[node])
        m_walk.push_back(node);
    while (!m_walk.empty()) {
        const int32_t node = m_walk.back();
        m_walk.pop_back();
        ComputeNodeFromParent(node, parents[node]);
        m_computed[node] = 1;
    }
}

void asBaseAnimableObject::ComputeNodeFromParent(int32_t node, int32_t parent)
{
    VECTOR3* const absPositions = m_abs_positions.get();
    QUAT* const absRotations = m_abs_rotations.get();
    if (parent < 0 || parent >= m_node_count || !m_computed[parent]) {
        absPositions[node] = m_rel_positions[node];
        absRotations[node] = m_rel_rotations[node];
        return;
    }
    const RotationRows above(absRotations[parent]);
    absPositions[node] = absPositions[parent] + above.Times(m_rel_positions[node]);
    QUAT rotation = m_rel_rotations[node];
    rotation *= absRotations[parent];
    absRotations[node] = rotation;
}

void asBaseAnimableObject::ComputeRotationFromParent(int32_t node, int32_t parent)
{
    QUAT rotation = m_rel_rotations[node];
    rotation *= m_abs_rotations[parent];
    m_abs_rotations[node] = rotation;
}

void asBaseAnimableObject::StartConversion()
{
    if (++m_conversion != 0) return;
    // The count wrapped: no stamp left from before may match a coming conversion.
    std::memset(m_frame_stamps.get(), 0, size_t(m_node_count) * sizeof(uint32_t));
    m_conversion = 1;
}

[[gnu::always_inline]] inline const asBaseAnimableObject::ParentFrame& asBaseAnimableObject::FrameOf(int32_t parent,
                                                                                                  bool withInverse)
{
    ParentFrame& frame = m_frames[parent];
    if (m_frame_stamps[parent] == m_conversion) return frame;
    m_frame_stamps[parent] = m_conversion;
    FillRows(m_abs_rotations[parent], frame.rows);
    if (withInverse) FillInverseTranslation(m_abs_positions[parent], frame.rows, frame.inverse);
    return frame;
}

void asBaseAnimableObject::ComputeAbsFromRel(bool clearFlags)
{
    // A container whose files are not in yet has no nodes, and the pose no arrays to work on.
    if (!SyncPose() || m_node_count == 0) return;
    const int32_t* parents = m_container->GetParentMap();
    const SimpleListDynamic<int32_t, 4, 0>& order = m_container->GetParentFirstOrder();
    const bool anyInvalid =
        clearFlags || std::memchr(m_computed.get(), 0, size_t(m_node_count)) != nullptr;
    if (!anyInvalid) return;
    if (order.GetCount() == m_node_count) {
        // The invalid nodes, each after its parent, each parent's rows made once for all its children.
        if (clearFlags) std::memset(m_computed.get(), 0, size_t(m_node_count));
        StartConversion();
        // The arrays in locals: a store to the flags could otherwise change any of them.
        uint8_t* const computed = m_computed.get();
        VECTOR3* const absPositions = m_abs_positions.get();
        QUAT* const absRotations = m_abs_rotations.get();
        const VECTOR3* const relPositions = m_rel_positions.get();
        const QUAT* const relRotations = m_rel_rotations.get();
        const int32_t nodes = m_node_count;
        for (const int32_t node : order) {
            if (computed[node]) continue;
            computed[node] = 1;
            const int32_t parent = parents[node];
            if (parent < 0 || parent >= nodes) {
                absPositions[node] = relPositions[node];
                absRotations[node] = relRotations[node];
                continue;
            }
            const ParentFrame& above = FrameOf(parent, false);
            absPositions[node] = absPositions[parent] + RowsTimes(above.rows, relPositions[node]);
            QUAT rotation = relRotations[node];
            rotation *= absRotations[parent];
            absRotations[node] = rotation;
        }
        return;
    }
    if (clearFlags) std::memset(m_computed.get(), 0, size_t(m_node_count));
    for (const int32_t leaf : m_container->GetLowestChildList())
        if (leaf >= 0 && leaf < m_node_count && !m_computed[leaf]) ComputeAbsInPose(leaf, parents);
}

[[gnu::always_inline]] inline void asBaseAnimableObject::ComputeRelativeOf(int32_t i, int32_t parent, bool remembered)
{
    if (parent < 0 || parent >= m_node_count) {
        m_rel_positions[i] = m_abs_positions[i];
        m_rel_rotations[i] = m_abs_rotations[i];
        return;
    }
    if (!remembered) {
        // The record stays as it was: it still holds a true result of the inputs it names.
        const ParentFrame& above = FrameOf(parent, true);
        m_rel_positions[i] = RelativePosition(m_abs_positions[i], above.rows, above.inverse);
        m_rel_rotations[i] = RelativeRotation(m_abs_rotations[i], above.rows);
        return;
    }
    // Layers call this after every edit of the absolute parts, most of which touch a few nodes
    // or move the pose without turning it: a part whose inputs and result are as the last time
    // keeps that result.
    RelativeFromAbsolute& made = m_relative_made[i];
    const bool sameParent =
        m_relative_parent[i] == parent && SameBits(made.parent_rotation, m_abs_rotations[parent]);
    const bool keepPosition = sameParent && SameBits(made.position, m_rel_positions[i]) &&
                              SameBits(made.own_position, m_abs_positions[i]) &&
                              SameBits(made.parent_position, m_abs_positions[parent]);
    const bool keepRotation = sameParent && SameBits(made.rotation, m_rel_rotations[i]) &&
                              SameBits(made.own_rotation, m_abs_rotations[i]);
    if (keepPosition && keepRotation) return;
    const ParentFrame& above = FrameOf(parent, true);
    if (!keepPosition) m_rel_positions[i] = RelativePosition(m_abs_positions[i], above.rows, above.inverse);
    if (!keepRotation) m_rel_rotations[i] = RelativeRotation(m_abs_rotations[i], above.rows);
    made = {m_abs_positions[i], m_abs_rotations[i], m_abs_positions[parent], m_abs_rotations[parent],
            m_rel_positions[i], m_rel_rotations[i]};
    m_relative_parent[i] = parent;
}

void asBaseAnimableObject::ComputeRelFromAbs(bool allNodes)
{
    if (!SyncPose()) return;
    StartConversion();
    const int32_t* parents = m_container->GetParentMap();
    for (int32_t i = 0; i < m_node_count; ++i)
        if (allNodes || !m_computed[i]) ComputeRelativeOf(i, parents[i], true);
}

void asBaseAnimableObject::ComputeRelFromAbsBelow(int32_t index)
{
    if (!SyncPose() || index < 0 || index >= m_node_count) return;
    StartConversion();
    const int32_t* parents = m_container->GetParentMap();
    // Depth-first without recursion; a looping parent chain ends the walk once every node is seen.
    m_walk.clear();
    m_walk.push_back(index);
    for (int32_t seen = 0; !m_walk.empty() && seen < m_node_count; ++seen) {
        const int32_t node = m_walk.back();
        m_walk.pop_back();
        ComputeRelativeOf(node, parents[node], false);
        const int32_t* children = m_container->GetChildMap(node);
        for (int32_t c = 1; children && c <= children[0]; ++c)
            if (children[c] >= 0 && children[c] < m_node_count) m_walk.push_back(children[c]);
    }
}

void asBaseAnimableObject::NormalizeRelativeRotations()
{
    if (!SyncPose()) return;
    for (int32_t i = 0; i < m_node_count; ++i) m_rel_rotations[i].Normalize();
}

void asBaseAnimableObject::MovePose(const VECTOR3& shift)
{
    if (!SyncPose()) return;
    const int32_t* parents = m_container->GetParentMap();
    for (int32_t i = 0; i < m_node_count; ++i) {
        m_abs_positions[i] = m_abs_positions[i] + shift;
        // A child's place relative to its parent does not change.
        if (parents[i] < 0 || parents[i] >= m_node_count) m_rel_positions[i] = m_abs_positions[i];
    }
}

QUAT asBaseAnimableObject::TurnOf(const VECTOR3& axis, float angle)
{
    // The axis' length is divided out of the sine.
    const float lengthSq = mtDot(axis, axis);
    if (lengthSq == 0.0f) return kPoseIdentity;
    const float half = 0.5f * angle;
    const float s = std::sin(half) / std::sqrt(lengthSq);
    return QUAT(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

void asBaseAnimableObject::RotateBone(int32_t index, const VECTOR3& axis, float angle)
{
    RotateBone(index, TurnOf(axis, angle));
}

void asBaseAnimableObject::RotateBone(int32_t index, const QUAT& turn)
{
    if (!SyncPose() || index < 0 || index >= m_node_count) return;
    TurnRelative(index, m_container->GetParentMap()[index], turn);
    InvalidateInPose(index);
}

void asBaseAnimableObject::TurnRelative(int32_t index, int32_t parent, const QUAT& turn)
{
    // Turning about the axis carried into the node's frame before its own rotation is turning about
    // the world axis after it: no matrix is made.
    QUAT turned = m_abs_rotations[index];
    turned *= turn;
    if (parent >= 0 && parent < m_node_count) {
        const QUAT& above = m_abs_rotations[parent];
        turned *= QUAT(-above.x, -above.y, -above.z, above.w);
    }
    // One scaling at the end: the products of unit quaternions above stay unit to rounding.
    turned.Normalize();
    m_rel_rotations[index] = turned;
}

void asBaseAnimableObject::TurnPath(const int32_t* path, const uint8_t* turned, int32_t count, const QUAT& turn)
{
    if (count <= 0 || !SyncPose()) return;
    const int32_t* parents = m_container->GetParentMap();
    for (int32_t i = 0; i < count; ++i) {
        if (path[i] < 0 || path[i] >= m_node_count) return;
        if (i > 0 && parents[path[i]] != path[i - 1]) return;
    }
    // What the turns and computations one node at a time would do, without walking the subtree
    // after each turn. Below the first node a turn leaves the position computed before it as it
    // was: only the rotation is computed again.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t node = path[i], parent = parents[node];
        if (i > 0) ComputeNodeFromParent(node, parent);
        if (turned[i]) {
            TurnRelative(node, parent, turn);
            if (i > 0)
                ComputeRotationFromParent(node, parent);
            else
                ComputeNodeFromParent(node, parent);
        }
        m_computed[node] = 1;
    }
}

void asBaseAnimableObject::RotateBoneOnly(int32_t index, const VECTOR3& axis, float angle)
{
    if (!SyncPose() || index < 0 || index >= m_node_count) return;
    RotateBone(index, axis, angle);
    const int32_t* children = m_container->GetChildMap(index);
    for (int32_t c = 1; children && c <= children[0]; ++c) RotateBone(children[c], axis, -angle);
    m_computed[index] = 0;
    for (int32_t c = 1; children && c <= children[0]; ++c)
        if (children[c] >= 0 && children[c] < m_node_count && m_computed[children[c]]) InvalidateNode(children[c]);
}

void asBaseAnimableObject::ApplyRootTransform(const VECTOR3& position, const QUAT& rotation)
{
    MATRIX4 turn;
    mtQuatToMatrix(rotation, turn);
    const int32_t* parents = m_container->GetParentMap();
    for (int32_t i = 0; i < m_node_count; ++i) {
        if (parents[i] >= 0) continue;
        VECTOR3 moved;
        mtTransform3(turn, m_rel_positions[i], moved);
        m_rel_positions[i] = position + moved;
        m_rel_rotations[i] *= rotation;
    }
}

// ---- Renderable objects ------------------------------------------------------------------------

void asBaseAnimableObject::HideRenderableObject(int32_t index)
{
    m_hidden.Add(index);
    MorphBindings::CountChange();
}

void asBaseAnimableObject::UnhideRenderableObject(int32_t index)
{
    m_hidden.Remove(index);
    MorphBindings::CountChange();
}

bool asBaseAnimableObject::IsRenderableObjectHidden(int32_t index) { return m_hidden.Find(index) >= 0; }

RenderableObject* asBaseAnimableObject::GetRenderableObject()
{
    if (!m_renderables) return nullptr;
    for (int32_t i = 0; i < m_renderables->GetRenderableObjectCount(); ++i)
        if (m_hidden.Find(i) < 0) return m_renderables->GetRenderableObject(i);
    return nullptr;
}

void asBaseAnimableObject::GetRenderableObjects(RenderableList& list)
{
    if (!m_renderables) return;
    for (int32_t i = 0; i < m_renderables->GetRenderableObjectCount(); ++i)
        if (m_hidden.Find(i) < 0) list.Add(m_renderables->GetRenderableObject(i));
}

void asBaseAnimableObject::WriteMatrices(RenderableObjectContainer& target)
{
    if (!SyncPose()) return;
    const int32_t meshes = m_container->GetMeshesCount();
    const int32_t bones = m_container->GetBoneCount();
    for (int32_t i = 0; i < meshes && i < m_node_count; ++i) {
        MATRIX4 m;
        mtMatrixFromAffineParts(m, m_abs_positions[i], m_abs_rotations[i]);
        target.SetMeshMatrix(i, m);
    }
    for (int32_t i = meshes; i < meshes + bones && i < m_node_count; ++i) {
        const MATRIX4* offset = m_container->GetBoneMatrix(i);
        if (!offset) continue;
        MATRIX4 m, skin;
        mtMatrixFromAffineParts(m, m_abs_positions[i], m_abs_rotations[i]);
        // The bind pose's inverse first, then the bone's absolute transform.
        mtMultiply(*offset, m, skin);
        target.SetBoneMatrix(i, skin);
    }
}

void asBaseAnimableObject::MakeMatrices()
{
    if (!m_container || !m_renderables) return;
    WriteMatrices(*m_renderables);
    MATRIX4 root = MATRIX4::IdentityMatrix;
    GetRootMatrix(root);
    m_renderables->SetRootMatrix(root);
}
