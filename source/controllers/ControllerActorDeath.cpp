// Death of csControllerActor: the ragdoll, the death clip of a special hit, and where a hit counts
// as special (groin, neck).
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/MeshContainer.h"
#include "anim/asPhysicalAnimableObject.h"
#include "controllers/ControllerActor.h"
#include "foundation/CRC32.h"
#include "objects/ActorSeam.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyCharacter.h"

namespace {

// Farthest a hit may lie from the pelvis bone and still count as a groin hit; a hit 0.3 away fails
// even on the right side.
constexpr float kPelvisReach = 0.25f;
// Cosine limit between the hit offset and the spine bone's x axis: 0.9 leaves a cone of about 26
// degrees around that axis.
constexpr float kSpineCone = 0.9f;

uint32_t Crc(const char* name) { return CalcStringCRC32(name); }

}  // namespace

// The weapon is dropped before the way of dying is chosen, so both ways start unarmed. The death
// clip needs a special hit, properties that allow it, a non-player actor and violence switched on;
// if one of these is lacking, the actor goes straight to the ragdoll.
void csControllerActor::Die(DamageInfo& info)
{
    if (m_human_actor && !m_human_actor->IsDropedWeapon()) m_human_actor->DropWeapon();
    const ActorProperties* properties = m_actor ? m_actor->GetActorProperties() : nullptr;
    // The code is read only when the mask says it was set, and a code of 0 still means an ordinary
    // hit.
    const bool special = (info.GetMask() & DamageInfo::SPECIAL_HIT) && info.GetSpecialHit() != 0;
    if (special && properties && properties->GetPlayAnimSpecialDeath() && m_actor && !m_actor->IsPlayer() &&
        tvk::ActorGameHost::Get().IsViolenceOn())
        AnimationDie(info);
    else
        PhysicsDie(info, true);
}

// Neither argument is used: the ragdoll is the same for every kind of damage.
void csControllerActor::PhysicsDie(DamageInfo&, bool)
{
    BecomeRagdoll();
    if (m_human_actor) m_human_actor->PlayExpressionName("Death", true);
}

// Reached from PhysicsDie at once, or from AdvanceTime when a death clip is running out.
void csControllerActor::BecomeRagdoll()
{
    // The reset enables collision as for a living actor; the capsule leaves after it.
    ResetState(false);
    if (m_actor) m_actor->GetPhyCharacter().SuspendCollision();
    // With -1 AdvanceTime stops moving the capsule, and AfterAdvanceTime reads position and yaw
    // back from the chain instead.
    m_character_state = -1;
    asActorAnimationMixer* mixer = Mixer();
    if (mixer) mixer->SwitchToDynamic();
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    if (auto* physical = chain ? dynamic_cast<asPhysicalAnimableObject*>(chain->GetComponent("Physical")) : nullptr)
        physical->SetAllDynamic(true);
    TraceRagdollStart();
}

// Draws a random clip that is filed under death, under the actor's current stage and under the
// zone hit. The clip only starts here; AdvanceTime watches for its end and then makes the ragdoll.
void csControllerActor::AnimationDie(DamageInfo& info)
{
    const asAnimationDescriptor* descriptor = Descriptor();
    const char* zone = nullptr;
    if (info.GetSpecialHit() == kSpecialHitGenitals) zone = "genitals";
    else if (info.GetSpecialHit() == kSpecialHitNeckUp || info.GetSpecialHit() == kSpecialHitNeckDown) zone = "neck";
    int32_t index = -1;
    // A stage of kNone must not reach the lookup below, where the stage is an index into the
    // category table.
    if (descriptor && m_anim_states && zone && GetStage() != kNone) {
        const int32_t categories[3] = {CategoryIndex("death"), m_anim_states->GetCategoryIndices()[AAS_STAGE][GetStage()],
                                       CategoryIndex(zone)};
        index = RandomAnimation(3, categories);
    }
    // One exit for an unknown hit code, absent animation data, no stage, or no clip in all three
    // categories. Past it the descriptor is known to exist, because the index is only drawn when
    // it does.
    if (index < 0) {
        PhysicsDie(info, true);
        return;
    }
    const asAnimationDescription* description = descriptor->GetAnimationDescription(index);
    // The clip goes into the slave slot because AdvanceTime asks IsFinishingSlave to learn when to
    // let the body fall.
    Mixer()->PlayAnimationExF(description->speed, description->blend_time, description->blend_curve_strength, true,
                              asAnimationMixer::AM_SLAVE, index, description);
}

// Names the bone whose axes judge a hit: both thighs are judged in the pelvis frame, head and
// upper spine in their own, and 0 means the bone has no special zone.
uint32_t csControllerActor::SpecialHitFrameBone(uint32_t boneCrc)
{
    static const uint32_t pelvis = Crc("Bip01 Pelvis");
    if (boneCrc == pelvis || boneCrc == Crc("Bip01 L Thigh") || boneCrc == Crc("Bip01 R Thigh")) return pelvis;
    if (boneCrc == Crc("Bip01 Head") || boneCrc == Crc("Bip01 Spine1")) return boneCrc;
    return 0;
}

// Position and rotation must belong to the bone SpecialHitFrameBone returns, not to the bone
// struck: for a thigh they are the pelvis's.
int32_t csControllerActor::SpecialHitCodeAt(uint32_t boneCrc, const VECTOR3& bonePosition, const QUAT& boneRotation,
                                            const VECTOR3& hitPosition, const VECTOR3& direction)
{
    const uint32_t frame = SpecialHitFrameBone(boneCrc);
    const VECTOR3 offset = hitPosition - bonePosition;
    // A hit exactly at the bone has no side to judge.
    if (frame == 0 || !(mtLengthSq(offset) > 0.0f)) return 0;
    const VECTOR3 unit = Normalize(offset);
    // The bone's axes in world space, so that the dot products below tell on which side of the
    // bone the hit lies.
    const VECTOR3 x = boneRotation * VECTOR3(1.0f, 0.0f, 0.0f);
    const VECTOR3 y = boneRotation * VECTOR3(0.0f, 1.0f, 0.0f);
    const VECTOR3 z = boneRotation * VECTOR3(0.0f, 0.0f, 1.0f);
    if (frame == Crc("Bip01 Pelvis")) {
        // The blow must travel against the bone's z axis and land on its negative x side. Only
        // signs matter for these two tests, while the reach is measured on the full offset.
        const bool groin = mtDot(direction, z) < 0.0f && mtDot(unit, x) < 0.0f && mtLength(offset) <= kPelvisReach;
        return groin ? kSpecialHitGenitals : 0;
    }
    if (frame == Crc("Bip01 Head")) {
        // Only the negative x side of the head counts. The y side then picks the code, and a y of
        // exactly 0 falls to kSpecialHitNeckDown.
        if (mtDot(unit, x) >= 0.0f) return 0;
        return mtDot(unit, y) > 0.0f ? kSpecialHitNeckUp : kSpecialHitNeckDown;
    }
    // Only the spine bone gets this far. A unit offset of (0.92, -0.24, 0.31) in bone axes passes
    // 0.9 on x, is positive on z and negative on y, so it gives kSpecialHitNeckDown.
    if (mtDot(unit, x) <= kSpineCone || mtDot(unit, z) <= 0.0f) return 0;
    return mtDot(unit, y) > 0.0f ? kSpecialHitNeckUp : kSpecialHitNeckDown;
}

// Works out the special code that Die later looks at. Each early return leaves the damage as it
// came, and a result of 0 is not written, so a code already set is not cleared.
void csControllerActor::CheckSpecialHit(DamageInfo& info)
{
    // All three bits have to be present, hence the comparison with the whole mask and not a test
    // for non-zero.
    const uint32_t needed = DamageInfo::HIT_PART_INDEX | DamageInfo::HIT_POSITION | DamageInfo::DIRECTION;
    asActorAnimationMixer* mixer = Mixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    if ((info.GetMask() & needed) != needed || !container || !chain) return;
    // The hit part is a physics body of the container; its object names the bone.
    const int32_t part = info.GetHitPartIndex();
    const int32_t* objects = container->GetRbToObjMap();
    if (!objects || part < 0 || part >= container->GetNumRigidBodies()) return;
    const int32_t object = objects[part];
    // The map may give no valid object for a body, and an object may have no name to hash.
    if (object < 0 || object >= container->GetObjectCount() || !container->GetObjectName(object)) return;
    const uint32_t bone = Crc(container->GetObjectName(object));
    const uint32_t frame = SpecialHitFrameBone(bone);
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // The pose is fetched for the frame bone, the struck bone itself goes to SpecialHitCodeAt,
    // which maps it again.
    if (frame == 0 || !chain->GetAffineParts(frame, &position, &rotation)) return;
    const int32_t code = SpecialHitCodeAt(bone, position, rotation, info.GetHitPosition(), info.GetDirection());
    if (code != 0) info.SetSpecialHit(code);
}

// ---- What a hit names

BaseObject* csControllerActor::HitAttacker(const DamageInfo& info)
{
    BaseObject* source = info.Has(DamageInfo::SOURCE) ? info.GetSource() : nullptr;
    if (!source) return nullptr;
    // An actor that strikes directly is its own attacker; a bullet is traced to its owner, and any
    // other source names nobody.
    if (source->GetType() == OT_ACTOR) return source;
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    if (source->GetType() == OT_BULLET && actors) return actors->GetBulletOwner(source);
    return nullptr;
}

// Returns the container's own string, or null when there is no mesh, the part is out of range or
// it maps to no object.
const char* csControllerActor::HitBoneName(const DamageInfo& info) const
{
    // The hit part is a physics body of the mesh, whose object names the bone.
    asActorAnimationMixer* mixer = Mixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    const int32_t part = info.GetHitPartIndex();
    const int32_t* objects = container ? container->GetRbToObjMap() : nullptr;
    if (!objects || part < 0 || part >= container->GetNumRigidBodies()) return nullptr;
    const int32_t object = objects[part];
    return object >= 0 && object < container->GetObjectCount() ? container->GetObjectName(object) : nullptr;
}
