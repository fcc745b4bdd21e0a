// asAnimationMixer: the play family.
#include <cstring>

#include "anim/AnimEventSeam.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "anim/asBlenderAnimableObject.h"
#include "anim/asDeltaAnimableObject.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// Without a world the clock reads 0, so blends and return times are then counted from 0.
float MixerWorldNow() { return g_world ? g_world->GetTimeValue() : 0.0f; }

}  // namespace

// Resolves the one index range that all plays share: below kSpecialBase an index names a
// descriptor entry, from there on a slot of the special table. Only a descriptor entry fills in
// the description, so a caller that needs its speed or sound must test it as well as the clip.
SPtrReference<asAnimation> asAnimationMixer::ClipOf(int32_t index, const asAnimationDescription** description) const
{
    if (description) *description = nullptr;
    if (index >= kSpecialBase) return GetSpecialAnimation(index);
    if (index < 0 || m_descriptor.isNull()) return {};
    const asAnimationDescription* d = m_descriptor->GetAnimationDescription(index);
    if (!d) return {};
    if (description) *description = d;
    return d->clip;
}

bool asAnimationMixer::PlayAnimationExF(float speed, float blendTime, float curveStrength, bool stopOld, int32_t mode,
                                        int32_t index, const asAnimationDescription* description, float startTime,
                                        bool pinPos)
{
    // The comparisons are negated so that NaN is refused too. Speed must be above zero because the
    // return time below divides by it.
    if (!m_chain || !(speed > 0.0f) || !(blendTime >= 0.0f) || mode < AM_MASTER || mode > AM_ULTIMATE) return false;
    SPtrReference<asAnimation> clip;
    if (index >= kSpecialBase) {
        clip = GetSpecialAnimation(index);
        // Dropping the description means that a special animation takes pinPos from the argument
        // and plays no sound.
        description = nullptr;
    } else if (description) {
        clip = description->clip;
    } else {
        clip = ClipOf(index, &description);
    }
    if (clip.isNull()) return false;

    auto* instance = new asAnimationInstance(clip, mode == AM_MASTER);
    instance->SetOwner(m_owner);
    instance->SetSpeed(speed);
    // The first instance of an empty chain has nothing to blend from and starts at full weight;
    // others start at 0. The count has to be read before the insertion, which would add the new
    // instance to it.
    instance->SetWeight(m_chain->GetAnimationCount() == 0 ? 1.0f : 0.0f);
    // A description's own setting wins over the argument, which counts only when there is no
    // description.
    const bool pinned = description ? description->GetPinPos() : pinPos;
    instance->SetPinPos(pinned);
    SetPinPos(pinned);
    const float length = clip->GetAnimationLength();
    // The negated test sends NaN to 0 along with negative times; the next line holds the start
    // within the clip, so the remaining time below cannot be negative.
    if (!(startTime >= 0.0f)) startTime = 0.0f;
    if (startTime > length) startTime = length;
    instance->SetTimePos(startTime);
    // The chain owns the instance from here (a chain that cannot play it deletes it).
    m_chain->InsertNewAnimation(instance);
    // Index 0 is the instance just inserted, so stopping begins at 1.
    if (stopOld)
        for (int32_t i = 1; i < m_chain->GetAnimationCount(); ++i) m_chain->GetAnimation(i)->StopAnimation();
    // Only a master play rewrites these fields. A slave or ultimate play leaves them alone, and
    // PlayMasterAnimation can restart the same master afterwards.
    if (mode == AM_MASTER) {
        m_master_speed = speed;
        m_master_blend_time = blendTime;
        m_flags = stopOld ? (m_flags | kMasterStopOld) : (m_flags & ~kMasterStopOld);
        m_master_index = index;
        m_master_blend_curve_strength = curveStrength;
    }
    const float now = MixerWorldNow();
    m_master_return_time = -1.0f;
    // For example, a slave of length 3 started at 1 with speed 2 has 1 second left; at world time
    // 10 with a master blend of 0.25 the return time is 1 + 10 - 0.25 = 10.75.
    if (mode == AM_SLAVE && m_master_index != -1) {
        // The master blends back in so that its blend ends when the slave ends.
        const float back = (length - startTime) / speed + now - m_master_blend_time;
        // The value -1 set above stands for no return, so a negative result is raised to 0. A clip
        // of 0.2 started at world time 0 with a master blend of 0.5 gives -0.3 and is stored as 0.
        m_master_return_time = back < 0.0f ? 0.0f : back;
    }
    m_playing_index = index;
    m_playing_mode = mode;
    m_blend_time = blendTime;
    m_blend_start = now;
    m_blend_curve_strength = curveStrength;

    // Cleared first, so that a play without a sound does not keep the handle of the previous one.
    m_last_sound = tvk::kNone32;
    if ((m_flags & kSoundsEnabled) && description && description->sound && m_owner && m_owner->GetType() == OT_ACTOR)
        m_last_sound = tvk::AnimEventSeam::Get().PlayActorSound(*m_owner, description->sound);
    return true;
}

bool asAnimationMixer::PlayAnimationF(int32_t mode, int32_t index, float speedScale)
{
    if (index == -1) return false;
    // For a special animation speedScale is the speed itself; for an entry it multiplies the
    // entry's speed, so 2 on an entry of 1.5 plays at 3.
    if (index >= kSpecialBase)
        return PlayAnimationExF(speedScale, kDefaultBlendTime, 0.0f, false, mode, index, nullptr, 0.0f, true);
    if (m_descriptor.isNull()) return false;
    const asAnimationDescription* d = m_descriptor->GetAnimationDescription(index);
    if (!d) return false;
    return PlayAnimationExF(d->speed * speedScale, d->blend_time, d->blend_curve_strength, d->GetStopOld(), mode,
                            index, d, 0.0f, true);
}

bool asAnimationMixer::PickAndPlay(float speed, float blendTime, float curve, bool stopOld, bool fromDescription,
                                   int32_t mode, int32_t count)
{
    // The caller must have filled s_category_indices just before, with count telling how many of
    // its places are valid.
    if (m_descriptor.isNull()) return false;
    const int32_t index = m_descriptor->GetRandomAnimationIndex(count, s_category_indices);
    const asAnimationDescription* d = m_descriptor->GetAnimationDescription(index);
    if (!d) return false;
    if (fromDescription)
        return PlayAnimationExF(d->speed, d->blend_time, d->blend_curve_strength, d->GetStopOld(), mode, index, d,
                                0.0f, true);
    // The description is passed with its index to spare a second lookup; the two must belong
    // together, since one supplies the clip and the other is recorded as playing.
    return PlayAnimationExF(speed, blendTime, curve, stopOld, mode, index, d, 0.0f, true);
}

bool asAnimationMixer::PlayAnimationV(int32_t mode, int32_t count, ...)
{
    va_list names;
    va_start(names, count);
    const int32_t translated = GetCategoryIndices(count, names);
    va_end(names);
    // The zeros and the false are not used: with fromDescription set, the values come from the
    // picked entry.
    return PickAndPlay(0.0f, 0.0f, 0.0f, false, true, mode, translated);
}

bool asAnimationMixer::PlayAnimationExV(float speed, float blendTime, float curveStrength, bool stopOld, int32_t mode,
                                        int32_t count, ...)
{
    va_list names;
    va_start(names, count);
    const int32_t translated = GetCategoryIndices(count, names);
    va_end(names);
    return PickAndPlay(speed, blendTime, curveStrength, stopOld, false, mode, translated);
}

float asAnimationMixer::PlayAnimation(int32_t mode, const char* categories)
{
    if (!categories || mode < AM_MASTER || mode > AM_ULTIMATE || m_descriptor.isNull()) return 0.0f;
    int32_t count = 0;
    // Splits the text at semicolons, so "walk;run" fills two places of s_category_indices. Names
    // beyond kMaxCategoryIndices are not read.
    for (const char* part = categories; count < kMaxCategoryIndices;) {
        const char* end = std::strchr(part, ';');
        const size_t length = end ? size_t(end - part) : std::strlen(part);
        char name[kMaxCategoryName + 1];
        // A longer name is cut to kMaxCategoryName characters; the buffer has one more place for
        // the terminator.
        const size_t kept = length < kMaxCategoryName ? length : kMaxCategoryName;
        std::memcpy(name, part, kept);
        name[kept] = '\0';
        s_category_indices[count++] = m_descriptor->GetCategoryIndex(name);
        if (!end) break;
        part = end + 1;
    }
    const int32_t index = m_descriptor->GetRandomAnimationIndex(count, s_category_indices);
    if (index == -1 || !PlayAnimationF(mode, index)) return 0.0f;
    // This is the clip's full length, not its playing time: a clip of 4 played at speed 2 still
    // returns 4. The clip can be used unchecked because a play that succeeded had one.
    return m_descriptor->GetAnimationDescription(index)->clip->GetAnimationLength();
}

float asAnimationMixer::PlaySpecialAnimation(int32_t mode, int32_t special)
{
    if (!PlayAnimationExF(1.0f, kDefaultBlendTime, 0.0f, false, mode, special, nullptr, 0.0f, true)) return 0.0f;
    return GetSpecialAnimationLength(special);
}

float asAnimationMixer::PlaySpecialAnimationEx(int32_t mode, int32_t special, float speed, float blendTime,
                                               float startTime, bool pinPos)
{
    if (!PlayAnimationExF(speed, blendTime, 0.0f, false, mode, special, nullptr, startTime, pinPos)) return 0.0f;
    return GetSpecialAnimationLength(special);
}

void asAnimationMixer::PlayMasterAnimation(float blendTime)
{
    // A negative blendTime reuses the recorded one. Passing no description makes PlayAnimationExF
    // look the index up again, and while m_master_index is -1 that lookup finds no clip and
    // nothing plays.
    PlayAnimationExF(m_master_speed, blendTime < 0.0f ? m_master_blend_time : blendTime, m_master_blend_curve_strength,
                     (m_flags & kMasterStopOld) != 0, AM_MASTER, m_master_index, nullptr, 0.0f, true);
}

bool asAnimationMixer::PlayBlenderAnimation(int32_t child, int32_t index)
{
    asBlenderAnimableObject* blender = GetBlenderMember();
    if (!blender || index == 0) return false;
    SPtrReference<asAnimation> clip = ClipOf(index, nullptr);
    asBaseAnimableObject* target = blender->GetAnimable(child);
    if (clip.isNull() || !target) return false;
    auto* instance = new asAnimationInstance(clip, true);
    // The child is emptied only once the new clip and the target are known to exist, so a refused
    // call leaves its old animation running. The new one loops and replaces the old without a
    // blend set up here.
    target->RemoveAllAnimations();
    target->InsertNewAnimation(instance);
    return true;
}

bool asAnimationMixer::PlayDeltaAnimation(int32_t index)
{
    asDeltaAnimableObject* delta = GetDeltaMember();
    if (!delta || index < 0 || index >= kSpecialBase) return false;
    const asAnimationDescription* d = nullptr;
    SPtrReference<asAnimation> clip = ClipOf(index, &d);
    if (clip.isNull() || !d) return false;
    auto* instance = new asAnimationInstance(clip, false);
    instance->SetOwner(m_owner);
    instance->SetSpeed(d->speed);
    instance->SetWeight(0.0f);
    // A delta plays beside the main animation: the playing index, the mode, the blend and the
    // master fields stay untouched, and the sound below does not replace m_last_sound.
    delta->InsertDeltaAnimation(instance);
    if ((m_flags & kSoundsEnabled) && d->sound && m_owner && m_owner->GetType() == OT_ACTOR)
        tvk::AnimEventSeam::Get().PlayActorSound(*m_owner, d->sound);
    return true;
}
