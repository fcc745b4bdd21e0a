// ActorMixerChain.cpp: the actor mixer's set-up, its creature chain and the switches of the chain's
// members.
#include <cstring>

#include "anim/AnimActorSeam.h"
#include "anim/MorphBindings.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimalTiltAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asHybridAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asLegIKAnimableObject.h"
#include "anim/asLookAtAnimableObject.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "anim/asProceduralAnimableObject.h"
#include "anim/asRandomHitAnimableObject.h"
#include "files/XMLElement.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "objects/CollidableObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhySystem.h"

namespace {

// Node clips fade in and out over this long.
constexpr float kNodeClipRamp = 0.2f;

// A missing attribute gives null, which the Add functions called with the result ignore.
const char* NameAttribute(const XMLElement& element)
{
    const XMLAttribute* name = element.GetAttribute("name");
    return name ? name->GetValue() : nullptr;
}

// The cast is unchecked, so the component name and the Member type must belong together. A missing
// component gives null, which callers have to expect, because several layers are optional.
template <class Member>
Member* FindMember(asAbstractAnimableObject* chain, const char* name)
{
    return chain ? static_cast<Member*>(chain->GetComponent(name)) : nullptr;
}

}  // namespace

asActorAnimationMixer::asActorAnimationMixer() = default;

asActorAnimationMixer::~asActorAnimationMixer() = default;

// Bones are kept as name hashes, in the order given and without a check for duplicates. They reach
// the procedural layer when AddBones runs, so a bone added after that has no effect until the next
// AddBones.
void asActorAnimationMixer::AddAimingBone(const char* name)
{
    if (name) m_aiming_bones.Add(CalcStringCRC32(name));
}

void asActorAnimationMixer::AddLookAtBone(const char* name)
{
    if (name) m_look_at_bones.Add(CalcStringCRC32(name));
}

// There is one head bone, so a later call replaces the earlier one, unlike the lists above.
void asActorAnimationMixer::AddHeadBone(const char* name)
{
    if (name) m_head_bone = CalcStringCRC32(name);
}

void asActorAnimationMixer::AddHeadLookBone(const char* name)
{
    if (name) m_head_look_bone = CalcStringCRC32(name);
}

// Runs before CreateAnimableObject, which turns the setups stored here into layers. Repeated bone
// tags add up, while a repeated ik, look_at_ex or random_hit tag frees the earlier setup and takes
// its place.
void asActorAnimationMixer::ParseXMLElement(XMLElement* element)
{
    asAnimationMixer::ParseXMLElement(element);
    if (!element) return;
    for (const XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        const char* tag = child->GetName();
        if (!tag) continue;
        if (std::strcmp(tag, "aiming_bone") == 0)
            AddAimingBone(NameAttribute(*child));
        else if (std::strcmp(tag, "look_at_bone") == 0)
            AddLookAtBone(NameAttribute(*child));
        else if (std::strcmp(tag, "head_bone") == 0)
            AddHeadBone(NameAttribute(*child));
        else if (std::strcmp(tag, "head_look_bone") == 0)
            AddHeadLookBone(NameAttribute(*child));
        else if (std::strcmp(tag, "ik") == 0)
            m_leg_ik_setup.reset(asLegIKAnimableObject::ParseXMLElementToStruct(child));
        else if (std::strcmp(tag, "look_at_ex") == 0)
            m_look_at_setup.reset(asLookAtAnimableObject::ParseXMLElementToStruct(child));
        else if (std::strcmp(tag, "random_hit") == 0)
            m_random_hit_setup.reset(asRandomHitAnimableObject::ParseIgnoreBones(child));
        else if (std::strcmp(tag, "tilt_in_turns") == 0)
            child->GetAttributeValue("enabled", m_tilt_in_turns);
    }
}

// Builds the chain from the inside out: pose, procedural, then tilt, leg IK, look-at and random
// hit where wanted. Each new layer takes the chain so far as its source and becomes the new outer
// end, so the order of the blocks is the order in which the layers sit on the pose.
void asActorAnimationMixer::CreateAnimableObject()
{
    GeometricObject* owner = GetOwner();
    // Stands before the early return, so the collision body leaves the world even when a chain
    // exists already or there is no mesh container.
    if (auto* collidable = dynamic_cast<CollidableObject*>(owner)) collidable->GetPhySystem()->RemoveFromWorld();
    MeshContainer* container = GetMeshContainer();
    if (GetAnimableObject() || !container) return;

    asBaseAnimableObject* pose = nullptr;
    // Hybrid wins when both switches are set. AdvanceTime asks in the same order, so keep the two
    // alike.
    if (GetHybridAnimable())
        pose = new asHybridAnimableObject();
    else if (GetPinPos())
        pose = new asPinPosBlenderAnimableObject();
    else
        pose = new asKeyframedAnimableObject();
    pose->SetOwner(owner);
    pose->SetMeshContainer(container);

    auto* procedural = new asProceduralAnimableObject();
    procedural->SetSourceAnimableObject(pose);
    asAbstractAnimableObject* chain = procedural;
    // Without the tag, or with a switch left off, the layer is absent altogether and lookups for
    // it give null.
    if (m_tilt_in_turns) {
        auto* tilt = new asAnimalTiltAnimableObject();
        tilt->SetSourceAnimableObject(chain);
        chain = tilt;
    }
    if (m_leg_ik_setup) {
        auto* ik = new asLegIKAnimableObject(LEG_IK_PLAIN);
        ik->SetSourceAnimableObject(chain);
        // The mixer keeps the setup and lends the layer a plain pointer to it.
        ik->Init(m_leg_ik_setup.get());
        chain = ik;
    }
    if (m_look_at_setup) {
        auto* look = new asLookAtAnimableObject();
        look->SetSourceAnimableObject(chain);
        look->ApplySetup(*m_look_at_setup);
        chain = look;
    }
    if (owner && owner->GetType() == OT_ANIMAL) {
        auto* hit = new asRandomHitAnimableObject();
        hit->SetSourceAnimableObject(chain);
        // The list is null when no random_hit tag was read; the layer is still added for an
        // animal.
        hit->SetIgnoreList(m_random_hit_setup.get());
        chain = hit;
    }
    // The chain must be set before AddBones, which finds the procedural layer by searching the
    // mixer's current chain. Called earlier, it would find none and return without setting up the
    // aim and look chains.
    SetChain(chain);
    AddBones();
    // Node animations get their layer here in multiplayer and in the editor. Without that layer
    // PlayNodeAnimation returns false.
    if (SessionManager::IsMultiplayer() || g_is_editor_version) MakeNodeAnimable();
    MakeDeltaAnimable();
    MakePhysical();
}

// Caches the layers that are needed on every step, so they are not searched by name each time. The
// cache holds while both the chain pointer and the change count are the same; the count is needed
// because layers inside a chain can change while its outer end stays put. With no chain the
// members are refilled with null.
const asActorAnimationMixer::ChainMembers& asActorAnimationMixer::Members() const
{
    asAbstractAnimableObject* chain = GetAnimableObject();
    const uint64_t changes = MorphBindings::GetChangeCount();
    if (chain && chain == m_members.chain && changes == m_members.changes) return m_members;
    m_members.chain = chain;
    m_members.changes = changes;
    m_members.procedural = FindMember<asProceduralAnimableObject>(chain, "Procedural");
    m_members.ik = FindMember<asLegIKAnimableObject>(chain, "IK");
    m_members.look = FindMember<asLookAtAnimableObject>(chain, "LookAtEx");
    m_members.node = FindMember<asNodeAnimationAnimableObject>(chain, "NodeAnimation");
    // This lookup checks the type as well: a component of another class under the same name gives
    // null.
    m_members.tilt = chain ? dynamic_cast<asAnimalTiltAnimableObject*>(chain->GetComponent("AnimalTilt")) : nullptr;
    return m_members;
}

asProceduralAnimableObject* asActorAnimationMixer::ProceduralMember() const { return Members().procedural; }

asAnimalTiltAnimableObject* asActorAnimationMixer::TiltMember() const { return Members().tilt; }

// Fills chain 0 for the aim and chain 1 for the look, the numbers UpdateTrack is called with.
// RebindMeshes runs it again after a change of container. The chain count comes first, so that
// both chains exist when bones are added to them.
void asActorAnimationMixer::AddBones()
{
    asProceduralAnimableObject* procedural = ProceduralMember();
    if (!procedural) return;
    procedural->SetChainCount(2);
    for (uint32_t bone : m_aiming_bones) procedural->AddChainBone(0, bone);
    // The aim's tip is the same pin_shot that UpdateAimBase reads as the start of a non-player's
    // aim line.
    procedural->SetChainTipBone(0, CalcStringCRC32("pin_shot"));
    for (uint32_t bone : m_look_at_bones) procedural->AddChainBone(1, bone);
    procedural->SetChainTipBone(1, CalcStringCRC32("Bip01 Head"));
}

// Everything that feeds the chain is updated before the chain itself advances, so targets, weights
// and step lengths belong to the same step. Moving the final call up would show them one step
// late.
void asActorAnimationMixer::AdvanceTime(float dt)
{
    asAbstractAnimableObject* chain = GetAnimableObject();
    if (!chain) return;
    UpdateAiming(dt);
    UpdateLookAt(dt);
    tvk::AnimActorSeam& actors = tvk::AnimActorSeam::Get();
    // While this flag is set, the IK and look-at layers keep the step length they were last given.
    if (!actors.GetFlagForMixer()) {
        UpdateLegIk(dt);
        UpdateLookAtEx(dt);
    }
    UpdateNodeAnimationsWeights();
    CheckSlave();
    UpdateWeights();
    UpdateDeltaWeights();
    GeometricObject* owner = GetOwner();
    // A shortcut for owners whose pose is not needed in full: the root motion of the pose layer
    // advances and the rest of the chain is skipped. The tracks and weights above have been
    // updated by then, so they stay current.
    if (owner && actors.MixerCanComputePinPosOnly(*owner)) {
        if (GetHybridAnimable()) {
            if (auto* hybrid = FindMember<asHybridAnimableObject>(chain, "Hybrid")) hybrid->AdvanceRootMotion(dt);
        } else if (auto* blender = FindMember<asPinPosBlenderAnimableObject>(chain, "PinPosBlender")) {
            blender->AdvanceRootMotion(dt);
        }
        return;
    }
    chain->AdvanceTime(dt);
}

// Shapes the clip's weight as a ramp up, a plateau at 1 and a ramp down. In a clip of 2 seconds,
// position 0.05 gives 0.25, position 1 gives 1 and position 1.9 gives 0.5.
void asActorAnimationMixer::UpdateNodeAnimationsWeights()
{
    asNodeAnimationAnimableObject* node = Members().node;
    asAnimationInstance* clip = node ? node->GetCurrentInstance() : nullptr;
    if (!clip) return;
    const float p = clip->GetTimePos(), length = clip->GetLength();
    float weight = 1.0f;
    if (p < kNodeClipRamp)
        weight = p / kNodeClipRamp;
    else if (length - p < kNodeClipRamp)
        weight = (length - p) / kNodeClipRamp;
    // Past the end of the clip the weight comes out negative. It is not applied then, but it still
    // meets the removal test below.
    if (weight >= 0.0f) clip->SetWeight(weight);
    // The weight is near 0 at the start of a clip too, so the remaining time has to be tested as
    // well; otherwise a clip that has just begun would be removed. The clip is not used after its
    // removal.
    if (weight < tvk::kMinBlendWeight && length - p < kNodeClipRamp) node->RemoveInstance(clip);
}

bool asActorAnimationMixer::PlayAnimationExF(float speed, float blendTime, float curveStrength, bool stopOld,
                                             int32_t mode, int32_t index, const asAnimationDescription* description)
{
    const bool played =
        asAnimationMixer::PlayAnimationExF(speed, blendTime, curveStrength, stopOld, mode, index, description, 0.0f,
                                           true);
    // The pin collision is switched on whether or not the animation could be played.
    if (GetOwner()) tvk::AnimActorSeam::Get().SetPinPosCollision(*GetOwner(), true);
    return played;
}

bool asActorAnimationMixer::PlayNodeAnimation(uint32_t node, int32_t index, bool looping)
{
    auto* member = FindMember<asNodeAnimationAnimableObject>(GetAnimableObject(), "NodeAnimation");
    if (!member) return false;
    // The old node animation is stopped before the new one starts, because
    // UpdateNodeAnimationsWeights fades just the one current instance.
    if (member->GetCurrentInstance()) member->StopAllNodeAnimations();
    return asAnimationMixer::PlayNodeAnimation(node, index, looping);
}

// ---- The chain's members ------------------------------------------------------------------------

void asActorAnimationMixer::UpdateLegIk(float dt)
{
    // The layer gets no step by itself here; the value is stored for its next advance, so this has
    // to run before the chain's AdvanceTime.
    if (asLegIKAnimableObject* ik = Members().ik) ik->m_time_step = dt;
}

void asActorAnimationMixer::UpdateLookAtEx(float dt)
{
    if (asLookAtAnimableObject* look = Members().look) look->m_frame_step = dt;
}

void asActorAnimationMixer::LookAtEx(const VECTOR3& point)
{
    auto* look = FindMember<asLookAtAnimableObject>(GetAnimableObject(), "LookAtEx");
    if (!look) return;
    // The target is in place before the look starts. Without a look-at layer the request is
    // dropped silently.
    look->SetTargetPosition(point);
    look->StartLookAt();
}

void asActorAnimationMixer::LookAtEx(TransformObject* object)
{
    auto* look = FindMember<asLookAtAnimableObject>(GetAnimableObject(), "LookAtEx");
    if (!look) return;
    look->SetTargetObject(object);
    look->StartLookAt();
}

void asActorAnimationMixer::StopLookAtEx()
{
    if (auto* look = FindMember<asLookAtAnimableObject>(GetAnimableObject(), "LookAtEx")) look->StopFading();
}

void asActorAnimationMixer::StopLookAtExInstant()
{
    if (auto* look = FindMember<asLookAtAnimableObject>(GetAnimableObject(), "LookAtEx")) look->StopInstant();
}

bool asActorAnimationMixer::IsLookingAtEx()
{
    auto* look = FindMember<asLookAtAnimableObject>(GetAnimableObject(), "LookAtEx");
    return look && look->IsActive();
}

// Turning off clears the flag and leaves the rest of the layer alone. Turning on also calls
// Initialize, after the flag is set. The body rotation pair below works the same way.
void asActorAnimationMixer::IkTurnOff()
{
    if (auto* ik = FindMember<asLegIKAnimableObject>(GetAnimableObject(), "IK")) ik->m_ik_enabled = false;
}

void asActorAnimationMixer::IkTurnOn()
{
    auto* ik = FindMember<asLegIKAnimableObject>(GetAnimableObject(), "IK");
    if (!ik) return;
    ik->m_ik_enabled = true;
    ik->Initialize(false);
}

void asActorAnimationMixer::IkTurnOffBodyrot()
{
    if (auto* ik = FindMember<asLegIKAnimableObject>(GetAnimableObject(), "IK")) ik->m_body_enabled = false;
}

void asActorAnimationMixer::IkTurnOnBodyrot()
{
    auto* ik = FindMember<asLegIKAnimableObject>(GetAnimableObject(), "IK");
    if (!ik) return;
    ik->m_body_enabled = true;
    ik->Initialize(false);
}

// False also means that the chain has no IK layer, in which case IkTurnOn has no effect.
bool asActorAnimationMixer::IkIsTurnedOn()
{
    auto* ik = FindMember<asLegIKAnimableObject>(GetAnimableObject(), "IK");
    return ik && ik->m_ik_enabled;
}

bool asActorAnimationMixer::IkIsTurnedBodyrotOn()
{
    auto* ik = FindMember<asLegIKAnimableObject>(GetAnimableObject(), "IK");
    return ik && ik->m_body_enabled;
}

// CreateAnimableObject adds the random hit layer for animals; without that layer the call does
// nothing.
void asActorAnimationMixer::RandomHitRotation(float amplitude, float timeIn, float timeOut)
{
    if (auto* hit = FindMember<asRandomHitAnimableObject>(GetAnimableObject(), "RandomHit"))
        hit->RandomHitRotation(amplitude, timeIn, timeOut);
}

// ---- Bound meshes -------------------------------------------------------------------------------

bool asActorAnimationMixer::SetBindedHidden(uint32_t key, bool hidden)
{
    asAbstractAnimableObject* chain = GetAnimableObject();
    asBaseAnimableObject* base = chain ? chain->GetBaseAnimableObject() : nullptr;
    MeshContainer* container = GetMeshContainer();
    const MeshContainer::BindList* keys = container ? container->GetBindCrcList() : nullptr;
    // False means that there was nothing to search. A key that matches no mesh still gives true,
    // so the result does not tell whether a mesh was switched.
    if (!base || !keys || container->GetMeshList().IsEmpty()) return false;
    // A mesh and its key share an index, which is also the renderable index in the pose. Both
    // counts bound the loop, in case the lists differ in length. It does not stop at the first
    // hit, so meshes bound under the same key are switched together.
    for (int32_t i = 0; i < keys->GetCount() && i < container->GetMeshList().GetCount(); ++i) {
        if ((*keys)[i] != key) continue;
        if (hidden)
            base->HideRenderableObject(i);
        else
            base->UnhideRenderableObject(i);
    }
    return true;
}

bool asActorAnimationMixer::HideBindedObject(uint32_t key) { return SetBindedHidden(key, true); }

bool asActorAnimationMixer::UnhideBindedObject(uint32_t key) { return SetBindedHidden(key, false); }

// Anything that cannot be found counts as hidden: no chain, no meshes or an unknown key all give
// true.
bool asActorAnimationMixer::IsBindedObjectHidden(uint32_t key)
{
    asAbstractAnimableObject* chain = GetAnimableObject();
    asBaseAnimableObject* base = chain ? chain->GetBaseAnimableObject() : nullptr;
    MeshContainer* container = GetMeshContainer();
    const MeshContainer::BindList* keys = container ? container->GetBindCrcList() : nullptr;
    if (!base || !keys || container->GetMeshList().IsEmpty()) return true;
    // The first mesh with the key answers for the others, which fits SetBindedHidden switching
    // them together.
    for (int32_t i = 0; i < keys->GetCount() && i < container->GetMeshList().GetCount(); ++i)
        if ((*keys)[i] == key) return base->IsRenderableObjectHidden(i);
    return true;
}
