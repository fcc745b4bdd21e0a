// The weapon's animations: which mixer plays, how a name becomes its hand-grip or launcher
// variant, playing, and what plays now.
#include <algorithm>
#include <string>

#include "actors/Actor.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "base/Log.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"

// Turns a clip name into playback on up to three kinds of mixer: the first-person weapon, the
// first-person hands, and whatever model currently shows the weapon. A play request first resolves
// the name to its hand-grip or launcher variant, then settles the speed, starts the hands, starts
// the weapon, and last restarts the attached items. Queries resolve the name the same way, so
// asking for "shot" also finds the variant that was started. The play path records in
// m_item_linked_anim whether a variant was wanted but not found, and hands and attachments act on
// that flag.
asAnimationMixer* wsWeapon::GetWeaponMixer() const
{
    ControllableObject* owner = GetOwnerObject();
    return owner ? tvk::WeaponPlayerHost::Get().GetWeaponMixer(owner) : nullptr;
}

asAnimationMixer* wsWeapon::GetHandsMixer() const
{
    ControllableObject* owner = GetOwnerObject();
    return owner ? tvk::WeaponPlayerHost::Get().GetHandsMixer(owner) : nullptr;
}

bool wsWeapon::IsOwnerFirstPerson()
{
    Actor* actor = GetOwnerActor();
    return actor && actor->IsFirstPersonView();
}

// Picks the model that shows the weapon: the item's own mixer without an owner or inventory, the
// first-person weapon mixer for the local player in first person or third-person combat, and
// otherwise the owning actor's mixer. The result can be null, so callers test it.
asAnimationMixer* wsWeapon::GetAnimationMixer()
{
    ControllableObject* owner = GetOwnerObject();
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    if (!owner || !host.HasInventory(owner)) return wsItem::GetAnimationMixer();
    if (IsOwnerLocalPlayer() &&
        (IsOwnerFirstPerson() || host.IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayThirdPersonCombat))) {
        // An inventory that builds no first-person mixer leaves the weapon its own model.
        asAnimationMixer* firstPerson = host.GetWeaponMixer(owner);
        return firstPerson ? firstPerson : wsItem::GetAnimationMixer();
    }
    Actor* actor = GetOwnerActor();
    return actor ? actor->GetAnimationMixer() : nullptr;
}

asAbstractAnimableObject* wsWeapon::GetAnimableObject()
{
    asAnimationMixer* mixer = GetAnimationMixer();
    return mixer ? mixer->GetAnimableObject() : nullptr;
}

// The hand grip wins over a mounted launcher, so a weapon with both asks for "hg_shot", not
// "gla_shot". The result is never null; an empty string means there is no variant to look for.
const char* wsWeapon::GetVariantPrefix() const
{
    if (m_handgrip) return "hg_";
    if (m_attachment_slots[kLauncherSlot] != -1) return "gla_";
    return "";
}

// The variant is looked up in the first-person weapon mixer even when the clip will play on
// another one. With a hand grip "shot" becomes "hg_shot" if that mixer knows it and stays "shot"
// if not. A null name counts as empty.
std::string wsWeapon::ChooseAnimationName(const char* name) const
{
    std::string plain = name ? name : "";
    const char* prefix = GetVariantPrefix();
    asAnimationMixer* mixer = GetWeaponMixer();
    if (!*prefix || !mixer) return plain;
    // Built to the name's own length: a long clip name never spills into a fixed buffer.
    std::string variant = std::string(prefix) + plain;
    return mixer->GetAnimationIndex(1, variant.c_str()) != -1 ? variant : plain;
}

// Without a weapon mixer the answer is 0, not the -1 that marks an unknown clip;
// PlayShootNodeAnimations tests the mixer itself before it uses the index.
int32_t wsWeapon::GetAnimationIndex(const char* name) const
{
    asAnimationMixer* mixer = GetWeaponMixer();
    if (!mixer) return 0;
    return mixer->GetAnimationIndex(1, ChooseAnimationName(name).c_str());
}

bool wsWeapon::IsPlayingAnimation(const char* name) const
{
    asAnimationMixer* mixer = GetWeaponMixer();
    if (!mixer) return false;
    return mixer->IsPlayingAnimation(1, ChooseAnimationName(name).c_str());
}

// A negative blend selects the plain play call, which takes no speed. With a blend of 0 or more
// the speed counts, and a negative one asks for the clip's described speed. The result speaks for
// the mixer from GetAnimationMixer only, so the hands may have started even when it is false.
bool wsWeapon::PlayAnimation(int32_t layer, const char* name, float blend, float speed)
{
    const std::string chosen = ChooseAnimationName(name);
    // The attached items replay the weapon's clip unless the weapon plays a clip of its own
    // for the stance or launcher they stand for.
    m_item_linked_anim = *GetVariantPrefix() != '\0' && chosen == (name ? name : "");
    asAnimationMixer* weaponMixer = GetWeaponMixer();
    asAnimationMixer* hands = GetHandsMixer();
    asAnimationMixer* mixer = GetAnimationMixer();
    // Points into chosen, which therefore has to outlive every play call below.
    const char* clip = chosen.c_str();
    // Speed falls back to 1.0 when the clip or its description is not found. The index is always
    // the weapon mixer's, while the item's own descriptor is preferred over that mixer's.
    if (blend >= 0.0f && speed < 0.0f) {
        speed = 1.0f;
        const int32_t index = weaponMixer ? weaponMixer->GetAnimationIndex(1, clip) : -1;
        SPtrReference<asAnimationDescriptor> descriptor = GetAnimationDescriptor();
        if (descriptor.isNull() && weaponMixer) descriptor = weaponMixer->GetAnimationDescriptor();
        const asAnimationDescription* description =
            index != -1 && !descriptor.isNull() ? descriptor->GetAnimationDescription(index) : nullptr;
        if (description) speed = description->speed;
    }
    // With the flag set the hands do not get the clip. They return to their master animation, and
    // only if the weapon mixer was in a slave clip before this call, since the weapon's new clip
    // starts further down.
    if (hands) {
        if (!m_item_linked_anim) {
            if (blend >= 0.0f)
                hands->PlayAnimationExV(speed, blend, 0.0f, false, layer, 1, clip);
            else
                hands->PlayAnimationV(layer, 1, clip);
        } else if (weaponMixer && weaponMixer->GetPlayingAnimationType() == asAnimationMixer::AM_SLAVE) {
            hands->PlayMasterAnimation(-1.0f);
        }
    }
    if (!mixer) return false;
    const bool started = blend >= 0.0f ? mixer->PlayAnimationExV(speed, blend, 0.0f, false, layer, 1, clip)
                                       : mixer->PlayAnimationV(layer, 1, clip);
    // Has to follow the start of the clip, because PlayItemsAnimation reads the index now playing.
    if (started && !m_item_linked_anim) PlayItemsAnimation();
    if (started && IsOwnerLocalPlayer()) LOG("weapon \"%s\": plays \"%s\"", GetItemName() ? GetItemName() : "", clip);
    return started;
}

// Plays the name as given, even with a hand grip or launcher on, and leaves m_item_linked_anim and
// the attached items alone.
bool wsWeapon::PlayAnimationNoHG(int32_t layer, const char* name)
{
    if (asAnimationMixer* hands = GetHandsMixer()) hands->PlayAnimationV(layer, 1, name);
    asAnimationMixer* mixer = GetWeaponMixer();
    return mixer && mixer->PlayAnimationV(layer, 1, name);
}

float wsWeapon::OneFrameSpeed(float length, float duration, float blendTime, bool described)
{
    if (!described) return 0.2f;
    if (duration == 0.0f) {
        if (blendTime == 0.0f) return 0.2f;
        duration = blendTime;
    }
    return std::max(length / (duration + 0.05f), 0.1f);
}

// The plain name must exist in the playing mixer, and the speed is worked out from that clip,
// although PlayAnimation may then switch to a variant.
bool wsWeapon::PlayOneFrameAnimation(const char* name, float duration)
{
    asAnimationMixer* mixer = GetAnimationMixer();
    if (!mixer) return false;
    const int32_t index = mixer->GetAnimationIndex(1, name);
    if (index == -1) return false;
    const SPtrReference<asAnimationDescriptor>& descriptor = mixer->GetAnimationDescriptor();
    const asAnimationDescription* description = descriptor.isNull() ? nullptr : descriptor->GetAnimationDescription(index);
    const float length = description && !description->clip.isNull() ? description->clip->GetAnimationLength() : 0.0f;
    const float speed = OneFrameSpeed(length, duration, description ? description->blend_time : 0.0f, description != nullptr);
    return PlayAnimation(1, name, 0.1f, speed);
}

// Items follow by index, not by name. This relies on AddItemFnc giving animated attachments the
// weapon's descriptor, so that an index means the same clip on both.
void wsWeapon::PlayItemsAnimation()
{
    asAnimationMixer* mixer = GetAnimationMixer();
    if (m_attachments.empty() || !mixer) return;
    const int32_t index = mixer->GetPlayingAnimationIndex();
    if (index == -1) return;
    for (const wsBindedItem& attached : m_attachments) {
        if (!attached.item || !attached.item->IsAnimatedItem()) continue;
        if (asAnimationMixer* own = attached.item->wsItem::GetAnimationMixer()) own->PlayAnimationF(1, index);
    }
}

bool wsWeapon::IsPlayingShot() const
{
    for (const char* name : {"shot", "shot_last", "aim_shot", "shot_sup", "shot_last_sup", "aim_shot_sup"})
        if (IsPlayingAnimation(name)) return true;
    return false;
}

bool wsWeapon::IsIdlePlaying() const { return IsPlayingAnimation("idle") || IsPlayingAnimation("idle_short"); }

bool wsWeapon::IsIdleLongPlaying() const { return IsPlayingAnimation("idle"); }

// Shots of a two-handed weapon run as clips on single nodes, not through PlayAnimation, so
// withShots also asks how long ago either barrel fired.
bool wsWeapon::IsSlavePlaying(bool withShots) const
{
    asAnimationMixer* mixer = GetWeaponMixer();
    if (!mixer) return false;
    if (withShots && m_two_hands &&
        (m_barrels[0].time_since_shot < kTwoHandShotTime || m_barrels[1].time_since_shot < kTwoHandShotTime))
        return true;
    return mixer->GetPlayingAnimationType() == asAnimationMixer::AM_SLAVE;
}

// Length 2.0 at position 0.5 and speed 1.5 leaves 1.0. A clip with speed 0 reports 0, which also
// avoids the division.
float wsWeapon::GetRemainingAnimTime()
{
    asAnimationMixer* mixer = GetAnimationMixer();
    asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
    if (!playing || playing->GetSpeed() == 0.0f) return 0.0f;
    return (playing->GetLength() - playing->GetTimePos()) / playing->GetSpeed();
}
