#include "anim/asBaseAnimableObject.h"

#include <strings.h>

#include "anim/MeshContainer.h"
#include "materials/RenderableObjectContainer.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"

namespace {

const QUAT kPoseIdentity(0.0f, 0.0f, 0.0f, 1.0f);

}  // namespace

asBaseAnimableObject::asBaseAnimableObject() = default;

asBaseAnimableObject::~asBaseAnimableObject()
{
    m_renderables.reset();
    if (m_container) m_container->RemoveReference();
}

asAbstractAnimableObject* asBaseAnimableObject::GetComponent(const char* name)
{
    if (name && strcasecmp(name, "Base") == 0) return this;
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
        m_walk.clear();
        return;
    }
    m_abs_positions = std::make_unique<VECTOR3[]>(slots);
    m_abs_rotations = std::make_unique<QUAT[]>(slots);
    m_rel_positions = std::make_unique<VECTOR3[]>(slots);
    m_rel_rotations = std::make_unique<QUAT[]>(slots);
    m_computed = std::make_unique<uint8_t[]>(slots);
    for (size_t i = 0; i < slots; ++i) {
        m_abs_positions[i] = m_rel_positions[i] = VECTOR3(0.0f, 0.0f, 0.0f);
        m_abs_rotations[i] = m_rel_rotations[i] = kPoseIdentity;
    }
    m_walk.reserve(slots);
}

bool asBaseAnimableObject::SyncPose()
{
    if (!m_container) return false;
    if (m_container->GetObjectCount() != m_node_count) AllocatePose();
    return true;
}

void asBaseAnimableObject::GetArrays(VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                     QUAT** relRotations, uint8_t** computed)
{
    SyncPose();
    if (absPositions) *absPositions = m_abs_positions.get();
    if (absRotations) *absRotations = m_abs_rotations.get();
    if (relPositions) *relPositions = m_rel_positions.get();
    if (relRotations) *relRotations = m_rel_rotations.get();
    if (computed) *computed = m_computed.get();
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
    const int32_t* parents = m_container->GetParentMap();
    // The chain of ancestors still to compute, at most one walk over every node (a loop ends it).
    m_walk.clear();
    for (int32_t node = index; node >= 0 && node < m_node_count && !m_computed[node] &&
                               int32_t(m_walk.size()) < m_node_count;
         node = parents[node])
        m_walk.push_back(node);
    while (!m_walk.empty()) {
        const int32_t node = m_walk.back();
        m_walk.pop_back();
        const int32_t parent = parents[node];
        if (parent < 0 || parent >= m_node_count || !m_computed[parent]) {
            m_abs_positions[node] = m_rel_positions[node];
            m_abs_rotations[node] = m_rel_rotations[node];
        } else {
            MATRIX4 rotation;
            mtQuatToMatrix(m_abs_rotations[parent], rotation);
            VECTOR3 offset;
            mtTransform3(rotation, m_rel_positions[node], offset);
            m_abs_positions[node] = m_abs_positions[parent] + offset;
            mtQuatMultiply(m_abs_rotations[node], m_rel_rotations[node], m_abs_rotations[parent]);
        }
        m_computed[node] = 1;
    }
}

void asBaseAnimableObject::ComputeAbsFromRel(bool clearFlags)
{
    if (!SyncPose()) return;
    if (clearFlags)
        for (int32_t i = 0; i < m_node_count; ++i) m_computed[i] = 0;
    for (const int32_t leaf : m_container->GetLowestChildList()) ComputeAbsAP(leaf);
}

void asBaseAnimableObject::ComputeRelFromAbs(bool allNodes)
{
    if (!SyncPose()) return;
    const int32_t* parents = m_container->GetParentMap();
    for (int32_t i = 0; i < m_node_count; ++i) {
        if (!allNodes && m_computed[i]) continue;
        const int32_t parent = parents[i];
        if (parent < 0 || parent >= m_node_count) {
            m_rel_positions[i] = m_abs_positions[i];
            m_rel_rotations[i] = m_abs_rotations[i];
            continue;
        }
        MATRIX4 own, above, inverse, relative;
        mtMatrixFromAffineParts(own, m_abs_positions[i], m_abs_rotations[i]);
        mtMatrixFromAffineParts(above, m_abs_positions[parent], m_abs_rotations[parent]);
        mtInverseRT(above, inverse);
        mtMultiplyRT(own, inverse, relative);
        mtAffinePartsFromMatrix(relative, m_rel_positions[i], m_rel_rotations[i]);
        m_rel_rotations[i].Normalize();
    }
}

void asBaseAnimableObject::RotateBone(int32_t index, const VECTOR3& axis, float angle)
{
    if (!SyncPose() || index < 0 || index >= m_node_count) return;
    MATRIX4 own, inverse;
    mtMatrixFromAffineParts(own, m_abs_positions[index], m_abs_rotations[index]);
    mtInverseRT(own, inverse);
    VECTOR3 localAxis;
    mtTransform3(inverse, axis, localAxis);
    localAxis.MakeNormalized();
    QUAT turn(localAxis, angle);
    turn.Normalize();
    QUAT turned;
    mtQuatMultiply(turned, turn, m_abs_rotations[index]);
    turned.Normalize();
    const int32_t parent = m_container->GetParentMap()[index];
    QUAT undo = kPoseIdentity;
    if (parent >= 0 && parent < m_node_count) {
        const QUAT& above = m_abs_rotations[parent];
        undo = QUAT(-above.x, -above.y, -above.z, above.w);
    }
    mtQuatMultiply(m_rel_rotations[index], turned, undo);
    m_rel_rotations[index].Normalize();
    InvalidateNode(index);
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

void asBaseAnimableObject::HideRenderableObject(int32_t index) { m_hidden.Add(index); }

void asBaseAnimableObject::UnhideRenderableObject(int32_t index) { m_hidden.Remove(index); }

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
