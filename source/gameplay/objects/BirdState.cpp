// Bird: the save-state block, and the script class "Bird".
#include <cmath>

#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/scStream.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/ScriptNumbers.h"
#include "script/ScriptBinding.h"
#include "weapons/SaveStreamReads.h"

namespace {

// Writes x, y, z and stops at the first failure. ReadBirdVector must keep the same order.
bool WriteBirdVector(scStream& stream, const VECTOR3& v)
{
    return stream.WriteFloat(v.x) && stream.WriteFloat(v.y) && stream.WriteFloat(v.z);
}

// A stream that ends early leaves the components already read in v, so after false the vector may
// be half replaced.
bool ReadBirdVector(scStream& stream, VECTOR3& v)
{
    return stream.ReadFloat(v.x) && stream.ReadFloat(v.y) && stream.ReadFloat(v.z);
}

}  // namespace

// The fields carry no tags, so LoadState must read them in exactly this order and any change
// belongs in both methods. BirdSpawner::LoadState also divides the bytes left by kMinSavedBytes to
// reject impossible counts, so that constant must not exceed the shortest block written here.
bool Bird::SaveState(scStream& stream)
{
    if (!DestroyableObject::SaveState(stream)) return false;
    stream.WriteFlag(m_active);
    stream.WriteFlag(m_visible);
    // With no mixer the block stores time 0 and index -1, and LoadState then starts no clip.
    asAnimationInstance* playing = m_mixer ? m_mixer->GetPlayingAnimation() : nullptr;
    const float time = playing ? playing->GetTimePos() : 0.0f;
    const int32_t index = m_mixer ? m_mixer->GetPlayingAnimationIndex() : -1;
    // The point is stored by ID, since a pointer means nothing after a reload. NO_ID stands for no
    // point.
    if (!stream.WriteDWord(m_current_point ? m_current_point->GetID() : NO_ID)) return false;
    for (float value : {m_target_speed, m_target_turn_speed, m_current_speed, m_current_turn_speed,
                        m_death_fade_timeout, m_calm_sound_min, m_calm_sound_max, m_calm_sound_timer, m_health,
                        m_fall_delay, m_travelled})
        if (!stream.WriteFloat(value)) return false;
    stream.WriteFlag(m_free_turn);
    if (!stream.WriteFloat(m_camera_distance)) return false;
    // The cast keeps the bit pattern, so a negative value such as -1 is written as 0xFFFFFFFF.
    for (int32_t value : {m_state, m_hits, m_clean_hits, m_last_shot_id})
        if (!stream.WriteDWord(uint32_t(value))) return false;
    return WriteBirdVector(stream, m_target_position) && WriteBirdVector(stream, m_flight_direction) &&
           stream.WriteFloat(m_leg_length) && stream.WriteFloat(m_last_distance) && stream.WriteFloat(time) &&
           stream.WriteDWord(uint32_t(index));
}

// Returns false at the first failed read, with the earlier fields already overwritten. The bird is
// then half restored, and BirdSpawner::LoadState puts it away instead of adding it to the living
// birds.
bool Bird::LoadState(scStream& stream)
{
    if (!DestroyableObject::LoadState(stream)) return false;
    // The flag is read into a local so that a change goes through Activate or Deactivate instead
    // of just overwriting m_active. This happens before the other fields are read, so the saved
    // values replace whatever those calls set in them.
    bool active = m_active;
    if (!stream.ReadFlag(active)) return false;
    if (active != m_active) {
        if (active) Activate();
        else Deactivate();
    }
    uint32_t point_id = NO_ID;
    if (!stream.ReadFlag(m_visible) || !stream.ReadDWord(point_id)) return false;
    // Only a bird point can be the point a bird flies for.
    m_current_point = dynamic_cast<BirdPoint*>(GetObjectFromID(point_id));
    // Same members in the same order as the list in SaveState. Swapping two would still load, but
    // with the values exchanged.
    for (float* value : {&m_target_speed, &m_target_turn_speed, &m_current_speed, &m_current_turn_speed,
                         &m_death_fade_timeout, &m_calm_sound_min, &m_calm_sound_max, &m_calm_sound_timer, &m_health,
                         &m_fall_delay, &m_travelled})
        if (!stream.ReadFloat(*value)) return false;
    if (!stream.ReadFlag(m_free_turn) || !stream.ReadFloat(m_camera_distance)) return false;
    for (int32_t* value : {&m_state, &m_hits, &m_clean_hits, &m_last_shot_id})
        if (!tvk::savestream::ReadInt(stream, *value)) return false;
    float time = 0.0f;
    int32_t index = -1;
    if (!ReadBirdVector(stream, m_target_position) || !ReadBirdVector(stream, m_flight_direction) ||
        !stream.ReadFloat(m_leg_length) || !stream.ReadFloat(m_last_distance) || !stream.ReadFloat(time) ||
        !tvk::savestream::ReadInt(stream, index))
        return false;
    // A saved clip the descriptor does not hold plays nothing.
    const SPtrReference<asAnimationDescriptor>& descriptor = m_mixer->GetAnimationDescriptor();
    // With 12 clips, indices 0 to 11 are accepted, while -1 or 12 starts nothing and the load
    // still succeeds. The time is set after the start because it belongs to the instance now
    // playing; a NaN or infinite time is dropped.
    if (!descriptor.isNull() && index >= 0 && index < descriptor->GetAnimationCount() &&
        m_mixer->PlayAnimationF(asAnimationMixer::AM_MASTER, index)) {
        if (asAnimationInstance* playing = m_mixer->GetPlayingAnimation(); playing && std::isfinite(time))
            playing->SetTimePos(time);
    }
    return true;
}

namespace bird_script {

void SetScore(Bird& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("Bird::SetScore: Wrong parameter, expected score(number)!");
    // The script number is turned into an integer before it reaches the bird, as SetScore takes
    // whole points.
    self.SetScore(tvk::TruncatedScriptInt(params.GetNumber(1)));
}

}  // namespace bird_script

// Members the class does not define are looked up in "DestroyableObject".
void Bird::DeclareScriptClass()
{
    ScriptBinding<Bird>::Register<DestroyableObject>("Bird").DeclareMethod("SetScore", &bird_script::SetScore);
}
