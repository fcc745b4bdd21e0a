// AnimationMixerLayers.cpp: the mixer's physical and node-animation members: the ragdoll switch,
// node clips and the all-dynamic root.
#include <cstdarg>

#include "anim/AnimActorSeam.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "anim/asPhysicalAnimableObject.h"
#include "objects/CollidableObject.h"
#include "physics/PhySystem.h"

namespace {

// The entries of the asked categories that a node query looks through, at most.
constexpr int32_t kMaxNodeQueryEntries = 2048;

asPhysicalAnimableObject* PhysicalMember(asAbstractAnimableObject* chain)
{
    // The cast is unchecked, so it relies on the member registered under "Physical" being this
    // type. A null chain gives null, which lets callers test the result alone.
    return chain ? static_cast<asPhysicalAnimableObject*>(chain->GetComponent("Physical")) : nullptr;
}

asNodeAnimationAnimableObject* NodeMember(asAbstractAnimableObject* chain)
{
    return chain ? static_cast<asNodeAnimationAnimableObject*>(chain->GetComponent("NodeAnimation")) : nullptr;
}

}  // namespace

bool asAnimationMixer::IsAllDynamicChain() const
{
    // A chain without a physical member counts as not all-dynamic, the same answer as one whose
    // member is keyframed.
    const asPhysicalAnimableObject* physical = PhysicalMember(m_chain);
    return physical && physical->IsAllDynamic();
}

bool asAnimationMixer::IsDynamic() { return IsAllDynamicChain(); }

void asAnimationMixer::SetOwnerMotionType(int32_t type)
{
    // A null owner and an owner that is not collidable both give a null cast, so either way the
    // call does nothing.
    auto* collidable = dynamic_cast<CollidableObject*>(m_owner);
    if (collidable) collidable->GetPhySystem()->SetMotionType(-1, PhyMotionType(type));
}

bool asAnimationMixer::MakePhysical()
{
    // A chain takes one physical member at most; a second call returns false and leaves
    // m_add_physics_after_transform as it was.
    if (!m_chain || PhysicalMember(m_chain)) return false;
    auto* physical = new asPhysicalAnimableObject();
    physical->SetAddToWorldPending(true);
    // The old chain becomes the source of the new member before m_chain is overwritten; in the
    // other order the only pointer to it would be lost.
    physical->SetSourceAnimableObject(m_chain);
    physical->SetAllDynamic(false);
    m_chain = physical;
    auto* collidable = dynamic_cast<CollidableObject*>(m_owner);
    if (!m_add_physics_after_transform && !tvk::AnimActorSeam::Get().IsSkinBeingApplied() && collidable) {
        collidable->GetPhySystem()->AddToWorld();
        SetOwnerMotionType(PHY_MOTION_KEYFRAMED);
    }
    // The request to wait lasts for one successful call, whether or not the block above ran.
    m_add_physics_after_transform = false;
    return true;
}

bool asAnimationMixer::SwitchToDynamic()
{
    asPhysicalAnimableObject* physical = PhysicalMember(m_chain);
    if (!physical) return false;
    // The body's motion type and the member's flag change together, so that IsDynamic, which reads
    // only the flag, agrees with the body.
    SetOwnerMotionType(PHY_MOTION_DYNAMIC);
    physical->SetAllDynamic(true);
    return true;
}

bool asAnimationMixer::SwitchToKeyframed()
{
    asPhysicalAnimableObject* physical = PhysicalMember(m_chain);
    if (!physical) return false;
    SetOwnerMotionType(PHY_MOTION_KEYFRAMED);
    physical->SetAllDynamic(false);
    return true;
}

bool asAnimationMixer::MakeNodeAnimable()
{
    // Wraps the chain as MakePhysical does: the new member becomes the head, and later lookups by
    // component name start from it.
    if (!m_chain || NodeMember(m_chain)) return false;
    auto* node = new asNodeAnimationAnimableObject();
    node->SetSourceAnimableObject(m_chain);
    m_chain = node;
    return true;
}

bool asAnimationMixer::ResetNodeAnimations()
{
    asNodeAnimationAnimableObject* node = NodeMember(m_chain);
    if (!node) return false;
    node->StopAllNodeAnimations();
    return true;
}

bool asAnimationMixer::PlayNodeAnimation(uint32_t nodeKey, int32_t index, bool looping)
{
    asNodeAnimationAnimableObject* node = NodeMember(m_chain);
    // Special animations are refused because the speed below comes from a description, and ClipOf
    // gives none for them.
    if (!node || m_descriptor.isNull() || index < 0 || index >= kSpecialBase) return false;
    const asAnimationDescription* description = nullptr;
    SPtrReference<asAnimation> clip = ClipOf(index, &description);
    if (clip.isNull() || !description) return false;
    auto* instance = new asAnimationInstance(clip, looping);
    instance->SetSpeed(description->speed);
    node->PlayNodeAnimation(instance, nodeKey, true);
    return true;
}

bool asAnimationMixer::IsPlayingNodeAnimation(int32_t count, ...)
{
    asNodeAnimationAnimableObject* node = NodeMember(m_chain);
    const asAnimationInstance* instance = node ? node->GetCurrentInstance() : nullptr;
    if (!instance || m_descriptor.isNull()) return false;
    va_list names;
    va_start(names, count);
    // The translated categories are left in the shared s_category_indices, so the loop below must
    // use them before another category query overwrites them.
    const int32_t translated = GetCategoryIndices(count, names);
    va_end(names);
    // The node clip is an entry's when it plays that entry's clip.
    int32_t looked = 0;
    for (int32_t e = 0; e < m_descriptor->GetAnimationCount() && looked < kMaxNodeQueryEntries; ++e) {
        if (!m_descriptor->IsInCategories(e, translated, s_category_indices)) continue;
        // Only entries in the asked categories use up the limit; those skipped above cost nothing.
        ++looked;
        const asAnimationDescription* description = m_descriptor->GetAnimationDescription(e);
        // Clips are compared by identity, not by index: an entry matches even if the clip was
        // started through another entry that shares it.
        if (description && description->clip.get() == instance->GetClip()) return true;
    }
    return false;
}
