// LegIkSetup.cpp: the leg-IK layer's set-up: the template's XML element parsed into a record, and
// the legs and rays built from it.
#include <cstring>

#include "anim/IKChain.h"
#include "anim/asLegIKAnimableObject.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"

namespace {

// The target height limit stays at its default whatever a leg element says.
constexpr float kLegMaxTargetHeight = 999.0f;
// Rays per second of the ground batch.
constexpr int kLegRayFrequency = 20;

// The CRC of a bone-name attribute; false (and `crc` unchanged) without the attribute.
bool ReadBone(const XMLElement& element, const char* name, uint32_t& crc)
{
    // A bone is known by the CRC of its name, so every attribute read here must spell the name
    // exactly as the skeleton's CRC was built from it.
    const XMLAttribute* attribute = element.GetAttribute(name);
    if (!attribute || !attribute->GetValue()) return false;
    crc = CalcStringCRC32(attribute->GetValue());
    return true;
}

// The results of ReadBone are not looked at: a bone that is not named leaves the record's CRC as
// it was. Init gives the snap its two rays only when both CRCs differ from tvk::kNone32, so one
// bone alone gets none.
void ParseSnap(const XMLElement& element, LegIkInitStruct& record)
{
    ReadBone(element, "ray_cast_bone1", record.snap_bone1);
    ReadBone(element, "ray_cast_bone2", record.snap_bone2);
    element.GetAttributeValue("raycast_up", record.snap_ray_up);
    element.GetAttributeValue("raycast_down", record.snap_ray_down);
}

// The mere presence of the element switches the four-legged mode on. Init copies this whole group
// only when the flag is set, so a new field needs a line here and one inside that branch.
void ParseFourLegged(const XMLElement& element, LegIkInitStruct& record)
{
    record.four_legged_rotation = true;
    element.GetAttributeValue("raycast_up", record.four_legged_ray_up);
    element.GetAttributeValue("raycast_down", record.four_legged_ray_down);
    ReadBone(element, "pelvis_bone_name", record.pelvis);
    ReadBone(element, "front_ray_cast_bone_name", record.front_ray_bone);
    ReadBone(element, "rear_ray_cast_bone_name", record.rear_ray_bone);
    ReadBone(element, "rotation_center_bone_name", record.rotation_centre);
    element.GetAttributeValue("rotation_amount_mod", record.rotation_amount_mod);
    element.GetAttributeValue("max_angle_change_mod", record.max_angle_change_mod);
}

// What both kinds of leg read alike: the foot and the error limits.
template <class Leg>
void ParseFoot(const XMLElement& element, Leg& leg)
{
    // Both foot bones are optional: ParseLeg and ParseDoubleLeg drop a leg for a missing joint,
    // but not for a missing foot.
    ReadBone(element, "foot_bone_name", leg.foot);
    ReadBone(element, "foot_bone_center_name", leg.foot_centre);
    element.GetAttributeValue("foot_max_rotation_speed", leg.foot_max_rotation_speed);
    element.GetAttributeValue("min_joint_target_distance", leg.min_joint_target_distance);
    element.GetAttributeValue("max_effector_error_change", leg.max_effector_error_change);
    leg.max_target_height = kLegMaxTargetHeight;
}

// The same fields copied into a leg chain.
template <class Leg>
void CopyFoot(const Leg& from, IKLegChainStruct& leg)
{
    // No attribute is parsed into the reference; it keeps the CRC that the constructors of the leg
    // records set. The foot bone itself is not copied here, because the two kinds of chain take it
    // in different ways.
    leg.m_reference = from.reference;
    leg.m_foot_centre = from.foot_centre;
    leg.m_foot_max_rotation_speed = from.foot_max_rotation_speed;
    leg.m_min_joint_target_distance = from.min_joint_target_distance;
    leg.m_max_effector_error_change = from.max_effector_error_change;
    leg.m_max_target_height = from.max_target_height;
    leg.m_analytical = true;
}

// Adds one leg to the record, or nothing when any of its three joint bones is unnamed. The
// unique_ptr frees the half-read leg on that early return.
void ParseLeg(const XMLElement& element, LegIkInitStruct& record)
{
    auto leg = std::make_unique<LegIkLegAnalyticalInitStruct>();
    // Every bone is read, so that each one missing is reported.
    bool bones = ReadBone(element, "start_bone_name", leg->start);
    bones &= ReadBone(element, "mid_bone_name", leg->middle);
    bones &= ReadBone(element, "effector_bone_name", leg->effector);
    if (!bones) return;
    ParseFoot(element, *leg);
    element.GetAttributeValue("max_start_target_dist_percent", leg->max_start_target_dist_percent);
    element.GetAttributeValue("raycast_up", leg->ray_up);
    element.GetAttributeValue("raycast_down", leg->ray_down);
    element.GetAttributeValue("use_for_body_positioning", leg->use_for_body);
    // From here the record owns the leg and its destructor deletes it.
    record.legs.Add(leg.release());
}

// Works like ParseLeg with two joint chains, so six bones have to be named before the leg counts.
// It goes into a list of its own, which Init walks after the single legs.
void ParseDoubleLeg(const XMLElement& element, LegIkInitStruct& record)
{
    auto leg = std::make_unique<LegIkLegAnalyticalDoubleInitStruct>();
    bool bones = ReadBone(element, "top_start_bone_name", leg->top_start);
    bones &= ReadBone(element, "top_mid_bone_name", leg->top_middle);
    bones &= ReadBone(element, "top_effector_bone_name", leg->top_effector);
    bones &= ReadBone(element, "bottom_start_bone_name", leg->bottom_start);
    bones &= ReadBone(element, "bottom_mid_bone_name", leg->bottom_middle);
    bones &= ReadBone(element, "bottom_effector_bone_name", leg->bottom_effector);
    if (!bones) return;
    ParseFoot(element, *leg);
    element.GetAttributeValue("top_effector_move_amount", leg->top_effector_move_amount);
    record.double_legs.Add(leg.release());
}

}  // namespace

// The reference is filled at construction because the parser has no attribute for it and CopyFoot
// reads it for every leg.
LegIkLegAnalyticalInitStruct::LegIkLegAnalyticalInitStruct() : reference(CalcStringCRC32("pine_pos")) {}

LegIkLegAnalyticalDoubleInitStruct::LegIkLegAnalyticalDoubleInitStruct() : reference(CalcStringCRC32("pine_pos")) {}

// The lists hold plain pointers released to them by the two leg parsers, so they are freed here
// and nowhere else in the set-up.
LegIkInitStruct::~LegIkInitStruct()
{
    for (LegIkLegAnalyticalInitStruct* leg : legs) delete leg;
    for (LegIkLegAnalyticalDoubleInitStruct* leg : double_legs) delete leg;
}

// Returns a new record that the caller must delete. It is never null: without an element the
// record comes back with its initial values. Children may come in any order; each complete leg
// element adds a leg, while a repeated snap or rotate element writes over the same fields again.
// Children with other names are passed over.
LegIkInitStruct* asLegIKAnimableObject::ParseXMLElementToStruct(const XMLElement* element)
{
    auto* record = new LegIkInitStruct;
    if (!element) return record;
    element->GetAttributeValue("pelvis_error_change_speed", record->pelvis_error_change_speed);
    for (const XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        if (std::strcmp(name, "snap_to_ground") == 0)
            ParseSnap(*child, *record);
        else if (std::strcmp(name, "quadrupped_rotate") == 0)
            ParseFourLegged(*child, *record);
        else if (std::strcmp(name, "leg_analytical") == 0)
            ParseLeg(*child, *record);
        else if (std::strcmp(name, "leg_analytical_double") == 0)
            ParseDoubleLeg(*child, *record);
    }
    return record;
}

// Builds the chains from values copied out of the record, and keeps no pointer to the record or
// its legs. A null record leaves the object untouched.
void asLegIKAnimableObject::Init(const LegIkInitStruct* record)
{
    if (!record) return;
    m_pelvis_error_change_speed = record->pelvis_error_change_speed;
    if (record->four_legged_rotation) {
        m_four_legged = true;
        m_type = LEG_IK_FOUR_LEGGED;
        m_pelvis = record->pelvis;
        m_front_ray_bone = record->front_ray_bone;
        m_rear_ray_bone = record->rear_ray_bone;
        m_rotation_amount_mod = record->rotation_amount_mod;
        m_max_angle_change_mod = record->max_angle_change_mod;
        m_rotation_centre = record->rotation_centre;
        m_four_legged_ray_up = record->four_legged_ray_up;
        m_four_legged_ray_down = record->four_legged_ray_down;
    }
    m_snap_bone1 = record->snap_bone1;
    m_snap_bone2 = record->snap_bone2;
    m_snap_ray_up = record->snap_ray_up;
    m_snap_ray_down = record->snap_ray_down;

    for (const LegIkLegAnalyticalInitStruct* from : record->legs) {
        auto* leg = new IKLegChainStruct;
        // The chain's bone list holds the start and middle joints only; the effector has its own
        // field.
        leg->m_bones.Add(from->start);
        leg->m_bones.Add(from->middle);
        leg->m_effector = from->effector;
        leg->m_foot = from->foot;
        CopyFoot(*from, *leg);
        leg->m_ray_up = from->ray_up;
        leg->m_ray_down = from->ray_down;
        leg->m_use_for_body = from->use_for_body;
        m_legs.Add(leg);
    }
    for (const LegIkLegAnalyticalDoubleInitStruct* from : record->double_legs) {
        auto* leg = new IKDoubleLegChainStruct;
        // The foot goes in with the six joints here, whereas a single leg sets m_foot directly.
        // CopyFoot then fills what both kinds share.
        leg->SetBones(from->top_start, from->top_middle, from->top_effector, from->bottom_start, from->bottom_middle,
                      from->bottom_effector, from->foot);
        CopyFoot(*from, *leg);
        // CopyFoot sets the flag on the chain it was given, so the one returned by Top() is marked
        // separately.
        leg->Top().m_analytical = true;
        m_legs.Add(leg);
    }
    // Runs after both loops so that single and double legs alike get the object.
    for (IKLegChainStruct* leg : m_legs) leg->SetAnimableObject(GetBaseAnimableObject());
    m_error_shown = false;

    int count = m_legs.GetCount();
    // One ray for each entry of m_legs, a double leg counting once, then two for the snap bones
    // and two for the front and rear of a four-legged body. Four legs with both extras make 4 + 2
    // + 2 = 8 rays.
    if (m_snap_bone1 != tvk::kNone32 && m_snap_bone2 != tvk::kNone32) count += 2;
    if (m_type == LEG_IK_FOUR_LEGGED) count += 2;
    m_rays.SetCount(count);
    m_rays.SetFrequency(kLegRayFrequency);
}
