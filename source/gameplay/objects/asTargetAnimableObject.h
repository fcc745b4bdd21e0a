// asTargetAnimableObject.h: the pose owner of a shooting-target part (component "Target"): a
// keyframed pose owner whose root pose is its owner part's world placement, taken at every
// update, so that a handler's movement carries the part's mesh.
//
// It also flies the pieces of breakable marks. A piece is a node of the mesh; breaking it gives it
// a debris record (a box around it and what it carries, a place, a turn, a velocity and a spin,
// and five seconds to live). Each update a flying piece moves under half gravity and turns, and the
// nodes it carries follow it; when its time is up it and its load are hidden. The piece table
// exists from the first break to `ResetBreak`.
//
// What a piece carries (`VisitPieceTree`): every descendant, except one that flies by itself (has
// its own record) and, while sub-parts are not carried (a sniper break), an attached "part" of its
// own. Every walk over the mesh's tree stops after as many nodes as the mesh has, so damaged parent
// links cannot make it loop.
//
// Main thread, inside the owner's animation step.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "anim/asKeyframedAnimableObject.h"

class TargetPart;
class TargetPartMark;

class asTargetAnimableObject : public asKeyframedAnimableObject {
public:
    static constexpr float kPieceLifetime = 5.0f;
    // Flying pieces fall under half gravity.
    static constexpr float kPieceGravity = 4.905f;
    // Box corners before the first vertex.
    static constexpr float kEmptyBoxMin = 1000000.0f;
    static constexpr float kEmptyBoxMax = -1000000.0f;

    struct Box {
        VECTOR3 min{kEmptyBoxMin, kEmptyBoxMin, kEmptyBoxMin};
        VECTOR3 max{kEmptyBoxMax, kEmptyBoxMax, kEmptyBoxMax};
        VECTOR3 Centre() const { return (min + max) * 0.5f; }
    };

    struct Debris {
        VECTOR3 angles{0.0f, 0.0f, 0.0f};
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        QUAT rotation{0.0f, 0.0f, 0.0f, 0.0f};
        VECTOR3 velocity{0.0f, 0.0f, 0.0f};
        VECTOR3 angular_velocity{0.0f, 0.0f, 0.0f};
        Box box;
        float lifetime = 0.0f;
    };

    struct Piece {
        std::unique_ptr<Debris> debris;  // none while the piece is attached
        bool detached = false;           // flies, on its own or carried by another piece
        bool hidden = false;             // its render block is hidden
    };

    explicit asTargetAnimableObject(TargetPart* owner) : m_owner_part(owner) {}

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    TargetPart* GetOwnerPart() const { return m_owner_part; }

    bool HasPieceTable() const { return !m_pieces.empty(); }
    bool IsPieceDetached(int32_t index) const;
    bool IsPieceHidden(int32_t index) const;
    // The piece's record; null while it has none.
    const Debris* GetDebris(int32_t index) const;
    bool GetCarrySubParts() const { return m_carry_sub_parts; }
    void SetCarrySubParts(bool on) { m_carry_sub_parts = on; }

    // callback(index), then the same for every node the piece carries, parents before children.
    void VisitPieceTree(int32_t index, const std::function<void(int32_t)>& callback);
    // Starts the flight of a piece: it and its load detach; the record's box is `box` or the box
    // around their vertices.
    void BreakPiece(int32_t index, const Box* box);
    void BreakByPointHit(int32_t index, const VECTOR3& hit, const VECTOR3& direction, float impulse, float speed,
                         float spin);
    void BreakByExplosion(int32_t index, const VECTOR3& centre, float radius, float strength, float speed, float spin);
    // Every piece back in place and shown; the table goes.
    void ResetBreak();

    // The box around the piece's vertices and those of its load, in the mesh's model space.
    Box PieceBox(int32_t index);
    // The node's bind pose in the mesh's model space (its chain of parents applied).
    MATRIX4 BindPose(int32_t index) const;

private:
    bool InTable(int32_t index) const { return index >= 0 && size_t(index) < m_pieces.size(); }
    void EnsurePieceTable();
    MATRIX4 RootMatrix() const;
    TargetPartMark* OwnerMark() const;
    // The name of the owner mark's target (or of the owner part), for the trace.
    const char* OwnerName() const;
    // Shows or hides the render block of a mesh node (other nodes draw nothing).
    void ShowNode(int32_t index, bool shown);
    void FlyPieces(float dt);

    TargetPart* m_owner_part;
    std::vector<Piece> m_pieces;
    bool m_carry_sub_parts = true;
};
