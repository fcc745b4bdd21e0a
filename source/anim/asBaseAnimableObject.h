// asBaseAnimableObject.h: the pose-owning member of an animable-object chain
// (`asBaseAnimableObject`): five buffers with one entry per node of its mesh container (absolute
// and relative positions and rotations, and a computed flag per node), the conversions between
// relative and absolute transforms, bone rotation, and the matrices of the pose.
//
// Nodes run over the container's meshes, then its bones, then its dummies; a root node's relative
// transform is its absolute one. Absolute transforms are computed from a node's parent down
// (`ComputeAbsAP`) without recursion, and a parent chain that loops (a damaged mesh) is cut where it
// meets itself, so no walk runs forever.
//
// The buffers follow the container: when its node count changes (it loaded or unloaded) they are
// made again before the next use, so no index of the old count is ever used on the new one.
//
// The pose is drawn through a renderable object per mesh file of the container (a
// `RenderableObjectContainer`, which exists exactly while a mesh container is set); `MakeMatrices`
// writes each mesh's object matrix and each bone's skinning matrix (its offset matrix, then its
// absolute transform) into them, and gives them the root matrix. Renderable objects can be hidden
// by index.
//
// Holds one reference of its mesh container. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"

class RenderableObjectContainer;

class asBaseAnimableObject : public asAbstractAnimableObject {
public:
    asBaseAnimableObject();

    ~asBaseAnimableObject() override;
    GeometricObject* GetOwner() override { return m_owner; }
    MeshContainer* GetMeshContainer() override { return m_container; }
    void SetOwner(GeometricObject* owner) override;
    void SetMeshContainer(MeshContainer* container) override;
    bool GetAffineParts(uint32_t node, VECTOR3* position, QUAT* rotation) override;
    bool NodeExists(uint32_t node) override;
    RenderableObject* GetRenderableObject() override;
    void GetRenderableObjects(RenderableList& list) override;
    void MakeMatrices() override;
    asBaseAnimableObject* GetBaseAnimableObject() override { return this; }
    asAbstractAnimableObject* GetComponent(const char* name) override;
    using asAbstractAnimableObject::GetAffineParts;
    using asAbstractAnimableObject::NodeExists;

    virtual void HideRenderableObject(int32_t index);
    virtual void UnhideRenderableObject(int32_t index);
    virtual bool IsRenderableObjectHidden(int32_t index);

    // The buffers (each non-null pointer receives one); valid until the next `SetMeshContainer` or
    // a change of the container's node count. Decorators edit them in place.
    // Inline: layers read them several times a bone and frame.
    void GetArrays(VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                   uint8_t** computed)
    {
        SyncPose();
        if (absPositions) *absPositions = m_abs_positions.get();
        if (absRotations) *absRotations = m_abs_rotations.get();
        if (relPositions) *relPositions = m_rel_positions.get();
        if (relRotations) *relRotations = m_rel_rotations.get();
        if (computed) *computed = m_computed.get();
    }
    int32_t GetNodeCountOfPose() const { return m_node_count; }

    void InvalidateNode(int32_t index);
    void ComputeAbsAP(int32_t index);
    void ComputeAbsFromRel(bool clearFlags);
    void ComputeRelFromAbs(bool allNodes);
    // `ComputeRelFromAbs` for the node and everything below it alone (nodes that move every frame:
    // no conversion is looked up or remembered).
    void ComputeRelFromAbsBelow(int32_t index);
    // Scales every relative rotation to unit length, as a conversion from the absolute parts leaves
    // them.
    void NormalizeRelativeRotations();
    // Moves the whole pose by `shift`: every absolute position, and the relative positions of the
    // roots. The relative parts must be in step with the absolute ones; they stay so.
    void MovePose(const VECTOR3& shift);
    // Turns the node about a world-space axis, its parent staying where it is; the caller recomputes
    // the absolute parts.
    void RotateBone(int32_t index, const VECTOR3& axis, float angle);
    // The same by a unit quaternion: the world-space turn, as `TurnOf` makes it from an axis and angle.
    void RotateBone(int32_t index, const QUAT& turn);
    // Turns the nodes of `path` whose `turned` entry is set by `turn`, each as `RotateBone` does and
    // in the path's order, every path node after the first computed again from its parent before
    // its turn and each turned one after it, as `ComputeAbsAP` would. Each node must be the child
    // of the one before (nothing turns otherwise). The path's absolute parts must be current; the
    // caller marks the first node's subtree out of date (`InvalidateNode`) before the first turn,
    // and the path nodes are marked computed again after each.
    void TurnPath(const int32_t* path, const uint8_t* turned, int32_t count, const QUAT& turn);
    // The unit turn by `angle` about `axis` (of any length); a zero axis turns nothing.
    static QUAT TurnOf(const VECTOR3& axis, float angle);
    // The same, its direct children keeping their world orientation.
    void RotateBoneOnly(int32_t index, const VECTOR3& axis, float angle);

    // The matrix of a node's absolute parts; identity outside the pose.
    MATRIX4 GetAbsoluteMatrix(int32_t index) const;
    RenderableObjectContainer* GetRenderableObjectContainer() const { return m_renderables.get(); }
    // Writes the pose's object and skinning matrices into the renderable objects of `target`.
    void WriteMatrices(RenderableObjectContainer& target);

protected:
    // Makes the buffers again when the container's node count differs from theirs; false without a
    // container (there is no pose then).
    bool SyncPose() { return m_container && (m_container->GetObjectCount() == m_node_count || Reallocate()); }
    // Applies a root transform to the relative parts of the root nodes.
    void ApplyRootTransform(const VECTOR3& position, const QUAT& rotation);
    bool IsRoot(int32_t index) const;

    GeometricObject* m_owner = nullptr;
    MeshContainer* m_container = nullptr;
    int32_t m_node_count = 0;
    std::unique_ptr<VECTOR3[]> m_abs_positions;
    std::unique_ptr<QUAT[]> m_abs_rotations;
    std::unique_ptr<VECTOR3[]> m_rel_positions;
    std::unique_ptr<QUAT[]> m_rel_rotations;
    std::unique_ptr<uint8_t[]> m_computed;
    SimpleListDynamic<int32_t, 4, 0> m_hidden;
    std::unique_ptr<RenderableObjectContainer> m_renderables;

private:
    // What one node's relative parts were last computed from by `ComputeRelFromAbs`: the node's and
    // its parent's absolute parts, and the relative parts that came out. A node whose three still
    // match bit for bit would get the same result again, so it is skipped.
    struct RelativeFromAbsolute {
        VECTOR3 own_position;
        QUAT own_rotation;
        VECTOR3 parent_position;
        QUAT parent_rotation;
        VECTOR3 position;
        QUAT rotation;
    };

    // A parent's rotation as rows and the translation of its inverse: what every child's conversion
    // builds from the parent, made once a conversion for all of them.
    struct ParentFrame {
        float rows[3][3];
        float inverse[3];
    };

    void AllocatePose();
    // `AllocatePose`, true: `SyncPose`'s road when the count changed.
    bool Reallocate();
    // Makes every frame out of date.
    void StartConversion();
    // The frame of a parent for the conversion under way, made on its first use in it (with the
    // inverse's translation when asked; a conversion asks alike for every parent).
    const ParentFrame& FrameOf(int32_t parent, bool withInverse);
    // `ComputeAbsAP` for a node inside the pose, the pose known to be in step with the container.
    void ComputeAbsInPose(int32_t index, const int32_t* parents);
    // One node's absolute parts from its parent's (its relative ones for a root or a parent out of
    // date); the node inside the pose.
    void ComputeNodeFromParent(int32_t node, int32_t parent);
    // Its rotation alone, the parent current.
    void ComputeRotationFromParent(int32_t node, int32_t parent);
    // `RotateBone`'s new relative rotation, the node inside the pose, without marking anything.
    void TurnRelative(int32_t index, int32_t parent, const QUAT& turn);
    // One node's relative parts from its parent's and its own absolute ones (its absolute ones for
    // a root), inside a conversion; `remembered`: through the node's record of its last conversion
    // (kept or made anew), else without it, for nodes that move every frame.
    void ComputeRelativeOf(int32_t node, int32_t parent, bool remembered);
    // `InvalidateNode` for a node inside the pose, the pose known to be in step with the container.
    void InvalidateInPose(int32_t index);
    std::vector<int32_t> m_walk;
    // One entry per node; `m_relative_parent` is the parent the entry was made under, -1 for none
    // (no entry).
    std::unique_ptr<RelativeFromAbsolute[]> m_relative_made;
    std::unique_ptr<int32_t[]> m_relative_parent;
    // One frame per node, current while its stamp is the conversion's.
    std::unique_ptr<ParentFrame[]> m_frames;
    std::unique_ptr<uint32_t[]> m_frame_stamps;
    uint32_t m_conversion = 0;
};
