// csControllerActorAI: the shooting rhythm and keeping movement clips in step.
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "controllers/AIPhaseSync.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"

// Fires a bot's shots through a rhythm and lines up movement clips by phase. The rhythm's
// BeginShot turns the accuracy into the one handed to the base class, even if the shot is then
// refused; AfterShot follows only a fired shot and takes the caller's accuracy, not the altered
// one. The time, length and phase count read by GetSynchronizeAnimsParams are the values
// SynchronizeAnims takes to place its own playing clip.
bool csControllerActorAI::Shoot(float accuracy, bool barrel1, CollidableObject* target, int32_t part,
                                VECTOR3* origin, VECTOR3* direction)
{
    const float handed = m_shot_rhythm.BeginShot(accuracy, g_global_rnd);
    const bool fired = csControllerActor::Shoot(handed, barrel1, target, part, origin, direction);
    if (!fired) return false;
    m_shot_rhythm.AfterShot(accuracy, g_global_rnd);
    // Scripted runs read the bots' fire from the log (the shots the weapon refused are left out).
    TraceRequest("Shoot", nullptr, 1);
    return true;
}

bool csControllerActorAI::GetSynchronizeAnimsParams(float& time, float& length, int32_t& count)
{
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = Descriptor();
    // The outputs are written only on success; a false return leaves the caller's values as they
    // were.
    if (!mixer || !descriptor || mixer->IsPlayingSpecial()) return false;
    const asAnimationInstance* playing = mixer->GetPlayingAnimation();
    const asAnimationDescription* description = descriptor->GetAnimationDescription(mixer->GetPlayingAnimationIndex());
    if (!playing || !description) return false;
    time = playing->GetTimePos();
    length = playing->GetLength();
    count = ai_phase::EffectiveCount(description->phase_count);
    return true;
}

bool csControllerActorAI::SynchronizeAnims(const float& time, const float& length, const int32_t& count)
{
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = Descriptor();
    if (!mixer || !descriptor) return false;
    asAnimationInstance* playing = mixer->GetPlayingAnimation();
    const asAnimationDescription* description = descriptor->GetAnimationDescription(mixer->GetPlayingAnimationIndex());
    if (!playing || !description) return false;
    // The count received has already passed through EffectiveCount in the getter, while this
    // clip's own phase_count goes in raw.
    playing->SetTimePos(
        ai_phase::SynchronizedTime(time, length, count, playing->GetLength(), description->phase_count));
    return true;
}
