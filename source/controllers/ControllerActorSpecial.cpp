// Special animations of csControllerActor: clips outside the actor's descriptor, held in the
// mixers' process-wide special list (indices from asAnimationMixer::kSpecialBase), loaded once by
// name and, when temporary, destroyed again by name. A name that is not loaded or an index outside
// the list answers false, -1 or 0 and changes nothing.
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"

// Needs this actor's own mixer, while the temporary variants below go to static mixer functions
// and so also work for a controller without one. Without a mixer the answer is -1.
int32_t csControllerActor::LoadSpecialAnim(const char* name)
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer ? mixer->LoadSpecialAnimation(name) : -1;
}

bool csControllerActor::LoadTemporarySpecialAnim(const char* name) { return LoadTemporarySpecialAnimStatic(name); }

bool csControllerActor::LoadTemporarySpecialAnimStatic(const char* name)
{
    return asAnimationMixer::LoadTemporarySpecialAnimation(name);
}

// Takes the same static path as the temporary variant, whichever call loaded the name.
bool csControllerActor::DestroySpecialAnim(const char* name) { return DestroyTemporarySpecialAnimStatic(name); }

bool csControllerActor::DestroyTemporarySpecialAnim(const char* name) { return DestroyTemporarySpecialAnimStatic(name); }

bool csControllerActor::DestroyTemporarySpecialAnimStatic(const char* name)
{
    return asAnimationMixer::DestroyTemporarySpecialAnimation(name);
}

int32_t csControllerActor::GetSpecialAnimIndex(const char* name) { return GetSpecialAnimIndexStatic(name); }

int32_t csControllerActor::GetSpecialIndex(const char* name) { return GetSpecialAnimIndexStatic(name); }

int32_t csControllerActor::GetSpecialAnimIndexStatic(const char* name)
{
    // A null name is answered here with -1, before the mixers' list is searched.
    return name ? asAnimationMixer::GetSpecialAnimationIndexStatic(name) : -1;
}

bool csControllerActor::PlaySpecialAnim(int32_t type, int32_t index, bool pinPosCollision)
{
    asActorAnimationMixer* mixer = Mixer();
    // The tests run in this order so that the mixer is not asked to play an unknown index. The
    // play call must return more than 0 to count as started; writing the test as a negated
    // "greater than" also refuses a NaN.
    if (!mixer || !KnowsSpecialAnim(index) || !(mixer->PlaySpecialAnimation(type, index) > 0.0f)) return false;
    // Written after the clip has started, so a refused call keeps the flag that belongs to
    // whatever is playing.
    m_pin_pos_collision = pinPosCollision;
    return true;
}

bool csControllerActor::PlaySpecialAnimEx(int32_t type, int32_t index, bool pinPosCollision, float a, float b, float c)
{
    asActorAnimationMixer* mixer = Mixer();
    if (!mixer || !KnowsSpecialAnim(index) || !(mixer->PlaySpecialAnimationEx(type, index, a, b, c, true) > 0.0f))
        return false;
    m_pin_pos_collision = pinPosCollision;
    return true;
}

bool csControllerActor::IsPlayingSpecial()
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->IsPlayingSpecial();
}

float csControllerActor::scGetSpecialAnimLength(int32_t index)
{
    // The index is checked first because the looked-up clip is dereferenced straight away; an
    // unknown index gives 0.
    return KnowsSpecialAnim(index) ? asAnimationMixer::GetSpecialAnimation(index)->GetAnimationLength() : 0.0f;
}

// ---- What the actor asks of its controller -----------------------------------------------------

int32_t csControllerActor::scLoadSpecialAnim(const char* name) { return LoadSpecialAnim(name); }

bool csControllerActor::KnowsSpecialAnim(int32_t index) { return !asAnimationMixer::GetSpecialAnimation(index).isNull(); }

float csControllerActor::GetSpecialAnimLength(const char* name)
{
    // A name that is not loaded becomes index -1, which the call turns into a length of 0.
    return scGetSpecialAnimLength(GetSpecialAnimIndexStatic(name));
}

bool csControllerActor::scPlaySpecialAnim(int32_t type, int32_t index, int32_t pinPosCollision, int32_t)
{
    // While the AI controls the actor, a scripted request is refused before the mixer or the pin
    // flag is touched.
    if (IsUnderAIControl()) return false;
    return PlaySpecialAnim(type, index, pinPosCollision != 0);
}

bool csControllerActor::scPlaySpecialAnimEx(bool type, int32_t index, bool pinPosCollision, float a, float b, int32_t)
{
    // The flag becomes type 1 or 0, the third float is fixed at 0 and the last argument is
    // ignored.
    return PlaySpecialAnimEx(type ? 1 : 0, index, pinPosCollision, a, b, 0.0f);
}
