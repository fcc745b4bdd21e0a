// asLookAtAnimableObject.cpp: the look-at layer's set-up, state changes and frame.
#include "anim/asLookAtAnimableObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/AnimActorSeam.h"
#include "anim/MeshContainer.h"
#include "anim/asBaseAnimableObject.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "foundation/DebugLines.h"
#include "foundation/math/DirectionTurns.h"
#include "objects/ActorSeam.h"
#include "objects/ControllableObject.h"

namespace {

constexpr float kLookPi = 3.14159265f;
// The weight runs at 2 a second; beyond the dot-product limit it falls 4 times as fast.
constexpr float kLookFadeRate = 2.0f;
constexpr float kBehindFadeFactor = 4.0f;
// Below this weight the bones are left as the layers below posed them.
constexpr float kMinLookWeight = 0.01f;
// The local player is looked at in the face, not at its feet.
constexpr float kPlayerEyeHeight = 1.4f;
constexpr int kLookPasses = 3;

// The key is written only when the attribute is there, so an omitted bone keeps the tvk::kNone32
// default that ApplySetup tests for in the neck list. Bones are kept as CRCs of their names and
// turned into node indices on each update.
void ReadBoneKey(const XMLElement& element, const char* name, uint32_t& key)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    if (attribute && attribute->GetValue()) key = CalcStringCRC32(attribute->GetValue());
}

// The neck names are expected from the lowest bone upwards, because MakeTurnPath looks for each
// one further down the line than the one before. A gap in the numbering does no harm: ApplySetup
// closes it.
void ParseBoneSetup(const XMLElement& element, LookAtInitStruct& setup)
{
    ReadBoneKey(element, "head_bone_name", setup.head);
    ReadBoneKey(element, "head_look_bone_name", setup.look);
    const char* neckNames[5] = {"neck_bone_1_name", "neck_bone_2_name", "neck_bone_3_name", "neck_bone_4_name",
                                "neck_bone_5_name"};
    for (int i = 0; i < 5; ++i) ReadBoneKey(element, neckNames[i], setup.neck[i]);
    ReadBoneKey(element, "eye_left_name", setup.eye_left);
    ReadBoneKey(element, "eye_right_name", setup.eye_right);
}

void ParseLookParams(const XMLElement& element, LookAtInitStruct& setup)
{
    element.GetAttributeValue("max_angle_rad", setup.max_angle_rad);
    element.GetAttributeValue("max_angle_change", setup.max_angle_change);
    float degrees = 0.0f;
    // The template gives this angle in degrees, and 90 becomes 1.5708. The conversion runs only
    // when the attribute was read, because the default is already in radians.
    if (element.GetAttributeValue("max_xz_angle", degrees)) setup.max_xz_angle = degrees * (2.0f * kLookPi / 360.0f);
    element.GetAttributeValue("max_dot_product", setup.max_dot_product);
    element.GetAttributeValue("min_target_distance", setup.min_target_distance);
    element.GetAttributeValue("look_like_chicken", setup.look_like_chicken);
}

void ParseRandomHead(const XMLElement& element, LookAtInitStruct& setup)
{
    element.GetAttributeValue("action_tilt_enabled", setup.action_tilt_enabled);
    element.GetAttributeValue("action_tilt_max_angle", setup.action_tilt_max_angle);
    element.GetAttributeValue("action_tilt_duration_min", setup.action_tilt_duration_min);
    element.GetAttributeValue("action_tilt_duration_max", setup.action_tilt_duration_max);
    element.GetAttributeValue("action_random_look_enabled", setup.action_random_look_enabled);
    element.GetAttributeValue("action_random_look_max_angle", setup.action_random_look_max_angle);
    element.GetAttributeValue("action_random_look_duration_min", setup.action_random_look_duration_min);
    element.GetAttributeValue("action_random_look_duration_max", setup.action_random_look_duration_max);
    element.GetAttributeValue("random_eye_movement_enabled", setup.random_eye_movement_enabled);
}

VECTOR3 Flat(const VECTOR3& v) { return VECTOR3(v.x, 0.0f, v.z); }

}  // namespace

// Sections may come in any order and those with other names are passed over. When a section is
// repeated, the later one replaces only the attributes it carries.
LookAtInitStruct* asLookAtAnimableObject::ParseXMLElementToStruct(const XMLElement* element)
{
    auto* setup = new LookAtInitStruct;
    if (!element) return setup;
    for (const XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        if (std::strcmp(name, "bone_setup") == 0)
            ParseBoneSetup(*child, *setup);
        else if (std::strcmp(name, "look_at_params") == 0)
            ParseLookParams(*child, *setup);
        else if (std::strcmp(name, "random_head_movement_setup") == 0)
            ParseRandomHead(*child, *setup);
    }
    return setup;
}

// Call this once per object: the neck keys are appended to m_neck, not put in place of those
// already there.
void asLookAtAnimableObject::ApplySetup(const LookAtInitStruct& setup)
{
    m_head = setup.head;
    m_look = setup.look;
    for (uint32_t key : setup.neck)
        if (key != tvk::kNone32) m_neck.Add(key);
    m_eyes[0] = setup.eye_left;
    m_eyes[1] = setup.eye_right;
    m_max_dot_product = setup.max_dot_product;
    m_fade_rate = setup.max_angle_change;
    m_max_yaw = setup.max_xz_angle;
    m_min_target_distance = setup.min_target_distance;
    m_kept = setup;
}

asAbstractAnimableObject* asLookAtAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "LookAtEx")) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

// This only changes what TargetPoint answers and does not start the look-at. The stored object
// pointer stays but is not read while the flag is false.
void asLookAtAnimableObject::SetTargetPosition(const VECTOR3& position)
{
    m_target_position = position;
    m_target_is_object = false;
}

// The pointer is stored as given and its position is read again on every turning update while
// active, so the look follows a moving object. The object must stay alive until the target is
// replaced or the look-at stops. Null means straight ahead.
void asLookAtAnimableObject::SetTargetObject(TransformObject* object)
{
    m_target_object = object;
    m_target_is_object = true;
}

// Two flags give three states: active, fading (both false) and resting. The weight is left as it
// stands, so a restart in the middle of a fade goes on from there; from 0 it takes half a second
// to reach 1. A manual weight still in force keeps it from rising.
void asLookAtAnimableObject::StartLookAt()
{
    if (m_active) return;
    m_active = true;
    m_resting = false;
}

// With `look` set, the weight takes effect at once without a fade. Update clamps only the weight
// it runs itself, so the caller must pass a value from 0 to 1.
void asLookAtAnimableObject::SetLookAtTarget(const VECTOR3& position, const float& weight, bool look)
{
    if (look) {
        m_resting = false;
        m_active = true;
        m_weight = weight;
        m_target_position = position;
        m_target_is_object = false;
    } else if (m_active) {
        m_active = false;
        m_resting = true;
        m_weight = 0.0f;
    }
    // From here on Update no longer fades the weight in or out by itself, until CancelLookAt
    // clears the flag.
    m_manual_weight = true;
}

void asLookAtAnimableObject::CancelLookAt()
{
    // Cleared here because StopInstant returns early when no look-at is active, and the manual
    // hold must end in that case too.
    m_manual_weight = false;
    StopInstant();
}

// Leaving m_resting false keeps Update running, so the weight can fall while TargetPoint already
// answers straight ahead.
void asLookAtAnimableObject::StopFading()
{
    if (!m_active) return;
    m_active = false;
    m_resting = false;
}

// This acts only on an active look-at; one that is already fading is left to run out.
void asLookAtAnimableObject::StopInstant()
{
    if (!m_active) return;
    m_active = false;
    m_resting = true;
    m_weight = 0.0f;
}

VECTOR3 asLookAtAnimableObject::TargetPoint(const VECTOR3& head, const VECTOR3& ahead)
{
    // `ahead` is the unit direction of the posed head, so this point lies one unit in front of it
    // and asks for no yaw.
    if (!m_active) return head + ahead;
    if (!m_target_is_object) return m_target_position;
    if (!m_target_object) return head + ahead;
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    const TransformObject* player = actors ? actors->GetLocalPlayer() : nullptr;
    if (m_target_object == player) return m_target_object->GetPosition() + VECTOR3(0.0f, kPlayerEyeHeight, 0.0f);
    return m_target_object->GetPosition();
}

void asLookAtAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                   QUAT** relRotations, uint8_t** computed, bool* valid)
{
    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    // The step is taken and cleared before the early returns below, so a step from a skipped frame
    // is never applied in a later one.
    const float step = m_frame_step;
    m_frame_step = 0.0f;
    if (m_resting) return;
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    if (!container) return;
    // A bone the mesh lacks has no pose to read or turn: the frame is skipped.
    const int32_t nodes = base->GetNodeCountOfPose();
    const int32_t head = container->GetIndex(m_head), look = container->GetIndex(m_look);
    bool bonesPresent = head >= 0 && head < nodes && look >= 0 && look < nodes;
    for (uint32_t key : m_neck) {
        const int32_t neck = container->GetIndex(key);
        bonesPresent = bonesPresent && neck >= 0 && neck < nodes;
    }
    if (!bonesPresent) return;

    // The turns below read the relative parts and keep them in step with the absolute ones; they
    // are converted only when the layers below did not leave them in step.
    if (!valid || !*valid) base->ComputeRelFromAbs(true);
    VECTOR3* positions = nullptr;
    base->GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    const VECTOR3 H = positions[head];
    // The direction the layers below gave the head in this frame. The yaw limit and the blend are
    // both measured from it, not from the last turned pose.
    const VECTOR3 d = Normalize(positions[look] - H);

    // This replaces the value ApplySetup took from the template, so the fall for targets behind
    // uses the same base rate as the fade.
    m_fade_rate = kLookFadeRate;
    // A step of 0.05 s moves the weight by 0.1, up while active and down otherwise.
    if (!m_manual_weight)
        m_weight = std::clamp(m_weight + (m_active ? kLookFadeRate : -kLookFadeRate) * step, 0.0f, 1.0f);
    if (m_weight > kMinLookWeight) {
        VECTOR3 T = TargetPoint(H, d);
        // Distance is measured in the horizontal plane only. With r at 0.5 and a minimum of 2, the
        // point moves 1.5 further out at the same height, which flattens the steep pitch a very
        // near target would ask for.
        const float r = std::sqrt((H.x - T.x) * (H.x - T.x) + (H.z - T.z) * (H.z - T.z));
        if (r < m_min_target_distance)
            T = T + Normalize(VECTOR3(T.x - H.x, 0.0f, T.z - H.z)) * (m_min_target_distance - r);
        VECTOR3 w = Normalize(T - H);
        VECTOR3 axis;
        float phi = 0.0f;
        // The angle between the two flattened directions is the yaw alone. A target 120 degrees to
        // the side with a 90 degree limit gives a turn of 90.
        mtDirectionTurnAxisAngle(Flat(d), Flat(w), axis, phi);
        phi = std::min(phi, m_max_yaw);
        // This comes on top of the normal rise. From a full weight, an active look-at with a step
        // of 0.05 s stays clamped at 1 and then loses 2 * 4 * 0.05 = 0.4, leaving 0.6.
        if (mtDot(d, w) < m_max_dot_product) m_weight -= m_fade_rate * kBehindFadeFactor * step;
        const VECTOR3 v = QUAT(axis, phi) * d;
        // The heading comes from the limited yaw and the height from the target direction, so
        // limiting the yaw does not stop the head from looking up or down.
        w = Normalize(VECTOR3(v.x, w.y, v.z));
        // Eases the weight at both ends: 0 gives 0, 0.25 gives about 0.15, 0.5 gives 0.5 and 1
        // gives 1.
        const float c = (std::cos(kLookPi * m_weight + kLookPi) + 1.0f) / 2.0f;
        const VECTOR3 f = Normalize(w * c + d * (1.0f - c));
        TurnBones(*base, head, look, H + f);
        if (tvk::AnimActorSeam::Get().IsDamageSphereDebug()) {
            const uint32_t colour = c > 0.1f ? 0xFF55FF55u : 0xFFFF0000u;
            DBGLine(H, H + f * 20.0f, colour, colour, 0.000001f, 4);
        }
    }
}

void asLookAtAnimableObject::TurnBones(asBaseAnimableObject& base, int32_t head, int32_t look, const VECTOR3& point)
{
    MeshContainer* container = base.GetMeshContainer();
    const int32_t necks = m_neck.GetCount();
    m_neck_nodes.Clear();
    for (uint32_t key : m_neck) m_neck_nodes.Add(container->GetIndex(key));
    // Every bone turns by the same share of the turn. A turn reads only its own bone and the bones
    // above it, and the next pass the head and look bones: the rest of the subtree is computed
    // once, after the last turn. When the bones lie on the line down to the look bone, the line is
    // turned in working copies of its parts and written into the pose once, after the last turn.
    const bool onPath = MakeTurnPath(*container, head, look);
    if (onPath) {
        base.ComputeAbsAP(m_turn_path[0]);
        const bool started =
            m_line.Start(base, m_turn_path.GetData(), m_turn_path_turned.GetData(), m_turn_path.GetCount());
        base.InvalidateNode(m_turn_path[0]);
        if (started) {
            const int32_t lookAt = m_turn_path.GetCount() - 1;
            // MakeTurnPath has succeeded, so the head is on the path and the search must end.
            int32_t headAt = 0;
            while (m_turn_path[headAt] != head) ++headAt;
            TurnPasses(point, [&]() { return m_line.Position(headAt); }, [&]() { return m_line.Position(lookAt); },
                       [&](const QUAT& turn) { m_line.Turn(turn); });
            m_line.Finish();
            base.ComputeAbsFromRel(false);
            return;
        }
    }
    VECTOR3* positions = nullptr;
    base.GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    // The lambdas read the pose arrays at each call, so every turn is aimed from the positions the
    // previous one left.
    TurnPasses(point, [&]() { return positions[head]; }, [&]() { return positions[look]; }, [&](const QUAT& turn) {
        if (onPath) {
            base.TurnPath(m_turn_path.GetData(), m_turn_path_turned.GetData(), m_turn_path.GetCount(), turn);
            return;
        }
        // Each bone's absolute pose is refreshed after the bone above it has turned and before it
        // turns itself. The head and look bones come last because TurnPasses reads them next.
        base.ComputeAbsAP(necks > 0 ? m_neck_nodes[0] : head);
        for (int32_t k = 0; k < necks; ++k) {
            base.RotateBone(m_neck_nodes[k], turn);
            base.ComputeAbsAP(k + 1 < necks ? m_neck_nodes[k + 1] : head);
        }
        base.RotateBone(head, turn);
        base.ComputeAbsAP(head);
        base.ComputeAbsAP(look);
    });
    base.ComputeAbsFromRel(false);
}

template <class HeadAt, class LookAt, class TurnAll>
void asLookAtAnimableObject::TurnPasses(const VECTOR3& point, const HeadAt& headAt, const LookAt& lookAt,
                                        const TurnAll& turnAll)
{
    // With four neck bones each bone takes a fifth, so a 40 degree correction turns each by 8.
    const float share = 1.0f / float(m_neck.GetCount() + 1);
    for (int pass = 0; pass < kLookPasses; ++pass) {
        VECTOR3 current = Normalize(lookAt() - headAt());
        // Aimed again from the present head position in each pass, because turning the neck also
        // moves the head.
        const VECTOR3 want = Normalize(point - headAt());
        VECTOR3 axis;
        float angle = 0.0f;
        mtDirectionTurnAxisAngle(Flat(current), Flat(want), axis, angle);
        turnAll(asBaseAnimableObject::TurnOf(axis, angle * share));
        // The yaw has changed the direction, so it is read again; the second turn then closes what
        // is left, mainly the pitch.
        current = Normalize(lookAt() - headAt());
        mtDirectionTurnAxisAngle(current, want, axis, angle);
        turnAll(asBaseAnimableObject::TurnOf(axis, angle * share));
    }
}

bool asLookAtAnimableObject::MakeTurnPath(const MeshContainer& container, int32_t head, int32_t look)
{
    const int32_t necks = m_neck_nodes.GetCount();
    const int32_t first = necks > 0 ? m_neck_nodes[0] : head;
    const int32_t* parents = container.GetParentMap();
    const int32_t nodes = container.GetObjectCount();
    if (!parents) return false;
    // Up from the look bone to the first turned one, no further than there are nodes.
    m_turn_path.Clear();
    for (int32_t node = look; m_turn_path.GetCount() < nodes; node = parents[node]) {
        // Climbing past the root without meeting the first turned bone means the look bone does
        // not hang below it, and TurnBones then turns the bones one by one.
        if (node < 0 || node >= nodes) return false;
        m_turn_path.Add(node);
        if (node == first) break;
    }
    if (m_turn_path.IsEmpty() || m_turn_path[m_turn_path.GetCount() - 1] != first) return false;
    std::reverse(m_turn_path.begin(), m_turn_path.end());
    // The neck bones, then the head, each further down the line than the one before.
    m_turn_path_turned.Clear();
    for (int32_t i = 0; i < m_turn_path.GetCount(); ++i) m_turn_path_turned.Add(0);
    int32_t at = 0;
    for (int32_t k = 0; k <= necks; ++k) {
        const int32_t bone = k < necks ? m_neck_nodes[k] : head;
        while (at < m_turn_path.GetCount() && m_turn_path[at] != bone) ++at;
        if (at == m_turn_path.GetCount()) return false;
        // Stepping past the match makes a repeated or misplaced bone fail the search. For path 5,
        // 6, 7, 9 with necks 5 and 6, head 7 and look 9, the marks are 1, 1, 1, 0. With the necks
        // given as 6, 5 the path starts at 6, bone 5 is not found and the result is false.
        m_turn_path_turned[at++] = 1;
    }
    return true;
}
