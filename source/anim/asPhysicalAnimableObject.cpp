/*
 * Couples an animated skeleton to the rigid bodies of its owner, in either direction. On each
 * update the per-body dynamic flags choose the path: all keyframed pushes the animated pose into
 * the bodies, all dynamic reads the pose back from them, and a mixture does both, node by node.
 * Bodies of creatures are placed with an extra turn towards their child body; that turn is
 * remembered per body and undone when the pose is read back. Impulses spread over the body tree,
 * halved at each link. After the pose, optional ray checks along the body links find bodies inside
 * geometry and mark them and their descendants as blocked.
 */
#include "anim/asPhysicalAnimableObject.h"

#include <strings.h>

#include <algorithm>

#include "anim/MeshContainer.h"
#include "anim/MeshPhysics.h"
#include "anim/asBaseAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/CollidableObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyFilter.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"

namespace {

// The class number of collidable objects in DynamicCast.
constexpr uint32_t kCollidableClass = 101;
const QUAT kIdentityRotation(0.0f, 0.0f, 0.0f, 1.0f);

bool InRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

// For a unit quaternion this is the inverse, which is how both callers use it.
QUAT Conjugate(const QUAT& q) { return QUAT(-q.x, -q.y, -q.z, q.w); }

// The turn, in the frame of a node at `rotation`, that points the node's x axis along `toward`
// (world space): applied before the node's rotation. A direction straight against x (or none)
// gives no axis to turn about: the turn made about it has no length, or only its w, and
// normalising makes it none.
QUAT TurnTowardChild(QUAT rotation, const VECTOR3& toward)
{
    rotation.Normalize();
    QUAT turn;
    mtMakeVector2VectorQuat(VECTOR3(1.0f, 0.0f, 0.0f), Conjugate(rotation) * toward, turn);
    // The rotation is normalised first because the conjugate undoes it only at unit length. For an
    // unrotated node with its child at +y, the result is a quarter turn about z, taking x onto y.
    turn.Normalize();
    return turn;
}

}  // namespace

void asPhysicalAnimableObject::SetSourceAnimableObject(asAbstractAnimableObject* source)
{
    asCombinedAnimableObject::SetSourceAnimableObject(source);
    // Emptied before the container is looked up, so that without one no arrays sized for the
    // former skeleton remain.
    m_node_positions.clear();
    m_node_rotations.clear();
    m_dynamic.clear();
    m_body_turns.clear();
    if (MeshContainer* container = GetMeshContainer()) Prepare(container);
}

void asPhysicalAnimableObject::SetMeshContainer(MeshContainer* container)
{
    asCombinedAnimableObject::SetMeshContainer(container);
    m_node_positions.clear();
    m_node_rotations.clear();
    m_dynamic.clear();
    m_body_turns.clear();
    if (container) Prepare(container);
}

// Sizes the per-node and per-body state for the container and resets it: every body starts
// keyframed and with no turn to undo. Earlier dynamic flags are lost, so they have to be set again
// after a change of source or container.
void asPhysicalAnimableObject::Prepare(MeshContainer* container)
{
    GeometricObject* owner = GetOwner();
    if (!s_binding_suppressed && owner && owner->DynamicCast(kCollidableClass)) {
        m_physics = static_cast<CollidableObject*>(owner)->GetPhySystem();
        tvk::SetPhySystemFromMeshContainer(*m_physics, container);
    }
    // A negative count would become a huge size_t, so it is taken as zero.
    const size_t nodes = size_t(container->GetObjectCount() > 0 ? container->GetObjectCount() : 0);
    const size_t bodies = size_t(container->GetNumRigidBodies() > 0 ? container->GetNumRigidBodies() : 0);
    m_node_positions.assign(nodes, VECTOR3(0.0f, 0.0f, 0.0f));
    m_node_rotations.assign(nodes, kIdentityRotation);
    m_dynamic.assign(bodies, 0);
    m_body_turns.assign(bodies, kIdentityRotation);
}

asAbstractAnimableObject* asPhysicalAnimableObject::GetComponent(const char* name)
{
    if (name && strcasecmp(name, "Physical") == 0) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

bool asPhysicalAnimableObject::IsAllDynamic() const
{
    // With no bodies at all this answers false while IsAllKeyframed answers true, so a skeleton
    // without bodies takes the keyframed path in UpdatePose.
    if (m_dynamic.empty()) return false;
    for (uint8_t flag : m_dynamic)
        if (flag != 1) return false;
    return true;
}

bool asPhysicalAnimableObject::IsAllKeyframed() const
{
    for (uint8_t flag : m_dynamic)
        if (flag == 1) return false;
    return true;
}

// Changes only the flags; no body is touched until UpdatePose picks its path from them.
void asPhysicalAnimableObject::SetAllDynamic(bool dynamic)
{
    for (uint8_t& flag : m_dynamic) flag = dynamic ? 1 : 0;
}

bool asPhysicalAnimableObject::IsBodyDynamic(int32_t body) const
{
    return InRange(body, int32_t(m_dynamic.size())) && m_dynamic[size_t(body)] == 1;
}

bool asPhysicalAnimableObject::OwnerIsCreature()
{
    GeometricObject* owner = GetOwner();
    return owner && (owner->GetType() == OT_ACTOR || owner->GetType() == OT_ANIMAL);
}

// The number of bodies that may be indexed in the flags, the container and the physics system
// alike, which is the smallest of the three counts: 12, 10 and 11 give 10. Zero means that there
// is no physics system or that a map between nodes and bodies is missing.
int32_t asPhysicalAnimableObject::UsableBodies(MeshContainer* container) const
{
    if (!m_physics || !container->GetRbToObjMap() || !container->GetObjToRbMap()) return 0;
    int32_t bodies = int32_t(m_dynamic.size());
    if (container->GetNumRigidBodies() < bodies) bodies = container->GetNumRigidBodies();
    if (m_physics->GetBulletSystem().GetBodyCount() < bodies) bodies = m_physics->GetBulletSystem().GetBodyCount();
    return bodies;
}

float asPhysicalAnimableObject::BodyStepTime(float dt) const { return m_reseat_bodies ? 0.0f : dt; }

void asPhysicalAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                      QUAT** relRotations, uint8_t** computed, bool* valid)
{
    // The pose comes first because the checks cast their rays between node positions that posing
    // from the bodies refreshes.
    UpdatePose(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    const int32_t bodies = container ? UsableBodies(container) : 0;
    if (bodies == 0) return;
    if (m_switch_check_requested) {
        // This sets m_ray_check_pending, so PeriodicCheck below already runs in the same update,
        // on the rays built here.
        SwitchCheck(container, bodies);
        m_switch_check_requested = false;
    }
    if (m_ray_check_pending) PeriodicCheck(container, bodies);
}

// Chooses between passing the animation on, driving the bodies with it, and reading the pose from
// them. The node count is cut to what both the own arrays and the container hold, so an index
// below it fits either.
void asPhysicalAnimableObject::UpdatePose(float dt, VECTOR3** absPositions, QUAT** absRotations,
                                          VECTOR3** relPositions, QUAT** relRotations, uint8_t** computed, bool* valid)
{
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    if (!container) return;
    const int32_t nodes = int32_t(m_node_positions.size()) < container->GetObjectCount()
                              ? int32_t(m_node_positions.size())
                              : container->GetObjectCount();
    const int32_t bodies = UsableBodies(container);
    // Without a physics system (or with maps that no longer fit) the layer only passes the
    // animated pose on.
    if (bodies == 0 && !m_dynamic.empty()) {
        asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
        return;
    }
    const int32_t* objToRb = container->GetObjToRbMap();

    if (IsAllDynamic()) {
        // On the first update after a reseat request the animation still supplies the pose and the
        // bodies are moved onto it. From the next update on the bodies supply the pose, so they
        // start out from where the animation was.
        if (m_reseat_bodies) {
            asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed,
                                             valid);
            VECTOR3* positions = absPositions ? *absPositions : nullptr;
            QUAT* rotations = absRotations ? *absRotations : nullptr;
            // The caller may pass no array slots or have them left empty; the base's own absolute
            // arrays serve then.
            if (!positions || !rotations) base->GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
            const bool creature = OwnerIsCreature();
            const float step = creature ? 0.0f : dt;
            for (int32_t j = 0; positions && rotations && j < nodes; ++j) {
                const int32_t b = objToRb[j];
                if (!InRange(b, bodies)) continue;
                m_physics->SetTransform(b, positions[j], BodyRotation(container, j, b, positions, rotations, creature),
                                        step, true);
            }
            m_reseat_bodies = false;
            return;
        }
        // The layers below are not updated here, so the array pointers they would have handed out
        // are fetched from the base instead.
        base->GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
        // Only the absolute arrays are written on this path, so the relative ones are out of date;
        // a false flag tells a later layer to derive them again.
        if (valid) *valid = false;
        uint8_t* visited = nullptr;
        base->GetArrays(nullptr, nullptr, nullptr, nullptr, &visited);
        VECTOR3* positions = nullptr;
        QUAT* rotations = nullptr;
        base->GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
        if (!visited || !positions || !rotations) return;
        // Works in the member arrays first and copies afterwards, so the base receives a finished
        // pose.
        PoseFromBodies(container, visited);
        for (int32_t j = 0; j < nodes; ++j) {
            positions[j] = m_node_positions[size_t(j)];
            rotations[j] = m_node_rotations[size_t(j)];
        }
        return;
    }

    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    VECTOR3* positions = nullptr;
    QUAT* rotations = nullptr;
    base->GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
    if (!positions || !rotations) return;

    if (IsAllKeyframed()) {
        const bool creature = OwnerIsCreature();
        // A container without rigid-body maps has no body to push the pose into.
        for (int32_t j = 0; objToRb && j < nodes; ++j) {
            const int32_t b = objToRb[j];
            if (!InRange(b, bodies)) continue;
            m_physics->SetTransform(b, positions[j], BodyRotation(container, j, b, positions, rotations, creature),
                                    BodyStepTime(dt), false);
        }
        // The bodies were given their pose in the loop above, so they enter the world already in
        // place. The reseat flag survives this update: with both flags set, updates one and two
        // place the bodies with a step of 0, and from the third on dt is used.
        if (m_add_to_world_pending && m_physics) {
            m_physics->AddToWorld();
            m_physics->SetMotionType(-1, PHY_MOTION_KEYFRAMED);
            m_add_to_world_pending = false;
        } else {
            m_reseat_bodies = false;
        }
        return;
    }

    // Mixed: each node follows the nearest body at or above it.
    if (valid) *valid = false;
    uint8_t* visited = nullptr;
    base->GetArrays(nullptr, nullptr, nullptr, nullptr, &visited);
    if (!visited) return;
    // Fills only the member arrays; the base still holds the animated pose, which the first loop
    // below needs.
    PoseFromBodies(container, visited);
    const int32_t* nearest = container->GetNearestRBMap();
    const bool creature = OwnerIsCreature();
    // The keyframed bodies first, while every node still has its animated pose (a body's turn
    // looks at its child's).
    for (int32_t j = 0; nearest && j < nodes; ++j) {
        const int32_t d = nearest[j];
        const int32_t b = objToRb[j];
        // Skips nodes that follow a dynamic body and nodes without a body of their own: the former
        // are read back, the latter have nothing to push.
        if (!InRange(d, bodies) || m_dynamic[size_t(d)] == 1 || !InRange(b, bodies)) continue;
        m_physics->SetTransform(b, positions[j], BodyRotation(container, j, b, positions, rotations, creature), dt,
                                false);
    }
    for (int32_t j = 0; nearest && j < nodes; ++j) {
        const int32_t d = nearest[j];
        // Nodes under a keyframed body, or under none, keep the animated pose.
        if (!InRange(d, bodies) || m_dynamic[size_t(d)] != 1) continue;
        positions[j] = m_node_positions[size_t(j)];
        rotations[j] = m_node_rotations[size_t(j)];
    }
}

// Gives the rotation to place a body with, and stores the turn it contains in m_body_turns for
// NodePose to take out again. Only a creature's body with a child body gets a turn; for others the
// identity is stored, which also clears an earlier turn.
QUAT asPhysicalAnimableObject::BodyRotation(MeshContainer* container, int32_t node, int32_t body,
                                            const VECTOR3* positions, const QUAT* rotations, bool creature)
{
    QUAT turn = kIdentityRotation;
    const int32_t child = creature ? container->GetRbChildIdx(body) : -1;
    const int32_t* bodyToNode = container->GetRbToObjMap();
    const int32_t childNode = bodyToNode && InRange(child, container->GetNumRigidBodies()) ? bodyToNode[child] : -1;
    if (InRange(childNode, int32_t(m_node_positions.size())) && childNode < container->GetObjectCount())
        turn = TurnTowardChild(rotations[node], positions[childNode] - positions[node]);
    if (InRange(body, int32_t(m_body_turns.size()))) m_body_turns[size_t(body)] = turn;
    QUAT rotation;
    // The first operand acts first: the turn happens in the node's own frame, then the node's
    // rotation carries it into the world.
    mtQuatMultiply(rotation, turn, rotations[node]);
    return rotation;
}

// Places every node it can reach from the bodies into m_node_positions and m_node_rotations.
// `visited` marks the placed nodes, so an ancestor shared by several leaves is computed once.
void asPhysicalAnimableObject::PoseFromBodies(MeshContainer* container, uint8_t* visited)
{
    const int32_t nodes = int32_t(m_node_positions.size()) < container->GetObjectCount()
                              ? int32_t(m_node_positions.size())
                              : container->GetObjectCount();
    for (int32_t i = 0; i < nodes; ++i) visited[i] = 0;
    for (const int32_t leaf : container->GetLowestChildList()) NodePose(container, leaf, visited);
    // Nodes above the topmost body have neither a body nor a placed parent. They take the pose of
    // the lowest-numbered placed node: if 0 and 1 are open and 2 is placed, both get the pose of
    // 2. If no node was placed, the arrays keep their former values.
    int32_t first = -1;
    for (int32_t i = 0; i < nodes && first < 0; ++i)
        if (visited[i]) first = i;
    for (int32_t i = 0; i < nodes && first >= 0; ++i) {
        if (visited[i]) continue;
        m_node_positions[size_t(i)] = m_node_positions[size_t(first)];
        m_node_rotations[size_t(i)] = m_node_rotations[size_t(first)];
        visited[i] = 1;
    }
}

void asPhysicalAnimableObject::NodePose(MeshContainer* container, int32_t node, uint8_t* visited)
{
    const int32_t nodes = int32_t(m_node_positions.size()) < container->GetObjectCount()
                              ? int32_t(m_node_positions.size())
                              : container->GetObjectCount();
    const int32_t* parents = container->GetParentMap();
    const int32_t bodies = UsableBodies(container);
    const int32_t* objToRb = container->GetObjToRbMap();
    // The ancestors still to place, walked from the top down without recursion; a parent chain
    // that loops is cut after one walk over the nodes.
    std::vector<int32_t>& chain = m_pose_walk;
    chain.clear();
    // Stops at the first ancestor already placed. With leaf 5 under 3 under root 1 the list
    // becomes 5, 3, 1 and is taken from the back, so each parent is placed before its child.
    for (int32_t n = node; InRange(n, nodes) && !visited[n] && int32_t(chain.size()) < nodes; n = parents[n])
        chain.push_back(n);
    while (!chain.empty()) {
        const int32_t i = chain.back();
        chain.pop_back();
        const int32_t b = objToRb[i];
        const int32_t parent = parents[i];
        if (InRange(b, bodies)) {
            QUAT placed;
            m_physics->GetTransform(b, m_node_positions[size_t(i)], placed);
            // Undo the turn the body was placed with, so that the node has its own axes again.
            const QUAT turn = InRange(b, int32_t(m_body_turns.size())) ? m_body_turns[size_t(b)] : kIdentityRotation;
            // The body was placed with the turn followed by the node's rotation; putting the
            // inverse turn in front cancels the first part and leaves the node's rotation.
            mtQuatMultiply(m_node_rotations[size_t(i)], Conjugate(turn), placed);
            // A node that fits neither case stays unmarked, and so do bodiless nodes below it
            // until a body is met; PoseFromBodies fills them in.
            visited[i] = 1;
        } else if (InRange(parent, nodes) && visited[parent]) {
            VECTOR3 offset;
            QUAT rest;
            container->GetRelPositionAndRotation(i, offset, rest);
            const QUAT& above = m_node_rotations[size_t(parent)];
            // The rest offset is in the parent's frame, so the parent's rotation turns it before
            // it is added; the rest rotation likewise acts before the parent's.
            m_node_positions[size_t(i)] = m_node_positions[size_t(parent)] + above * offset;
            mtQuatMultiply(m_node_rotations[size_t(i)], rest, above);
            visited[i] = 1;
        }
    }
}

// ---- Impulses over the body tree

void asPhysicalAnimableObject::ApplyPointImpulse(const VECTOR3& impulse, const VECTOR3& point, int32_t body)
{
    MeshContainer* container = GetMeshContainer();
    const int32_t bodies = container ? UsableBodies(container) : 0;
    if (!InRange(body, bodies) || !container->GetRbParentMap()) return;
    const int32_t* parents = container->GetRbParentMap();
    const VECTOR3 half = impulse * 0.5f;
    for (int32_t c = 0; c < bodies; ++c)
        if (parents[c] == body && c != body) PushDown(half, c, bodies, 1);
    PushUp(half, parents[body], body, bodies, 1);
    m_physics->ApplyPointImpulse(body, impulse, point);
}

// `depth` counts the links walked: a body map that loops ends after one walk over the bodies.
void asPhysicalAnimableObject::PushDown(const VECTOR3& impulse, int32_t body, int32_t bodies, int32_t depth)
{
    // The limit must stay: the recursion follows the map's parent links and has no other guard
    // against a loop of several bodies.
    if (depth > bodies) return;
    const int32_t* parents = GetMeshContainer()->GetRbParentMap();
    const VECTOR3 half = impulse * 0.5f;
    for (int32_t c = 0; c < bodies; ++c)
        if (parents[c] == body && c != body) PushDown(half, c, bodies, depth + 1);
    ApplyAtCentre(impulse, body);
}

// Climbs towards the root and hands a share to the side branches at each body. `from` is the
// branch the impulse came up through; it was served already and would otherwise be pushed twice.
void asPhysicalAnimableObject::PushUp(const VECTOR3& impulse, int32_t body, int32_t from, int32_t bodies,
                                      int32_t depth)
{
    if (!InRange(body, bodies) || depth > bodies) return;
    const int32_t* parents = GetMeshContainer()->GetRbParentMap();
    const VECTOR3 half = impulse * 0.5f;
    for (int32_t c = 0; c < bodies; ++c)
        if (parents[c] == body && c != from && c != body) PushDown(half, c, bodies, depth + 1);
    if (parents[body] != body) PushUp(half, parents[body], body, bodies, depth + 1);
    ApplyAtCentre(impulse, body);
}

void asPhysicalAnimableObject::ApplyAtCentre(const VECTOR3& impulse, int32_t body)
{
    m_physics->ApplyPointImpulse(body, impulse, m_physics->GetCenterOfMass(body));
}

// ---- Bodies inside geometry

bool asPhysicalAnimableObject::IsBodyBlocked(int32_t body) const
{
    return InRange(body, int32_t(m_blocked.size())) && m_blocked[size_t(body)] == 1;
}

// Builds the rays anew for the current body tree, casts them once and pushes each hit body along
// the surface normal. Leaves the check pending, so that PeriodicCheck goes on with the same rays.
void asPhysicalAnimableObject::SwitchCheck(MeshContainer* container, int32_t bodies)
{
    m_ray_check_pending = true;
    m_blocked.assign(size_t(bodies), 0);
    m_rays.clear();
    m_ray_results.clear();
    m_ray_bodies.clear();
    const int32_t* parents = container->GetRbParentMap();
    GeometricObject* owner = GetOwner();
    // The owner is passed to the filter as the excluded object, since the rays run through its own
    // bodies.
    const CollidableObject* excluded =
        owner && owner->DynamicCast(kCollidableClass) ? static_cast<CollidableObject*>(owner) : nullptr;
    // A ray per link from a body to each child, one along a body without children.
    for (int32_t j = 0; j < bodies; ++j) {
        int32_t children = 0;
        for (int32_t k = 0; parents && k < bodies; ++k) children += parents[k] == j && k != j;
        // Body 0 with children 1 and 2 gives four rays: two for body 0 and one each for 1 and 2.
        // CastRays hands out the rays in this same order, and m_ray_bodies relies on that to name
        // the body of each ray.
        for (int32_t r = 0; r < (children > 0 ? children : 1); ++r) {
            auto ray = std::make_unique<PhyRaycastInput>();
            ray->SetFilter(PHY_FILTER_RAGDOLL_NO_CLIP, true, excluded);
            m_rays.push_back(std::move(ray));
            m_ray_results.push_back(std::make_unique<PhyRaycastOutput>());
            m_ray_bodies.push_back(j);
        }
    }
    CastRays(container, bodies);
    std::fill(m_blocked.begin(), m_blocked.end(), uint8_t(0));
    for (size_t r = 0; r < m_rays.size(); ++r) {
        if (!m_ray_results[r]->hit) continue;
        m_blocked[size_t(m_ray_bodies[r])] = 1;
        // Applied per ray, so a body with two hit links gets two impulses.
        m_physics->ApplyLinearImpulse(m_ray_bodies[r], m_ray_results[r]->normal);
    }
    // Comes after the impulses and spreads only the marks: descendants count as blocked but are
    // not pushed unless their own ray hit.
    PropagateBlocked(container, bodies);
}

// Repeats the casts on each update until one finds no hit, then ends the check. The marks are
// rebuilt from scratch each time, so a body that has come free loses its mark.
void asPhysicalAnimableObject::PeriodicCheck(MeshContainer* container, int32_t bodies)
{
    if (m_blocked.size() != size_t(bodies)) m_blocked.assign(size_t(bodies), 0);
    const int32_t hits = CastRays(container, bodies);
    std::fill(m_blocked.begin(), m_blocked.end(), uint8_t(0));
    for (size_t r = 0; r < m_rays.size(); ++r)
        if (m_ray_results[r]->hit) m_blocked[size_t(m_ray_bodies[r])] = 1;
    if (hits == 0) m_ray_check_pending = false;
    // Must precede the loop below, which asks whether a parent is blocked by its own hit or by one
    // further up.
    PropagateBlocked(container, bodies);
    const int32_t* parents = container->GetRbParentMap();
    for (size_t r = 0; r < m_rays.size(); ++r) {
        if (!m_ray_results[r]->hit) continue;
        const int32_t body = m_ray_bodies[r];
        // Only the topmost hit body of a branch is woken: in the chain 0, 1, 2 with hits on 1 and
        // 2, body 1 is woken and 2 is not. A body without a parent counts as topmost.
        const int32_t parent = parents ? parents[body] : -1;
        // A zero impulse only wakes the body.
        if (!IsBodyBlocked(parent)) m_physics->ApplyPointImpulse(body, VECTOR3(0.0f, 0.0f, 0.0f), m_rays[r]->end);
    }
}

// Aims the existing rays at the current node poses, casts them in one batch and returns the number
// of hits. It creates no rays, and the checks on `r` keep it within the list if the tree now asks
// for more.
int32_t asPhysicalAnimableObject::CastRays(MeshContainer* container, int32_t bodies)
{
    const int32_t* parents = container->GetRbParentMap();
    const int32_t* bodyToNode = container->GetRbToObjMap();
    const int32_t nodes = int32_t(m_node_positions.size());
    auto nodeOf = [&](int32_t body) { return InRange(body, bodies) && bodyToNode ? bodyToNode[body] : -1; };
    size_t r = 0;
    for (int32_t j = 0; j < bodies && r < m_rays.size(); ++j) {
        const int32_t node = nodeOf(j);
        const VECTOR3 from = InRange(node, nodes) ? m_node_positions[size_t(node)] : VECTOR3(0.0f, 0.0f, 0.0f);
        bool child = false;
        for (int32_t k = 0; parents && k < bodies && r < m_rays.size(); ++k) {
            if (parents[k] != j || k == j) continue;
            const int32_t to = nodeOf(k);
            // A child without a usable node gives a ray of no length, but still uses up its slot,
            // so the later rays stay matched to their bodies.
            m_rays[r++]->SetRay(from, InRange(to, nodes) ? m_node_positions[size_t(to)] : from);
            child = true;
        }
        if (!child && r < m_rays.size()) {
            const QUAT rotation = InRange(node, nodes) ? m_node_rotations[size_t(node)] : kIdentityRotation;
            // A body without children has no link to follow, so a ray of length 0.1 along its
            // node's x axis stands for it.
            m_rays[r++]->SetRay(from, from + rotation * VECTOR3(0.1f, 0.0f, 0.0f));
        }
    }
    std::vector<PhyRaycastInput*> inputs;
    std::vector<PhyRaycastOutput*> outputs;
    // Results are reset before the cast: without a world nothing is cast, and old hits would
    // otherwise be counted again and keep the check pending.
    for (size_t i = 0; i < m_rays.size(); ++i) {
        *m_ray_results[i] = PhyRaycastOutput();
        inputs.push_back(m_rays[i].get());
        outputs.push_back(m_ray_results[i].get());
    }
    if (PhyWorld* world = PhyWorld::GetExisting(); world && !inputs.empty())
        world->WorldRayCastBatch(inputs.data(), outputs.data(), int(inputs.size()));
    int32_t hits = 0;
    for (const auto& result : m_ray_results) hits += result->hit;
    return hits;
}

// Marks every body that has a blocked ancestor. In the chain 0, 1, 2 with only 1 blocked, 2
// becomes blocked too while 0 stays free, since marks never travel upwards.
void asPhysicalAnimableObject::PropagateBlocked(MeshContainer* container, int32_t bodies)
{
    const int32_t* parents = container->GetRbParentMap();
    if (!parents) return;
    // The marks go into a copy, so the walk tests only the bodies that were blocked on entry and
    // the result does not depend on body order.
    std::vector<uint8_t> below(m_blocked);
    for (int32_t b = 0; b < bodies; ++b) {
        // Up the tree, bounded so that a looping map ends.
        for (int32_t up = parents[b], step = 0; InRange(up, bodies) && step < bodies && !below[size_t(b)];
             up = parents[up], ++step)
            if (m_blocked[size_t(up)]) below[size_t(b)] = 1;
    }
    m_blocked = below;
}
