// asLegIKAnimableObject.h: the chain member that places the feet of actors and animals on the
// ground (`asLegIKAnimableObject`, component "IK"), and its set-up parsed from a template's XML
// (`LegIkInitStruct`).
//
// Each update it casts short vertical rays under the feet through one ray batch (refreshed 20 times
// a second, interpolated in between), lowers the body so the lowest foot reaches its ground point
// (never raises it, and no faster than the pelvis speed), solves every leg onto its ground point
// (IKChain.h), and may lean a two-legged upper body (type 1), turn a four-legged body along the
// slope between its front and rear legs (type 2) and snap the pose to the ground between two
// bones. The actor mixer writes the time step before each update; the update consumes it, so
// without a new step nothing is smoothed. Turning the IK off fades its weight to 0 at 1 a second.
//
// Bone names are CRCs looked up on use; a missing bone shows one data error per object (its
// four-legged and snap errors) or per leg, and skips the step. Main thread.
#pragma once

#include <memory>

#include "anim/FrameIndexMemo.h"
#include "anim/asAbstractAnimableObject.h"
#include "physics/PhyRaycastBatch.h"

class CollidableObject;
class IKLegChainStruct;
class XMLElement;

struct LegIkLegAnalyticalInitStruct {
    uint32_t start = tvk::kNone32, middle = tvk::kNone32, effector = tvk::kNone32;
    uint32_t reference;  // "pine_pos"
    uint32_t foot = tvk::kNone32, foot_centre = tvk::kNone32;
    float foot_max_rotation_speed = 1.0f;
    float min_joint_target_distance = 0.0f;
    float max_effector_error_change = 0.9f;
    float max_start_target_dist_percent = 99.5f;
    float max_target_height = 999.0f;
    float ray_up = 3.0f, ray_down = 3.0f;
    bool use_for_body = true;
    LegIkLegAnalyticalInitStruct();
};

struct LegIkLegAnalyticalDoubleInitStruct {
    uint32_t top_start = tvk::kNone32, top_middle = tvk::kNone32, top_effector = tvk::kNone32;
    uint32_t bottom_start = tvk::kNone32, bottom_middle = tvk::kNone32, bottom_effector = tvk::kNone32;
    uint32_t reference;  // "pine_pos"
    uint32_t foot = tvk::kNone32, foot_centre = tvk::kNone32;
    float foot_max_rotation_speed = 1.0f;
    float min_joint_target_distance = 0.0f;
    float max_effector_error_change = 0.9f;
    float top_effector_move_amount = 1.0f;
    float max_target_height = 999.0f;
    LegIkLegAnalyticalDoubleInitStruct();
};

struct LegIkInitStruct {
    LegIkInitStruct() = default;
    // Deletes every leg record.
    ~LegIkInitStruct();
    LegIkInitStruct(const LegIkInitStruct&) = delete;
    LegIkInitStruct& operator=(const LegIkInitStruct&) = delete;

    SimpleListDynamic<LegIkLegAnalyticalInitStruct*, 4, 0> legs;
    SimpleListDynamic<LegIkLegAnalyticalDoubleInitStruct*, 4, 0> double_legs;
    uint32_t pelvis = tvk::kNone32;
    uint32_t front_ray_bone = tvk::kNone32, rear_ray_bone = tvk::kNone32, rotation_centre = tvk::kNone32;
    float rotation_amount_mod = 1.0f, max_angle_change_mod = 1.0f;
    bool four_legged_rotation = false;
    float pelvis_error_change_speed = 0.5f;
    float four_legged_ray_up = 5.0f, four_legged_ray_down = 5.0f;
    uint32_t snap_bone1 = tvk::kNone32, snap_bone2 = tvk::kNone32;
    float snap_ray_up = 1.0f, snap_ray_down = 1.0f;
};

enum asLegIKAnimableObjectType { LEG_IK_PLAIN = 0, LEG_IK_UPPER_BODY = 1, LEG_IK_FOUR_LEGGED = 2 };

class asLegIKAnimableObject : public asCombinedAnimableObject {
public:
    explicit asLegIKAnimableObject(asLegIKAnimableObjectType type = LEG_IK_PLAIN);
    // Deletes the legs and the ray batch before the source goes.
    ~asLegIKAnimableObject() override;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;
    using asCombinedAnimableObject::Initialize;
    // The legs start from fresh rays (the source's Initialize first unless `keepSource`).
    void Initialize(bool keepSource) override;

    // A new record the caller owns; never null (an element without legs gives a record without).
    static LegIkInitStruct* ParseXMLElementToStruct(const XMLElement* element);
    // Builds the legs and rays; the source must be set.
    void Init(const LegIkInitStruct* record);
    // An animal is moved up by the last snap offset through its controller.
    void SnapOwnerToGround();

    int32_t GetLegCount() const { return m_legs.GetCount(); }
    IKLegChainStruct* GetLeg(int32_t i) const { return i >= 0 && i < m_legs.GetCount() ? m_legs[i] : nullptr; }
    PhyRaycastBatch& GetRayBatch() { return m_rays; }
    float GetSnapOffset() const { return m_snap_offset; }

    asLegIKAnimableObjectType m_type;
    bool m_ik_enabled = true;
    float m_ik_weight = 1.0f;
    bool m_body_enabled = true;
    float m_body_weight = 1.0f;
    float m_body_offset = 0.0f;
    uint32_t m_pelvis = tvk::kNone32;
    float m_body_angle = 0.0f;
    float m_time_step = 0.0f;
    bool m_four_legged = false;

protected:
    void RotateUpperBody(float dt);
    bool Rotate4LeggedRaycast(float dt);
    void Rotate4Legged(float dt);
    // True when it shifted the pose.
    bool SnapToGround(float dt);
    void SnapToGroundGetYPositions(float dt);
    bool SnapToGroundRaycast(float dt);

private:
    // The pose owner: the one found at the start of the update while it runs.
    asBaseAnimableObject* Base();
    // The owner as a collidable object, which the rays leave out (found once a frame).
    const CollidableObject* ExcludedOwner();
    int32_t Index(uint32_t crc);
    VECTOR3 Abs(int32_t index);
    // Every node's absolute position moved by `shift`, the relative parts kept in step.
    void ShiftPose(const VECTOR3& shift);
    int32_t FirstSnapRay() const;
    // A pair of vertical rays through the origin, for a pair whose bones the mesh lacks.
    void SetOriginRays(int32_t first, float up, float down);

    uint32_t m_front_ray_bone = tvk::kNone32, m_rear_ray_bone = tvk::kNone32, m_rotation_centre = tvk::kNone32;
    float m_rotation_amount_mod = 1.0f, m_max_angle_change_mod = 1.0f;
    float m_four_legged_ray_up = 5.0f, m_four_legged_ray_down = 5.0f;
    VECTOR3 m_front_ground{0.0f, 0.0f, 0.0f}, m_rear_ground{0.0f, 0.0f, 0.0f};
    uint32_t m_snap_bone1 = tvk::kNone32, m_snap_bone2 = tvk::kNone32;
    float m_snap_height1 = 0.0f, m_snap_height2 = 0.0f;
    float m_snap_ray_up = 1.0f, m_snap_ray_down = 1.0f;
    VECTOR3 m_snap_vector1{0.0f, 0.0f, 0.0f}, m_snap_vector2{0.0f, 0.0f, 0.0f};
    bool m_error_shown = false;
    float m_pelvis_error_change_speed = 0.5f;
    float m_snap_offset = 0.0f;
    SimpleListDynamic<IKLegChainStruct*, 4, 0> m_legs;
    PhyRaycastBatch m_rays;
    asBaseAnimableObject* m_frame_base = nullptr;
    tvk::FrameIndexMemo m_frame_indices;
    const CollidableObject* m_frame_excluded = nullptr;
};
