// asLookAtAnimableObject.h: the chain member that turns an actor's neck and head toward a world
// point or a level object (`asLookAtAnimableObject`, component "LookAtEx"), and its set-up parsed
// from a template's "look_at_ex" element (`LookAtInitStruct`).
//
// The look-at fades in and out with a weight (2 a second, unless a manual weight is held), turns
// at most max yaw horizontally per update, eases the blend with a cosine curve, and spreads each
// correction evenly over the neck bones and the head in three passes. A target behind the head
// (beyond the dot-product limit) fades the look-at out four times as fast as it fades in. The
// mixer writes the frame step before each update; the update consumes it, so without a new step
// the weight does not move. A head, look or neck bone that the mesh lacks makes the layer skip the
// frame. Main thread.
#pragma once

#include "anim/PoseLineTurns.h"
#include "anim/asAbstractAnimableObject.h"

class TransformObject;
class XMLElement;

struct LookAtInitStruct {
    uint32_t head = tvk::kNone32;
    uint32_t look = tvk::kNone32;
    uint32_t neck[5] = {tvk::kNone32, tvk::kNone32, tvk::kNone32, tvk::kNone32, tvk::kNone32};
    uint32_t eye_left = tvk::kNone32, eye_right = tvk::kNone32;
    float max_angle_rad = 0.9f;
    float max_angle_change = 3.0f;
    float max_xz_angle = 1.5707964f;  // radians
    float max_dot_product = -0.4f;
    float min_target_distance = 0.0f;
    bool look_like_chicken = false;
    // Kept settings of the random head movement.
    bool action_tilt_enabled = false;
    float action_tilt_max_angle = 0.5f;
    float action_tilt_duration_min = 0.5f, action_tilt_duration_max = 1.5f;
    bool action_random_look_enabled = false;
    float action_random_look_max_angle = 0.2f;
    float action_random_look_duration_min = 2.0f, action_random_look_duration_max = 4.0f;
    bool random_eye_movement_enabled = false;
};

class asLookAtAnimableObject : public asCombinedAnimableObject {
public:
    asLookAtAnimableObject() = default;

    void Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions, QUAT** relRotations,
                uint8_t** computed, bool* valid) override;
    asAbstractAnimableObject* GetComponent(const char* name) override;

    // A new record the caller owns; defaults for a null element.
    static LookAtInitStruct* ParseXMLElementToStruct(const XMLElement* element);
    void ApplySetup(const LookAtInitStruct& setup);

    void SetTargetPosition(const VECTOR3& position);
    void SetTargetObject(TransformObject* object);
    void StartLookAt();
    void SetLookAtTarget(const VECTOR3& position, const float& weight, bool look);
    void CancelLookAt();
    // The mixer's stops: the fading one lets the weight run down, the instant one drops it.
    void StopFading();
    void StopInstant();
    bool IsActive() const { return m_active; }
    bool IsResting() const { return m_resting; }
    int32_t GetNeckBoneCount() const { return m_neck.GetCount(); }

    float m_weight = 0.0f;
    float m_frame_step = 0.0f;
    float m_max_dot_product = -0.4f;
    float m_fade_rate = 3.0f;
    float m_max_yaw = 1.5707964f;
    float m_min_target_distance = 0.0f;

private:
    // The point looked at: the target, or straight ahead (`ahead`) while fading out or without one.
    VECTOR3 TargetPoint(const VECTOR3& head, const VECTOR3& ahead);
    void TurnBones(asBaseAnimableObject& base, int32_t head, int32_t look, const VECTOR3& point);
    // The passes of flat then full turns of the look bone's direction from the head towards
    // `point`, each turn made by `turnAll` with the share a bone takes.
    template <class HeadAt, class LookAt, class TurnAll>
    void TurnPasses(const VECTOR3& point, const HeadAt& headAt, const LookAt& lookAt, const TurnAll& turnAll);
    // The nodes from the first neck bone (or the head) down to the look bone, and which of them
    // turn; false when the turned bones do not lie on that line in their order.
    bool MakeTurnPath(const MeshContainer& container, int32_t head, int32_t look);

    bool m_manual_weight = false;
    VECTOR3 m_target_position{0.0f, 0.0f, 0.0f};
    TransformObject* m_target_object = nullptr;
    bool m_target_is_object = false;
    bool m_active = false;
    bool m_resting = true;
    uint32_t m_head = tvk::kNone32;
    uint32_t m_look = tvk::kNone32;
    SimpleListDynamic<uint32_t, 4, 0> m_neck;
    // The neck bones' node indices, looked up once a turn of the bones.
    SimpleListDynamic<int32_t, 4, 0> m_neck_nodes;
    SimpleListDynamic<int32_t, 4, 0> m_turn_path;
    SimpleListDynamic<uint8_t, 4, 0> m_turn_path_turned;
    // The line's working parts between its turns.
    tvk::PoseLineTurns m_line;
    uint32_t m_eyes[2] = {tvk::kNone32, tvk::kNone32};
    LookAtInitStruct m_kept;
};
