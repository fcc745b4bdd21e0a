// IKChain.h: the legs of the leg-IK layer (asLegIKAnimableObject.h) and their two-bone solver.
//
// `IKChainStruct` is one two-bone chain (start, middle and effector bone) that turns the start and
// middle bones of its pose owner's pose so that the effector reaches a target. The solve is
// closed-form: the knee lies on one of the two circles' intersections, the one on the side of the
// present bend, and the target is held to 0.99 of the reach so the leg never locks straight.
// `IKLegChainStruct` adds what a leg does with it each frame: a vertical ground ray under the
// ankle, the body correction the leg asks for, the target, and the foot turned onto the slope.
// `IKDoubleLegChainStruct` is a leg of two stacked chains (an animal's hind leg): it is the bottom
// chain and owns the top one.
//
// Bones are kept as name CRCs and looked up in the pose owner's container on every use (once a
// frame between `StartFrame` and `StopFrame`, which the leg-IK layer's frame brackets). A bone the
// container lacks shows one data error in the chain's life and skips the failing step. A target at
// the start bone or a bone of zero length is not solved that frame. Main thread.
#pragma once

#include <memory>

#include "anim/FrameIndexMemo.h"
#include "base/Types.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class CollidableObject;
class PhyRaycastBatch;
class asBaseAnimableObject;

// The ground rays' collision filter.
inline constexpr uint32_t kLegRayFilter = 0x00C601C6;

class IKChainStruct {
public:
    IKChainStruct() = default;
    virtual ~IKChainStruct() = default;
    IKChainStruct(const IKChainStruct&) = delete;
    IKChainStruct& operator=(const IKChainStruct&) = delete;

    virtual void Solve(float dt);
    virtual void SetAnimableObject(asBaseAnimableObject* object) { m_object = object; }
    // Between the two each bone is looked up once, and the rays leave out `excluded` when `base`
    // is the chain's pose owner (the owner's collidable form, which the caller found): within the
    // layer's frame neither the container nor the owner changes.
    virtual void StartFrame(const asBaseAnimableObject* base, const CollidableObject* excluded)
    {
        m_indices.Start();
        m_excluded_known = base == m_object;
        m_excluded = excluded;
    }
    virtual void StopFrame()
    {
        m_indices.Stop();
        m_excluded_known = false;
    }
    // Turns start and middle so the effector reaches the weighted target; see the header comment.
    void SolveAnalytical();

    SimpleListDynamic<uint32_t, 4, 0> m_bones;
    uint32_t m_effector = tvk::kNone32;
    VECTOR3 m_target{0.0f, 0.0f, 0.0f};
    VECTOR3 m_smoothed_normal{0.0f, 1.0f, 0.0f};
    bool m_analytical = false;
    float m_weight = 1.0f;
    bool m_error_shown = false;

protected:
    // The pose index of a bone, -1 when the container lacks it or there is no pose.
    int32_t Index(uint32_t crc) const;
    // The same; a missing bone shows `error` once.
    int32_t NeedIndex(uint32_t crc, const char* error);
    VECTOR3 AbsPosition(int32_t index) const;
    QUAT AbsRotation(int32_t index) const;

    // What the rays leave out: the pose owner's owner as a collidable object.
    const CollidableObject* RayExcluded() const;

    asBaseAnimableObject* m_object = nullptr;
    mutable tvk::FrameIndexMemo m_indices;
    bool m_excluded_known = false;
    const CollidableObject* m_excluded = nullptr;
};

class IKLegChainStruct : public IKChainStruct {
public:
    void Solve(float dt) override;
    virtual void SetGroundRay(float dt, PhyRaycastBatch& batch, int ray);
    virtual void ReadGroundRay(float dt, PhyRaycastBatch& batch, int ray);
    // Sets the target; `offset` receives the vertical body correction the leg asks for.
    virtual void ComputeBodyOffset(float dt, float* offset);
    virtual void LimitTargetDistance();
    virtual void ClampTargetHeight();
    virtual void Reset();
    // The highest bone the leg turns: all it moves lies below it (kNone32 without bones).
    virtual uint32_t TopBone() const { return m_bones.GetCount() > 0 ? m_bones[0] : tvk::kNone32; }

    void MeasureFootHeight();
    void ComputeFootOffset(float* offset);
    void RotateFoot();

    uint32_t m_foot = tvk::kNone32;
    uint32_t m_foot_centre = tvk::kNone32;
    uint32_t m_reference = tvk::kNone32;
    QUAT m_animated_foot_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_leg_offset = 0.0f;
    float m_foot_height = 0.0f;
    float m_foot_max_rotation_speed = 1.0f;
    float m_max_effector_error_change = 0.9f;
    float m_min_joint_target_distance = 0.0f;
    float m_max_target_height = 999.0f;
    bool m_use_for_body = true;
    VECTOR3 m_ground_point{0.0f, 0.0f, 0.0f};
    VECTOR3 m_ground_normal{0.0f, 1.0f, 0.0f};
    float m_ray_up = 3.0f;
    float m_ray_down = 3.0f;

protected:
    // The effector's absolute position; false (and the error once) when the mesh lacks it.
    bool EffectorPosition(VECTOR3& out);
};

class IKDoubleLegChainStruct : public IKLegChainStruct {
public:
    IKDoubleLegChainStruct();
    ~IKDoubleLegChainStruct() override;

    void Solve(float dt) override;
    void SetAnimableObject(asBaseAnimableObject* object) override;
    void StartFrame(const asBaseAnimableObject* base, const CollidableObject* excluded) override;
    void StopFrame() override;
    void ComputeBodyOffset(float dt, float* offset) override;
    void LimitTargetDistance() override;
    uint32_t TopBone() const override { return m_top->TopBone(); }
    void SetBones(uint32_t topStart, uint32_t topMiddle, uint32_t topEffector, uint32_t bottomStart,
                  uint32_t bottomMiddle, uint32_t bottomEffector, uint32_t foot);

    IKLegChainStruct& Top() { return *m_top; }

private:
    std::unique_ptr<IKLegChainStruct> m_top;
};
