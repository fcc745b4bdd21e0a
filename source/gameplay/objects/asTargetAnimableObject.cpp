/*
 * Gives a target part's mesh its pose on each update and overwrites the poses of pieces that have
 * been broken off it. The keyframed base poses all nodes first from the owner part's placement,
 * and the flight step then replaces the world poses of flying pieces and their loads. The break
 * calls and the flight step meet in one table with an entry per mesh node, so a piece index is
 * also a node index. An empty table means nothing is broken, and the update then ends with the
 * base's result. A piece goes from attached to flying to hidden, and comes back when the table is
 * reset.
 */
#include "gameplay/objects/asTargetAnimableObject.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "anim/GeometrySet.h"
#include "base/Log.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "foundation/RndGen.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "gameplay/objects/TargetPartMark.h"
#include "materials/RenderableObject.h"
#include "materials/RenderableObjectContainer.h"

void asTargetAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                    QUAT** relRotations, uint8_t** computed, bool* valid)
{
    // The root has to be set before the base runs, because the base builds the world poses from
    // it; set afterwards, the mesh would trail its part by one update.
    if (m_owner_part) SetRootMatrix(m_owner_part->GetWorldMatrix());
    asKeyframedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    if (m_pieces.empty()) return;
    FlyPieces(dt);
    // Cleared on every update while the table exists, even once all broken pieces are hidden;
    // before the first break the base's answer stands. Callers may pass null.
    if (valid) *valid = false;
}

asAbstractAnimableObject* asTargetAnimableObject::GetComponent(const char* name)
{
    if (name && strcasecmp(name, "Target") == 0) return this;
    return asKeyframedAnimableObject::GetComponent(name);
}

// ---- The table

bool asTargetAnimableObject::IsPieceDetached(int32_t index) const { return InTable(index) && m_pieces[size_t(index)].detached; }

bool asTargetAnimableObject::IsPieceHidden(int32_t index) const { return InTable(index) && m_pieces[size_t(index)].hidden; }

const asTargetAnimableObject::Debris* asTargetAnimableObject::GetDebris(int32_t index) const
{
    return InTable(index) ? m_pieces[size_t(index)].debris.get() : nullptr;
}

// Sized once from the mesh's node count and then left alone until ResetBreak. Without a container,
// or with an empty mesh, the table stays empty and InTable refuses every index, which is why the
// break calls test InTable right after this.
void asTargetAnimableObject::EnsurePieceTable()
{
    if (m_pieces.empty() && m_container && m_container->GetObjectCount() > 0)
        m_pieces.resize(size_t(m_container->GetObjectCount()));
}

// The static_cast is valid only because IsMark is asked first. Null covers both a missing owner
// and an owner of another kind, so callers simply skip the emitter work.
TargetPartMark* asTargetAnimableObject::OwnerMark() const
{
    return m_owner_part && m_owner_part->IsMark() ? static_cast<TargetPartMark*>(m_owner_part) : nullptr;
}

MATRIX4 asTargetAnimableObject::RootMatrix() const
{
    MATRIX4 root = MATRIX4::IdentityMatrix;
    GetRootMatrix(root);
    return root;
}

// Depth-first walk with its own stack. The start node is visited without any test, even if it has
// a debris record; the tests below apply to children only. A skipped child takes its whole subtree
// out of the walk, since its own children are never pushed.
void asTargetAnimableObject::VisitPieceTree(int32_t index, const std::function<void(int32_t)>& callback)
{
    if (!m_container || index < 0 || index >= m_container->GetObjectCount()) return;
    const int32_t limit = m_container->GetObjectCount();
    std::vector<int32_t> stack{index};
    for (int32_t visited = 0; !stack.empty() && visited < limit; ++visited) {
        const int32_t node = stack.back();
        stack.pop_back();
        callback(node);
        // Entry 0 of the child map is the count and the children follow from entry 1. A map of 3,
        // 7, 8, 9 pushes 9, 8, 7, so node 7 is popped first.
        const int32_t* children = m_container->GetChildMap(node);
        // Pushed last to first, so the children are visited in their list's order.
        for (int32_t c = children ? children[0] : 0; c >= 1; --c) {
            const int32_t child = children[c];
            if (child < 0 || child >= limit) continue;
            if (GetDebris(child)) continue;
            const char* name = m_container->GetObjectName(child);
            // The name test is case-sensitive and matches anywhere in the name. A sub-part that is
            // already detached passes it, so a load taken along by an earlier break stays with its
            // piece after the carry switch is turned off.
            if (!m_carry_sub_parts && name && std::strstr(name, "part") && !IsPieceDetached(child)) continue;
            stack.push_back(child);
        }
    }
}

// An index outside the mesh, or a missing container, gives the identity. The step limit ends the
// climb if the parent links form a ring.
MATRIX4 asTargetAnimableObject::BindPose(int32_t index) const
{
    MATRIX4 pose = MATRIX4::IdentityMatrix;
    if (!m_container) return pose;
    const int32_t* parents = m_container->GetParentMap();
    const int32_t limit = m_container->GetObjectCount();
    // Row vectors: the node's own transform first, then each parent's up the chain.
    for (int32_t node = index, steps = 0; node >= 0 && node < limit && steps < limit; ++steps) {
        const OBJECT_HEADER* header = m_container->GetObjectHeader(node);
        if (!header) break;
        MATRIX4 own = MATRIX4::IdentityMatrix;
        mtMatrixFromAffineParts(own, header->position, header->rotation);
        // Unrotated example: a node at x = 1 under a parent at x = 10 ends at x = 11. With
        // rotations the order matters, and swapping the factors would turn the parent's offset by
        // the child's rotation.
        pose = pose * own;
        node = parents ? parents[node] : -1;
    }
    return pose;
}

// If no vertex is found the box keeps its inverted corners of 1000000 and -1000000, whose centre
// works out as 0, so such a piece flies from the model's origin.
asTargetAnimableObject::Box asTargetAnimableObject::PieceBox(int32_t index)
{
    Box box;
    VisitPieceTree(index, [&](int32_t node) {
        int32_t file = -1, local = -1;
        m_container->GetObjectIndices(node, file, local);
        MeshFile* mesh = m_container->GetMesh(file);
        if (!mesh || !mesh->GetGeometrySet() || local < 0 || local >= mesh->GetMeshCount()) return;
        VECTOR3* positions = nullptr;
        VECTOR3* normals = nullptr;
        int32_t count = 0;
        mesh->GetGeometrySet()->GetPositionNormalArray(local, &positions, &normals, &count);
        // Vertices are stored relative to their own node, so each node's bind pose brings them
        // into the shared model space before they are compared.
        const MATRIX4 bind = BindPose(node);
        for (int32_t v = 0; positions && v < count; ++v) {
            VECTOR3 p;
            mtTransform(bind, positions[v], p);
            box.min = VECTOR3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
            box.max = VECTOR3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
        }
        // The arrays belong to this code once the geometry set has filled them in, so they are
        // freed for each visited node.
        delete[] positions;
        delete[] normals;
    });
    return box;
}

// ---- Breaking

void asTargetAnimableObject::BreakPiece(int32_t index, const Box* box)
{
    EnsurePieceTable();
    if (!InTable(index)) return;
    // Only the flag is set on carried nodes; the debris record goes to the broken piece alone.
    // Breaking a piece again replaces its record, which restarts its place and its five seconds.
    VisitPieceTree(index, [&](int32_t node) { m_pieces[size_t(node)].detached = true; });
    auto debris = std::make_unique<Debris>();
    debris->box = box ? *box : PieceBox(index);
    const MATRIX4 root = RootMatrix();
    // The record starts at the box centre in world space with the root's rotation at this moment.
    // Later movement of the owner part therefore doesn't drag the flying piece along.
    mtTransform(root, debris->box.Centre(), debris->position);
    VECTOR3 unused;
    mtAffinePartsFromMatrix(root, unused, debris->rotation);
    debris->lifetime = kPieceLifetime;
    m_pieces[size_t(index)].debris = std::move(debris);
}

// The hit is taken into model space and measured from the box centre in half-widths, so the centre
// gives 0 and an edge gives 1 or -1. These offsets set the spin and weaken the push.
void asTargetAnimableObject::BreakByPointHit(int32_t index, const VECTOR3& hit, const VECTOR3& direction, float impulse,
                                             float speed, float spin)
{
    EnsurePieceTable();
    BreakPiece(index, nullptr);
    if (!InTable(index) || !m_pieces[size_t(index)].debris) return;
    Debris& d = *m_pieces[size_t(index)].debris;
    MATRIX4 inverse = MATRIX4::IdentityMatrix;
    mtInverse(RootMatrix(), inverse);
    VECTOR3 local;
    mtTransform(inverse, hit, local);
    const VECTOR3 c = d.box.Centre();
    const float hx = (d.box.max.x - d.box.min.x) * 0.5f;
    const float hy = (d.box.max.y - d.box.min.y) * 0.5f;
    // A piece flat along an axis has no off-centre hit along it.
    const float nx = hx != 0.0f && std::isfinite(hx) ? (local.x - c.x) / hx : 0.0f;
    const float ny = hy != 0.0f && std::isfinite(hy) ? (local.y - c.y) / hy : 0.0f;
    d.angular_velocity = VECTOR3(ny * impulse * spin, -nx * impulse * spin, 0.0f);
    // A centre hit keeps the full push (k = 1). On the middle of the right edge nx = 1 and ny = 0,
    // so k = 0.64 and the speed factor is impulse * 0.32 * speed.
    const float k = 1.0f - 0.36f * std::sqrt(nx * nx + ny * ny);
    const VECTOR3 towards = Normalize(direction) - VECTOR3(nx * 0.5f, ny * 0.5f, 0.0f);
    d.velocity = towards * (impulse * k * 0.5f * speed);
    if (TargetPartMark* mark = OwnerMark()) mark->BindEmitter(index);
}

void asTargetAnimableObject::BreakByExplosion(int32_t index, const VECTOR3& centre, float radius, float strength,
                                              float speed, float spin)
{
    EnsurePieceTable();
    if (!InTable(index)) return;
    // Measured before anything detaches, because a piece out of reach must stay untouched. The
    // same box is handed to BreakPiece so the vertices aren't walked twice.
    const Box box = PieceBox(index);
    const MATRIX4 root = RootMatrix();
    VECTOR3 world_centre;
    mtTransform(root, box.Centre(), world_centre);
    const float distance = mtLength(world_centre - centre);
    // Written as a negated test so that a NaN distance is refused too. Passing it also proves the
    // radius is above zero, which the division further down relies on.
    if (!(distance < radius)) return;
    BreakPiece(index, &box);
    Debris& d = *m_pieces[size_t(index)].debris;
    // Declared one after another so the draws happen in a fixed order; as constructor arguments
    // their order would be unspecified.
    const float u1 = g_global_rnd.UnitRand(), u2 = g_global_rnd.UnitRand(), u3 = g_global_rnd.UnitRand();
    // For draws from 0 to 1, x and z spread from -1 to 1 but y only from -0.25 to 0.75, so the
    // scatter leans upwards.
    const VECTOR3 r(2.0f * u1 - 1.0f, u2 - 0.25f, 2.0f * u3 - 1.0f);
    const VECTOR3 out = Normalize(Normalize(world_centre - centre) + r);
    MATRIX4 inverse = MATRIX4::IdentityMatrix;
    mtInverse(root, inverse);
    VECTOR3 local_centre;
    mtTransform(inverse, centre, local_centre);
    const VECTOR3 n = Normalize(box.Centre() - local_centre);
    const float ratio = distance / radius;
    // The effect falls with the square of the distance. With strength 100, radius 10 and distance
    // 5, the ratio is 0.5, h is 75 and the velocity factor is 2.25 * speed.
    const float h = (1.0f - ratio * ratio) * strength;
    d.angular_velocity = VECTOR3(n.y * h * 0.1f * spin, n.x * h * 0.1f * spin, 0.0f);
    d.velocity = out * (0.03f * h * speed);
    if (TargetPartMark* mark = OwnerMark()) mark->BindEmitter(index);
}

void asTargetAnimableObject::ShowNode(int32_t index, bool shown)
{
    if (!m_container || !m_renderables) return;
    int32_t file = -1, local = -1;
    m_container->GetObjectIndices(index, file, local);
    MeshFile* mesh = m_container->GetMesh(file);
    RenderableObject* renderable = m_renderables->GetRenderableObject(file);
    if (!mesh || !renderable || local < 0 || local >= mesh->GetMeshCount()) return;
    if (shown) renderable->UnhideRenderBlock(local);
    else renderable->HideRenderBlock(local);
}

// Blocks are shown again before the table is cleared, because the table is the only record of
// which were hidden. The next update then leaves the base's poses alone.
void asTargetAnimableObject::ResetBreak()
{
    for (size_t i = 0; i < m_pieces.size(); ++i)
        if (m_pieces[i].hidden) ShowNode(int32_t(i), true);
    m_pieces.clear();
    m_carry_sub_parts = true;
}

// ---- Flight

const char* asTargetAnimableObject::OwnerName() const
{
    if (const TargetPartMark* mark = OwnerMark()) return mark->GetTargetName();
    const char* name = m_owner_part ? m_owner_part->GetName() : nullptr;
    return name ? name : "";
}

void asTargetAnimableObject::FlyPieces(float dt)
{
    // The loop uses one index for the table and the pose arrays, so their sizes must agree;
    // otherwise no piece moves or ages in this update.
    if (!m_container || m_node_count != int32_t(m_pieces.size())) return;
    for (int32_t i = 0; i < int32_t(m_pieces.size()); ++i) {
        Piece& piece = m_pieces[size_t(i)];
        if (!piece.debris || piece.hidden) continue;
        Debris& d = *piece.debris;
        // Tested before the step, so the update that uses up the last time still moves the piece,
        // and the next one hides it. The record is kept, which keeps the piece out of its parent's
        // load.
        if (d.lifetime <= 0.0f) {
            if (TargetPartMark* mark = OwnerMark()) mark->StopEmitter(i);
            VisitPieceTree(i, [&](int32_t node) {
                ShowNode(node, false);
                m_pieces[size_t(node)].hidden = true;
            });
            LOG("target piece %d of '%s': gone, its trail stopped", i, OwnerName());
            continue;
        }
        d.angles = d.angles + d.angular_velocity * dt;
        // Moves with the velocity from before this step's fall. With dt = 0.1 and an upward speed
        // of 2, the piece rises 0.2 and then has 1.5095 left.
        d.position = d.position + d.velocity * dt;
        d.lifetime -= dt;
        d.velocity.y -= kPieceGravity * dt;
        LOG("target piece %d of '%s': flying at %.3f %.3f %.3f, %.2f s left", i, OwnerName(), d.position.x,
            d.position.y, d.position.z, d.lifetime);
        MATRIX4 to_centre = MATRIX4::IdentityMatrix;
        to_centre.SetTranslation(VECTOR3(0.0f, 0.0f, 0.0f) - d.box.Centre());
        MATRIX4 turn = MATRIX4::IdentityMatrix;
        turn.SetRotation(d.angles);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        mtMatrixFromAffineParts(place, d.position, d.rotation);
        // Read left to right: the node into model space, the box centre to the origin, the spin,
        // then the flight's place and rotation. Without the shift to the centre the piece would
        // swing around the model's origin.
        const MATRIX4 pose = BindPose(i) * to_centre * turn * place;
        mtAffinePartsFromMatrix(pose, m_abs_positions[i], m_abs_rotations[i]);
        // The load follows, each node from its parent's new pose (the walk lists parents first).
        VisitPieceTree(i, [&](int32_t node) {
            // The piece itself already has its flight pose; working it out from its parent again
            // would put it back on the mesh.
            if (node == i) return;
            const int32_t parent = m_container->GetParentMap()[node];
            if (parent < 0 || parent >= m_node_count) return;
            MATRIX4 relative = MATRIX4::IdentityMatrix, above = MATRIX4::IdentityMatrix;
            // The relative pose comes from the base's update, so a carried node keeps its
            // keyframed movement within the flying piece.
            mtMatrixFromAffineParts(relative, m_rel_positions[node], m_rel_rotations[node]);
            mtMatrixFromAffineParts(above, m_abs_positions[parent], m_abs_rotations[parent]);
            mtAffinePartsFromMatrix(relative * above, m_abs_positions[node], m_abs_rotations[node]);
        });
    }
}
