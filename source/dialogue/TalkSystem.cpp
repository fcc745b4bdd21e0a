/*
 * Plays one talk of one speaker and moves it on frame by frame. AdvanceTime is the driver: it
 * collects a finished loading task, advances the unmuted tracks, blends the expression from the
 * lips those tracks just moved, tests for the end, and last moves a 3D voice to the speaker. Start
 * and Stop bracket playback, and m_time is the clock that the tracks, the mute switch and the end
 * test share. Loads started by AsyncLoad run on another thread, so the destructor, Stop and a
 * second AsyncLoad wait for that thread before they touch the talk.
 */
#include "dialogue/TalkSystem.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "anim/asAbstractAnimableObject.h"
#include "base/Log.h"
#include "files/ResourceLoader.h"
#include "foundation/CRC32.h"
#include "foundation/math/Quaternion.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "scene/TrackKeyPoints.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundLock.h"
#include "sound/SoundObject.h"
#include "sound/SoundSeam.h"
#include "dialogue/TalkSeam.h"
#include "dialogue/TalkSystemLoadingTask.h"

namespace {

// Same value m_voice_id starts with, so a stopped talk looks like one that never had a voice
// playing.
constexpr uint32_t kNoVoice = 0xFFFFFFFFu;
constexpr float kVoiceVolume = 100.0f;
constexpr float kVoiceMinDistance = 5.0f;
constexpr float kVoiceMaxDistance = 35.0f;
constexpr const char* kHeadBone = "Bip01 Head";
// The expression shows stronger than the lips that carry it.
constexpr float kExpressionGain = 2.5f;
// Compared with the weight before kExpressionGain is applied, so the faintest morph that is still
// set has a weight of about 0.0025.
constexpr float kExpressionThreshold = 0.001f;

}  // namespace

namespace tvk {

// Each call halves the gap between the level and the lip weight. From level 0 with lips at 1 and
// an expression weight of 0.5, the level becomes 0.5, the plain weight 0.25 and the returned
// weight 0.625. With the lips at rest the level keeps halving until the plain weight drops below
// the threshold and remove is set.
TalkExpressionStep StepTalkExpression(float level, float lipWeight, float expressionWeight)
{
    const float next = (lipWeight + level) * 0.5f;
    const float weight = next * expressionWeight;
    return {next, weight * kExpressionGain, weight < kExpressionThreshold};
}

}  // namespace tvk

TalkSystem::TalkSystem() = default;

TalkSystem::~TalkSystem()
{
    // Comes first because it waits for the loading task, which may still be writing the members
    // released below.
    Stop(false);
    if (!m_audio_file.empty())
        if (SoundController* sounds = SoundController::GetInstance()) sounds->ForceReleaseSound(m_audio_file.c_str());
    DeleteVoice();
}

Sound* TalkSystem::GetVoice() const
{
    const tvk::SoundGuard hold;
    return m_voice;
}

// The guard spans both the delete and the reset, so GetVoice, which takes the same guard, cannot
// read the pointer between them. With no voice, or one the level's sounds already took, the
// pointer is null and the delete does nothing.
void TalkSystem::DeleteVoice()
{
    const tvk::SoundGuard hold;
    delete m_voice;  // clears m_voice through its holder slot
    m_voice = nullptr;
}

// The task may be inside Load on this talk: nothing of the talk is touched or deleted before its
// thread is done. The resource loader is pumped meanwhile, since the task may be waiting for the
// file lock that a load group holds until the main thread finishes it.
void TalkSystem::WaitForLoadingTask()
{
    while (m_thread_active) {
        if (ResourceLoader* loader = ResourceLoader::getInstance()) loader->advanceTime(0.0f);
        // Yields the processor between polls of the flag, so the wait does not spin at full speed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_loading_task) {
        m_loading_task->OnEndOfLoading();
        m_loading_task.reset();
    }
}

void TalkSystem::AsyncLoad(const char* path)
{
    // An earlier task may still be writing the fields that are reset below.
    WaitForLoadingTask();
    m_ready = false;
    m_file_exists = false;
    // Raised before Run: set afterwards, it could overwrite the clearing done by a task that
    // finished quickly, and WaitForLoadingTask would then loop forever.
    m_thread_active = true;
    // Name and key are stored before the thread exists. LoadWithAudio then finds the same name and
    // leaves the string alone while the main thread may be reading it.
    m_talk_file = path ? path : "";
    m_talk_file_key = CalcStringCRC32(m_talk_file.c_str());
    if (m_talk_file.size() >= PATH_SIZE) {
        // The task's path buffer would cut the name into another file's.
        m_thread_active = false;
        m_ready = true;
        return;
    }
    m_loading_task = std::make_unique<TalkSystemLoadingTask>();
    m_loading_task->SetTalkSystem(this);
    m_loading_task->SetTalkSystemFile(m_talk_file.c_str());
    m_loading_task->SetLoadAudio(s_load_audio);
    if (!m_loading_task->Run(LOADING_STACK_SIZE, nullptr)) {
        // No thread will ever finish the load: the talk is ready, without a file.
        m_loading_task.reset();
        m_thread_active = false;
        m_ready = true;
    }
}

asAbstractAnimableObject* TalkSystem::GetAnimableObject()
{
    // Reset before the lookup, so a missing owner, another object type or an absent seam gives
    // null and not the object of an earlier call.
    m_animable = nullptr;
    if (!m_owner) return nullptr;
    if (m_owner->GetType() == OT_ACTOR) {
        if (tvk::TalkSeam* seam = tvk::TalkSeam::Installed()) m_animable = seam->GetActorAnimableObject(*m_owner);
    } else if (m_owner->GetType() == OT_MESH) {
        m_animable = m_owner->GetAnimableObject();
    }
    return m_animable;
}

// Later sources override earlier ones: the origin, the owner's position, the camera if the owner
// is the local player, and finally the head bone. A local player whose head bone is found
// therefore speaks from the head, not from the camera.
VECTOR3 TalkSystem::SpeakerPosition()
{
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    if (m_owner) {
        position = m_owner->GetPosition();
        if (tvk::SoundSeam* seam = tvk::SoundSeam::Installed())
            if (m_owner == seam->GetLocalPlayer())
                if (TransformObject* camera = seam->GetCurrentCamera()) position = camera->GetPosition();
    }
    if (asAbstractAnimableObject* animable = GetAnimableObject()) {
        VECTOR3 head;
        QUAT rotation;
        if (animable->GetAffineParts(CalcStringCRC32(kHeadBone), &head, &rotation)) position = head;
    }
    return position;
}

void TalkSystem::Start(bool twoD)
{
    m_2d_voice = twoD;
    SetTime(0.0f);
    m_time = 0.0f;
    const VECTOR3 position = SpeakerPosition();
    {
        const tvk::SoundGuard hold;
        SoundController* sounds = SoundController::GetInstance();
        // A talk without a voice still starts: the tracks run and the clock decides when it ends.
        if (m_voice && sounds)
            m_voice_id = twoD ? sounds->Play2DSound(m_voice, kVoiceVolume, 0.0f)
                              : sounds->Play3DSound(m_voice, position, kVoiceMinDistance, kVoiceMaxDistance,
                                                    kVoiceVolume, 0.0f);
    }
    m_expression_level = 0.0f;
    m_playing = true;
}

void TalkSystem::Stop(bool keepExpressions)
{
    // Placed before the early return, so a talk that is loading but not playing is waited for too.
    // The destructor and anyone deleting the talk rely on this.
    WaitForLoadingTask();
    if (!m_playing) return;
    if (SoundController* sounds = SoundController::GetInstance()) sounds->StopSound(m_voice_id);
    m_voice_id = kNoVoice;
    m_playing = false;
    m_file_exists = false;
    // Expressions survive only when keepExpressions is set and the track-object flag is on;
    // otherwise all morph targets of the head mesh go. The flag is cleared after this choice, as
    // the choice depends on it.
    if (asAbstractAnimableObject* animable = GetAnimableObject())
        if (GeometricObject* face = animable->GetOwner()) {
            if (m_track_object_expression && keepExpressions)
                face->RemovePhonemeMorphTargets(tvk::kTalkHeadMesh);
            else
                face->RemoveAllMorphTargets(tvk::kTalkHeadMesh);
        }
    m_track_object_expression = false;
    TraceLips(0.0f);
}

// Takes the strongest phoneme track, not the sum. A track counts only while its current key point
// index is valid and that key is a morph key whose target exists; otherwise it adds nothing.
float TalkSystem::GetLipWeightOnHead() const
{
    float weight = 0.0f;
    for (const Track& track : m_phoneme_tracks) {
        const int current = track.GetCurrentKeyPoint();
        if (current < 0 || current >= track.GetKeyPointCount()) continue;
        const auto* key = dynamic_cast<const MorphKeyPoint*>(track.GetKeyPoint(current));
        if (key && key->MorphTargetExists()) weight = std::max(weight, track.GetLastKeyPointWeight());
    }
    return weight;
}

void TalkSystem::TraceLips(float weight)
{
    const bool moving = weight > 0.0f;
    if (moving == m_lips_moving) return;
    m_lips_moving = moving;
    if (moving)
        LOG("talk: \"%s\" moves the speaker's lips (weight %.2f)", m_talk_file.c_str(), double(weight));
    else
        LOG("talk: \"%s\" lips at rest", m_talk_file.c_str());
}

void TalkSystem::AdvanceExpression(asAbstractAnimableObject& animable)
{
    const float lips = std::max(m_phoneme_tracks[0].GetLastKeyPointWeight(), m_phoneme_tracks[1].GetLastKeyPointWeight());
    const tvk::TalkExpressionStep step = tvk::StepTalkExpression(m_expression_level, lips, m_expression_weight);
    // Kept even when there is no face, so the blend carries on from the right level once one is
    // found.
    m_expression_level = step.level;
    GeometricObject* face = animable.GetOwner();
    if (!face) return;
    char target[16];
    tvk::TalkExpressionMorphTarget(m_expression_index, target);
    if (step.remove)
        face->RemoveMorphTarget(tvk::kTalkHeadMesh, target);
    else
        face->SetMorphTarget(tvk::kTalkHeadMesh, target, step.weight);
}

void TalkSystem::AdvanceTime(float dt)
{
    if (m_loading_task) {
        m_loading_task->KickLoading();
        if (m_loading_task->IsFinished()) {
            m_loading_task->OnEndOfLoading();
            m_loading_task.reset();
        }
    }
    // While a load is running neither the clock nor the tracks move, so a talk does not lose its
    // beginning to loading time.
    if (!m_ready) return;
    m_time += dt;
    if (asAbstractAnimableObject* animable = GetAnimableObject()) {
        for (uint32_t bit : {MASK_PHONEME, MASK_EXPRESSION, MASK_GESTURE}) {
            // Muted groups are skipped but m_time runs on; SetMuteStatus moves them to the current
            // time when they are unmuted.
            if (m_mute_status & bit) continue;
            int count = 0;
            Track* tracks = GroupTracks(bit, count);
            for (int i = 0; i < count; ++i) {
                // Set again each frame because GetAnimableObject looks the object up anew and may
                // return a different one.
                tracks[i].SetAnimableObject(animable);
                tracks[i].AdvanceTime(dt);
            }
        }
        // Runs after the phoneme tracks have advanced, since it reads their latest key point
        // weights.
        if (tvk::TalkExpressionName(m_expression_index) && !m_track_object_expression) AdvanceExpression(*animable);
        if (m_playing) TraceLips(GetLipWeightOnHead());
    }
    // With a longest track of 2.0, GetLength gives 2.1 and the talk stops on the first frame whose
    // time exceeds that. A talk without a file name is not ended here.
    if (m_playing && !m_talk_file.empty() && GetLength() < m_time) Stop(true);
    if (!m_playing) return;
    const VECTOR3 position = SpeakerPosition();
    if (SoundController* sounds = SoundController::GetInstance()) {
        // Looked up by id each frame, since the sound may have ended by itself; a 2D voice has no
        // position to update.
        SoundObject* voice = sounds->GetSoundObject(m_voice_id);
        if (voice && voice->Is3D()) sounds->SetSoundPosition(m_voice_id, position);
    }
}

float TalkSystem::GetLength() const
{
    float length = m_language_audio_length;
    for (const Track& track : m_phoneme_tracks) length = std::max(length, track.GetLength());
    for (const Track& track : m_expression_tracks) length = std::max(length, track.GetLength());
    for (const Track& track : m_gesture_tracks) length = std::max(length, track.GetLength());
    return length + LENGTH_MARGIN;
}

void TalkSystem::SetTime(float t)
{
    m_time = t;
    for (uint32_t bit : {MASK_PHONEME, MASK_EXPRESSION, MASK_GESTURE}) {
        if (m_mute_status & bit) continue;
        int count = 0;
        Track* tracks = GroupTracks(bit, count);
        for (int i = 0; i < count; ++i) tracks[i].SetTime(t);
    }
}

// Groups left unmuted are also set to m_time, which brings a newly unmuted group level with the
// others. The audio bit is stored, but no sound is changed here.
void TalkSystem::SetMuteStatus(uint32_t bits)
{
    m_mute_status = bits;
    for (uint32_t bit : {MASK_PHONEME, MASK_EXPRESSION, MASK_GESTURE}) {
        int count = 0;
        Track* tracks = GroupTracks(bit, count);
        for (int i = 0; i < count; ++i) {
            if (bits & bit)
                tracks[i].Stop();
            else
                tracks[i].SetTime(m_time);
        }
    }
}

// Pausing only silences the voice: its volume is saved and set to 0, while m_time and the tracks
// are left alone.
void TalkSystem::Pause(bool pause)
{
    SoundController* sounds = SoundController::GetInstance();
    if (!sounds) return;
    const tvk::SoundGuard hold;
    SoundObject* voice = sounds->GetSoundObject(m_voice_id);
    if (!voice) return;
    if (pause) {
        m_paused_volume = voice->GetVolume();
        voice->SetVolume(0.0f);
    } else {
        voice->SetVolume(m_paused_volume);
    }
}

// Expects exactly one bit. A combined mask or MASK_AUDIO gives a count of 0 and null, so a loop
// over the result does nothing.
Track* TalkSystem::GroupTracks(uint32_t bit, int& count)
{
    switch (bit) {
    case MASK_PHONEME: count = PHONEME_TRACKS; return m_phoneme_tracks;
    case MASK_EXPRESSION: count = EXPRESSION_TRACKS; return m_expression_tracks;
    case MASK_GESTURE: count = GESTURE_TRACKS; return m_gesture_tracks;
    default: count = 0; return nullptr;
    }
}

// Also takes one bit at a time; callers dereference the result unchecked, so a combined mask must
// not reach it.
std::string* TalkSystem::GroupFile(uint32_t bit)
{
    switch (bit) {
    case MASK_PHONEME: return &m_phoneme_file;
    case MASK_EXPRESSION: return &m_expression_file;
    case MASK_GESTURE: return &m_gesture_file;
    case MASK_AUDIO: return &m_audio_file;
    default: return nullptr;
    }
}
