// asPhysicalAnimableObject.h: the chain member that couples a skeleton with the rigid bodies of
// its owner's physics system (`asPhysicalAnimableObject`, component "Physical").
//
// Each body is keyframed (it follows the animated pose) or dynamic (the simulation moves it, and
// the pose is read back from it). All keyframed: the source's pose is pushed into the bodies. All
// dynamic: the layers below are not updated and every node takes its pose from the bodies (nodes
// without a body follow their parent by their rest offset). Mixed: per node, the nearest body at
// or above it decides. "Reseat bodies" makes the next all-dynamic update first teleport the
// bodies to the animated pose.
//
// The bodies are those the owner's physics system builds from the mesh container when the layer
// is given its container (only when the owner is a collidable object and binding is not
// suppressed). A layer without a physics system makes no physics call at all: it forwards its
// source's pose. Body and node indices come from the container's maps and are checked against
// the present counts on every use, so a container that reloads with other counts is never indexed
// with the old ones.
//
// A creature's body with exactly one child body is placed turned so that its x axis points at
// that child (the creature ragdoll recipes lay their limb shapes along x); the pose read back from
// the bodies undoes that turn, so a pose written to the bodies and read straight back is the same.
//
// A hit impulse is spread over the body tree: the hit body takes it whole at the hit point, every
// other body half as much per link between them, at its centre.
//
// After a switch to ragdoll the owner may ask for a check of bodies lying inside geometry: one ray
// per body link (and one a short way along each leaf body) from the ragdoll pose, cast in one
// batch; a body whose ray hits is pushed out along the hit normal and marked blocked with the
// bodies below it. The check then repeats at every update until a check finds no hit.
//
// Main thread, inside the owner's animation step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "anim/asAbstractAnimableObject.h"
#include "physics/PhyRaycast.h"

class PhySystem;

class asPhysicalAnimableObject : public asCombinedAnimableObject {
public:
    asPhysicalAnimableObject() = default;
    ~asPhysicalAnimableObject() override = default;

    void SetMeshContainer(MeshContainer* container) override;
    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;
    // Stores the source and, when the chain then has a container, prepares for it.
    void SetSourceAnimableObject(asAbstractAnimableObject* source);

    // False without bodies; else whether every body is dynamic.
    bool IsAllDynamic() const;
    // True without bodies, or when no body is dynamic.
    bool IsAllKeyframed() const;
    void SetAllDynamic(bool dynamic);
    bool IsBodyDynamic(int32_t body) const;

    // Spreads the impulse over the body tree from `body`; nothing for a body outside the layer.
    void ApplyPointImpulse(const VECTOR3& impulse, const VECTOR3& point, int32_t body);

    // The next update runs the inside-geometry check (the actor controllers ask for it when an
    // actor dies into a ragdoll).
    void RequestSwitchCheck() { m_switch_check_requested = true; }
    bool IsRayCheckPending() const { return m_ray_check_pending; }
    int32_t GetRayCount() const { return int32_t(m_rays.size()); }
    bool IsBodyBlocked(int32_t body) const;

    void SetReseatBodies(bool on) { m_reseat_bodies = on; }
    bool GetReseatBodies() const { return m_reseat_bodies; }
    void SetAddToWorldPending(bool on) { m_add_to_world_pending = on; }
    PhySystem* GetPhySystem() const { return m_physics; }
    int32_t GetBodyCount() const { return int32_t(m_dynamic.size()); }

    // While set (the actors set it while they show or respawn an actor), preparing for a container
    // leaves the physics system as it was.
    static void SetBindingSuppressed(bool on) { s_binding_suppressed = on; }
    static bool IsBindingSuppressed() { return s_binding_suppressed; }

private:
    // The update's pose work, by mode.
    void UpdatePose(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                    uint8_t** computed, bool* valid);
    void SwitchCheck(MeshContainer* container, int32_t bodies);
    void PeriodicCheck(MeshContainer* container, int32_t bodies);
    // Places the rays from the ragdoll pose, casts them in one batch and returns how many hit.
    int32_t CastRays(MeshContainer* container, int32_t bodies);
    // Every body below a blocked body is blocked too.
    void PropagateBlocked(MeshContainer* container, int32_t bodies);
    void Prepare(MeshContainer* container);
    // Bodies usable now: the layer's, the container's maps and the physics system's all agree.
    int32_t UsableBodies(MeshContainer* container) const;
    // The ragdoll pose of every node from the bodies.
    void PoseFromBodies(MeshContainer* container, uint8_t* visited);
    // The rotation body `body` is placed with at node `node`'s pose, its turn kept for the way back.
    QUAT BodyRotation(MeshContainer* container, int32_t node, int32_t body, const VECTOR3* positions,
                      const QUAT* rotations, bool creature);
    void NodePose(MeshContainer* container, int32_t node, uint8_t* visited);
    void PushDown(const VECTOR3& impulse, int32_t body, int32_t bodies, int32_t depth);
    void PushUp(const VECTOR3& impulse, int32_t body, int32_t from, int32_t bodies, int32_t depth);
    void ApplyAtCentre(const VECTOR3& impulse, int32_t body);
    float BodyStepTime(float dt) const;
    bool OwnerIsCreature();

    std::vector<VECTOR3> m_node_positions;
    std::vector<QUAT> m_node_rotations;
    std::vector<uint8_t> m_dynamic;
    // Per body, the turn (in its node's frame, applied before the node's rotation) it was last
    // placed with: reading the pose back undoes it.
    std::vector<QUAT> m_body_turns;
    PhySystem* m_physics = nullptr;
    bool m_reseat_bodies = true;
    bool m_add_to_world_pending = false;
    bool m_switch_check_requested = false;
    bool m_ray_check_pending = false;
    std::vector<uint8_t> m_blocked;
    std::vector<std::unique_ptr<PhyRaycastInput>> m_rays;
    std::vector<std::unique_ptr<PhyRaycastOutput>> m_ray_results;
    std::vector<int32_t> m_ray_bodies;  // the body each ray belongs to
    // The ancestors a ragdoll frame still has to place; kept so that no frame allocates.
    std::vector<int32_t> m_pose_walk;

    static inline bool s_binding_suppressed = false;
};
