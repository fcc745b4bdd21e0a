// asAnimationInstance.h: one playing copy of a clip (`asAnimationInstance`): the time position,
// speed, blend weight with an optional linear fade, the loop, stopped and pin-position flags, the
// owner whose events these are, and one processed bit per event of the clip.
//
// `AdvanceTime` runs the fade, moves the position (wrapping a looping clip, stopping a one-shot one
// at its ends) and fires the due events of the clip in list order: an event fires once per pass
// through the clip, when its time has been reached, and only while the world has a local player
// (player 0) and the speed is positive. Events other than steps, damage spheres, bullets, effects
// and script events are skipped (and still marked processed) when the owner is farther from player
// 0 than the event's "max_distance". Sound events play through the sound controller, script events
// call the owner's `OnEvent`; the other actions reach the higher subsystems through
// `tvk::AnimEventSeam`.
//
// The instance listens to its clip: when the clip (re)loads, the processed bits are made afresh
// for its event count. `LoadState` may replace the clip; the bits then follow the clip actually
// held (a stored array of another length is read within the stream and fitted, the rest zeroed).
//
// Main thread.
#pragma once

#include <memory>

#include "anim/asAnimation.h"
#include "files/ResourceOwner.h"
#include "files/SPtrReference.h"
#include "files/Slot.h"
#include "foundation/math/Matrix4.h"

class GeometricObject;
class scStream;

namespace tvk {

// The start matrix of an animal's bullet from the muzzle at a target within (or beyond) the
// shooting range: rows side, up, direction and the muzzle moved 0.25 along the direction. A
// ballistic bullet of speed `speed` is aimed along the flatter of its two trajectories (or the
// widest-reaching one when the target is out of reach).
void ComputeAnimalBulletMatrix(const VECTOR3& muzzle, const VECTOR3& target, float range, bool ballistic, float speed,
                               MATRIX4& out);

}  // namespace tvk

class asAnimationInstance : public ResourceOwner {
public:
    static constexpr uint32_t kLooping = 0x01;
    static constexpr uint32_t kStopped = 0x02;
    static constexpr uint32_t kPinPos = 0x04;

    // The clip must not be null.
    asAnimationInstance(const SPtrReference<asAnimation>& clip, bool looping);
    ~asAnimationInstance() override;
    asAnimationInstance(const asAnimationInstance&) = delete;
    asAnimationInstance& operator=(const asAnimationInstance&) = delete;

    // `loops`, when given, receives the forward wraps minus the backward ones.
    void AdvanceTime(float dt, int32_t* loops = nullptr);
    // Clamped to [0, length]; the events are not touched.
    void SetTimePos(float time);
    float GetTimePos() const { return m_time; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetWeight() const { return m_weight; }
    // Negative weights are ignored.
    void SetWeight(float weight);
    float GetFadeSpeed() const { return m_fade_speed; }
    float GetTargetWeight() const { return m_target_weight; }
    // A linear fade to `target` over `duration`; nothing for a duration <= 0 or a negative target.
    void SetFading(float duration, float target);

    void SetPinPos(bool on) { SetFlag(kPinPos, on); }
    bool GetPinPos() const { return (m_flags & kPinPos) != 0; }
    void SetLoopingStatus(bool on) { SetFlag(kLooping, on); }
    bool IsLooping() const { return (m_flags & kLooping) != 0; }
    void StopAnimation() { SetFlag(kStopped, true); }
    void PlayAnimation() { SetFlag(kStopped, false); }
    bool IsStopped() const { return (m_flags & kStopped) != 0; }
    uint32_t GetFlags() const { return m_flags; }

    void SetOwner(GeometricObject* owner) { m_owner = owner; }
    GeometricObject* GetOwner() const { return m_owner; }

    float GetLength() const { return m_clip->GetAnimationLength(); }
    SPtrReference<asAnimation> GetAnimation() const { return m_clip; }
    asAnimation* GetClip() const { return m_clip.get(); }
    // The clip's sample of the node at the time position; false when the clip has no track of it.
    bool GetPositionAndRotation(uint32_t node, VECTOR3& position, QUAT& rotation) const
    {
        return m_clip->GetPositionAndRotation(node, m_time, position, rotation);
    }

    void ResetEvents();
    // Clears every bit, then marks the events strictly before the position.
    void SyncEventsWithTimePos();
    // Marks the events at or before the position.
    void SetOldEventsAsProcessd();
    bool IsEventProcessed(int32_t event) const;

    void GetTransitionCategoryTiming(uint32_t& category, bool& found) const;
    bool HasDefinedTransitionCategoryTiming() const;
    const char* GetActualHitCategory() const;

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

protected:
    void ProcessEvents(float dt);
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);

private:
    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // The bits sized for the held clip, all clear.
    void MakeProcessedBits();
    void MarkProcessed(int32_t event);
    void FireEvent(const AnimationEventData& event, float distanceSquared);

    Slot<asAnimationInstance, ResourceOwner::UpdateType, ResourceOwner*> m_update_slot;
    SPtrReference<asAnimation> m_clip;
    float m_speed = 1.0f;
    float m_weight = 1.0f;
    float m_target_weight = 0.0f;
    float m_fade_speed = 0.0f;
    float m_time = 0.0f;
    uint32_t m_flags = 0;
    GeometricObject* m_owner = nullptr;
    std::unique_ptr<uint8_t[]> m_processed;
    uint32_t m_processed_size = 0;
};
