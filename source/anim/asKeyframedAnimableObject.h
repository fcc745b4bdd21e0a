// asKeyframedAnimableObject.h: the pose owner that blends any number of playing clips
// (`asKeyframedAnimableObject`), and the weighted blend every pose owner shares
// (`tvk::PoseBlend`).
//
// Its instances are owned, the newest at index 0. Each frame every instance advances (and fires
// its events), then every node takes the blend of the instances' samples by weight (a clip without
// a track of the node gives the node's rest pose), and the root transform moves the root nodes.
// With no instance, or weights that add up to less than 0.001, a node shows its rest pose. Weights
// below 0.001 count as nothing.
//
// Main thread.
#pragma once

#include "anim/AnimationInstanceList.h"
#include "anim/RootTransform.h"
#include "anim/asBaseAnimableObject.h"

namespace tvk {

// Weights below this count as zero in every animation blend.
inline constexpr float kMinBlendWeight = 0.001f;

// A running blend: each contribution of weight w moves the value t = w / (w + total) of the way
// towards it (the first one replaces the start value).
struct PoseBlend {
    float total = 0.0f;

    // False (nothing changed) for a weight below kMinBlendWeight.
    bool Add(float weight, const VECTOR3& position, const QUAT& rotation, VECTOR3& outPosition, QUAT& outRotation);
};

}  // namespace tvk

class asKeyframedAnimableObject : public asBaseAnimableObject {
public:
    asKeyframedAnimableObject() = default;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    bool SetRootMatrix(const MATRIX4& m) override;
    bool GetRootMatrix(MATRIX4& m) const override;
    void InsertNewAnimation(asAnimationInstance* instance) override;
    void RemoveAnimation(int32_t index) override;
    void RemoveAllAnimations() override;
    int32_t GetAnimationCount() override { return m_instances.Count(); }
    asAnimationInstance* GetAnimation(int32_t index) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    void ComputeRelativePose();
    void BlendNodePose(int32_t node, VECTOR3* position, QUAT* rotation);

private:
    tvk::AnimationInstanceList m_instances;
    tvk::RootTransform m_root;
};
