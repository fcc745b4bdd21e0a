// asDeltaAnimableObject.h: the decorator that adds delta clips on top of its source's pose
// (`asDeltaAnimableObject`).
//
// Delta clips (loaded with their keys relative to the first ones, asAnimation.h) are owned, the
// newest at index 0. Each frame, after the source's update, every delta instance advances and every
// node takes the blend of the instances' samples by weight (a clip without a track of the node
// gives no change: the origin and the identity); the blended delta is applied to the node's
// relative transform (rotation: delta first, then the node's; position: added, turned by the root
// rotation for root nodes) and the absolute transforms are made again. The stop time is the
// mixer's (a fade-out of every delta clip).
//
// Main thread.
#pragma once

#include "anim/AnimationInstanceList.h"
#include "anim/asAbstractAnimableObject.h"

class asDeltaAnimableObject : public asCombinedAnimableObject {
public:
    explicit asDeltaAnimableObject(asAbstractAnimableObject* source = nullptr) : asCombinedAnimableObject(source) {}
    // Deletes the delta instances, then (as a decorator) the source.
    ~asDeltaAnimableObject() override { RemoveAllDeltaAnimations(); }

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    void InsertDeltaAnimation(asAnimationInstance* instance) { m_instances.InsertFront(instance); }
    asAnimationInstance* GetDeltaAnimation(int32_t index) const { return m_instances.Get(index); }
    int32_t GetDeltaAnimationCount() const { return m_instances.Count(); }
    void RemoveDeltaAnimation(int32_t index) { m_instances.Remove(index); }
    void RemoveAllDeltaAnimations() { m_instances.RemoveAll(); }
    float GetStopTime() const { return m_stop_time; }
    void SetStopTime(float time) { m_stop_time = time; }

    void ApplyDeltas();
    void BlendNodeDelta(int32_t node, VECTOR3* position, QUAT* rotation);

private:
    tvk::AnimationInstanceList m_instances;
    float m_stop_time = 0.0f;
};
