/*
 * Starts, limits and ends game sounds and music streams, sorted into categories that hold the
 * volume, the playing limits and an on/off switch. A play request passes the category checks,
 * takes a channel, is prepared, and joins the lists that the per-frame `AdvanceTime` walks to move
 * sounds on and retire finished ones. Callers keep only a sound's id, which is looked up again for
 * each later change. Streams are prepared by name first, then started, faded or cross-faded.
 * Sounds missing at run time are queued and loaded one at a time by a background task. Guarded
 * methods call each other, so the sound lock must allow nested holds.
 */
#include "sound/SoundController.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <thread>

#include "files/FileObject.h"
#include "files/ResourceNames.h"
#include "files/SoundManager.h"
#include "files/XMLFileObject.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "objects/TransformObject.h"
#include "platform/Clock.h"
#include "sound/Sound.h"
#include "sound/SoundDevice.h"
#include "sound/SoundLock.h"
#include "sound/SoundObject.h"
#include "sound/SoundSeam.h"
#include "sound/SoundSource.h"
#include "world/World.h"

SoundController* SoundController::s_sound_controller_instance = nullptr;
VECTOR3 SoundController::s_last_listener_position{0.0f, 0.0f, 0.0f};
bool SoundController::m_playing_sounds_dump = false;

namespace {

// One row of the built-in category table. The rows are filled by position, so the field order must
// match the initialisers below.
struct DefaultCategory {
    const char* name;
    uint32_t id;
    int32_t max_playing;
    int32_t max_same;
    bool frequency_change;
};

// Each id is a single distinct bit, because the mask functions select categories with `id & mask`:
// mask 6 selects Step (2) and Shot (4) together. The rows with false as last value (Gui, Dialog
// and both music ones) keep their pitch when the time scale changes.
constexpr DefaultCategory kDefaultCategories[] = {
    {"Default", 1, 20, 3, true},         {"Player Effect", 16, 10, 2, true},  {"Effect", 8, 30, 4, true},
    {"Step", 2, 10, 3, true},            {"Shot", 4, 10, 3, true},            {"Gui", 64, 2, 1, false},
    {"Global Ambient", 256, 10, 2, true}, {"Dialog", 512, 5, 2, false},        {"Music Menu", 1024, 1, 1, false},
    {"Music Ingame", 2048, 2, 1, false},
};
// Milliseconds, since it is compared with differences of `TickMs`: a wave started less than 60 ms
// ago in a default category refuses to start again.
constexpr uint32_t kDefaultMinTime = 60;

// Copies at most kNameLength - 1 characters and takes a null name as an empty one.
void CopyName(char (&field)[SoundCategory::kNameLength], const char* name)
{
    std::strncpy(field, name ? name : "", SoundCategory::kNameLength - 1);
    // `strncpy` writes no terminator when the name fills the space, so the last byte is set by
    // hand.
    field[SoundCategory::kNameLength - 1] = 0;
}

// Compares the whole id, not a mask, so a combination of category bits finds nothing unless a
// category was added with exactly that id.
SoundCategory* FindIn(const SimpleListDynamic<SoundCategory*, 4, 0>& list, uint32_t id)
{
    for (SoundCategory* category : list)
        if (category->id == id) return category;
    return nullptr;
}

void RemoveFrom(SimpleListDynamic<SoundObject*, 4, 0>& list, SoundObject* object) { list.Remove(object); }

}  // namespace

// ---- Life -------------------------------------------------------------------------------------

void SoundController::Create()
{
    if (s_sound_controller_instance) {
        LOG("SoundController already created!");
        return;
    }
    // The result is not kept here, because the constructor enters itself as the instance.
    new SoundController();
}

void SoundController::Destroy()
{
    delete s_sound_controller_instance;
    s_sound_controller_instance = nullptr;
}

SoundController::SoundController()
{
    // An instance that is already registered stays registered; the destructor clears the pointer
    // only when it names the object being destroyed.
    if (!s_sound_controller_instance) s_sound_controller_instance = this;
    PublishScriptGlobal();
    if (SoundManager* manager = SoundManager::getInstance()) manager->releaseAll(false);
    AddDefaultCategories();
}

SoundController::~SoundController()
{
    // The script global goes first, so that scripts lose the controller before it is taken apart.
    // The lists give up their storage only after `Deinitialize`, which still walks them to release
    // the sounds and queued loads.
    RemoveScriptGlobal();
    Deinitialize();
    m_all_sounds.Free();
    m_3d_sounds.Free();
    m_started_this_frame.Free();
    m_streams.Free();
    m_categories.Free();
    m_pending_loads.Free();
    if (s_sound_controller_instance == this) s_sound_controller_instance = nullptr;
}

// Only forgets the instance pointer; it does not delete the controller. `Destroy` is the call that
// does both.
void SoundController::ResetStatics()
{
    s_sound_controller_instance = nullptr;
    s_last_listener_position = VECTOR3(0.0f);
    m_playing_sounds_dump = false;
}

void SoundController::AddDefaultCategories()
{
    for (const DefaultCategory& c : kDefaultCategories)
        AddSoundCategory(c.name, c.id, 1.0f, c.max_playing, c.max_same, kDefaultMinTime, false, c.frequency_change);
}

// Sets the channel budget from the device, so the device must exist by then. With a count of 0
// `CheckPlayingSounds` refuses every start.
void SoundController::PostInit()
{
    const tvk::SoundGuard hold;
    m_free_channels = g_snd_device ? g_snd_device->GetChannelCount() : 0;
}

// Ends all loading and all sounds but keeps the categories and their settings. `ReleaseSound`
// takes its object out of `m_all_sounds`, so releasing entry 0 over and over empties the list,
// streams included. Queued requests are deleted before the running task is dealt with, and none of
// them is played.
void SoundController::Reset()
{
    const tvk::SoundGuard hold;
    DeletePendingLoads();
    if (m_loading_task) {
        // A load that has not begun (its task waits for the file system) is given up at once; one
        // under way gets its time to finish.
        m_loading_task->Stop();
        const uint32_t start = tvk::platform::TickMs();
        while (!m_loading_task->IsFinished() && tvk::platform::TickMs() - start < kResetTaskPatienceMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Deleting the task joins its thread; a wave it loaded goes back to the device.
        m_loading_task.reset();
    }
    while (!m_all_sounds.IsEmpty()) ReleaseSound(m_all_sounds[0]);
    if (g_snd_device) g_snd_device->Reset();
    m_3d_sounds.Clear();
    m_all_sounds.Clear();
    m_streams.Clear();
    m_started_this_frame.Clear();
    for (SoundCategory* category : m_categories) category->playing.Clear();
    // The waiting cross-fade names its stream by id, and that stream has just been released.
    m_pending_xfade = NO_SOUND;
    SoundObject::Reset();
}

// `Reset` runs before the categories are deleted, because releasing a sound looks up its category
// to leave the playing list. Afterwards no category exists, and lookups give null until categories
// are added again.
void SoundController::Deinitialize()
{
    const tvk::SoundGuard hold;
    Reset();
    for (SoundCategory* category : m_categories) {
        category->playing.Free();
        delete category;
    }
    m_categories.Free();
    SoundObject::ReleaseSoundObjects();
    if (SoundManager* manager = SoundManager::getInstance()) manager->releaseAll(true);
}

// Reads the category file over the categories already present. A known name keeps its id and takes
// from the file only the attributes that are given; a new name gets the next free bit as its id.
// Without a readable file nothing changes.
void SoundController::LoadSoundCategories()
{
    const tvk::SoundGuard hold;
    char path[kPathLength];
    std::strcpy(path, kCategoriesFile);
    NormalizePath(path);
    XMLFileObject file(path, false);
    const XMLClass* root = file.GetXML();
    if (!root) return;
    int32_t next_bit = kFirstFileCategoryBit;
    for (const XMLElement* element = root->GetFirstElement(); element; element = element->GetNextElement()) {
        if (!element->GetName() || strcasecmp(element->GetName(), "category") != 0) continue;
        const XMLAttribute* name_attribute = element->GetAttribute("name");
        const char* name = name_attribute ? name_attribute->GetValue() : nullptr;
        if (!name) continue;
        // The current values serve as defaults for absent attributes, so a line with only a name
        // and a volume keeps the limits of an existing category. A new category starts from volume
        // 0 and zero limits, and is therefore silent unless the file gives a volume.
        const SoundCategory* existing = GetCategoryByName(name);
        float volume = existing ? existing->volume : 0.0f;
        int max_playing = existing ? existing->max_playing : 0;
        int max_same = existing ? existing->max_same : 0;
        int min_time = existing ? int(existing->min_time) : 0;
        bool can_repeat = existing ? existing->can_repeat : false;
        bool frequency_change = existing ? existing->frequency_change : true;
        element->GetAttributeValue("volume", volume);
        element->GetAttributeValue("max_playing_sounds", max_playing);
        element->GetAttributeValue("max_same_playing_sounds", max_same);
        element->GetAttributeValue("min_time", min_time);
        element->GetAttributeValue("can_repeat", can_repeat);
        element->GetAttributeValue("frequency_change", frequency_change);
        // Limits from the file are counts and a time: negative values mean none.
        max_playing = std::max(max_playing, 0);
        max_same = std::max(max_same, 0);
        min_time = std::max(min_time, 0);
        if (existing) {
            AddSoundCategory(name, existing->id, volume, max_playing, max_same, uint32_t(min_time), can_repeat,
                             frequency_change);
            continue;
        }
        // A category id is one bit of a 32-bit mask: there is no id left for more new categories.
        if (next_bit > kLastCategoryBit) {
            LOG("Sound category %s skipped: no category id left", name);
            continue;
        }
        // With `next_bit` at 12, for example, the id is 4096. The counter moves on only for new
        // categories, so redefinitions use up no bits.
        AddSoundCategory(name, 1u << next_bit, volume, max_playing, max_same, uint32_t(min_time), can_repeat,
                         frequency_change);
        ++next_bit;
    }
}

// ---- Categories -------------------------------------------------------------------------------

void SoundController::AddSoundCategory(const char* name, uint32_t id, float volume, int32_t max_playing,
                                       int32_t max_same, uint32_t min_time, bool can_repeat, bool frequency_change)
{
    const tvk::SoundGuard hold;
    SoundCategory* category = FindIn(m_categories, id);
    if (category) {
        LOG("Sound category %s already added! Redefining parameters...", name ? name : "");
    } else {
        category = new SoundCategory;
        category->id = id;
        m_categories.Add(category);
    }
    CopyName(category->name, name);
    category->volume = volume;
    // The unscaled volume is kept apart so that `SetCategoryVolumeMultiplier` can start from it
    // each time.
    category->base_volume = volume;
    category->max_playing = max_playing;
    category->max_same = max_same;
    category->min_time = min_time;
    category->can_repeat = can_repeat;
    category->frequency_change = frequency_change;
}

SoundCategory* SoundController::GetCategory(uint32_t id) const
{
    const tvk::SoundGuard hold;
    return FindIn(m_categories, id);
}

// Ignores case. Gives the first match in list order, and null for a null or unknown name.
SoundCategory* SoundController::GetCategoryByName(const char* name) const
{
    const tvk::SoundGuard hold;
    if (!name) return nullptr;
    for (SoundCategory* category : m_categories)
        if (strcasecmp(category->name, name) == 0) return category;
    return nullptr;
}

// Gives 0 for an unknown name; as a mask, 0 selects no category.
uint32_t SoundController::GetCategoryId(const char* name) const
{
    const tvk::SoundGuard hold;
    const SoundCategory* category = GetCategoryByName(name);
    return category ? category->id : 0;
}

void SoundController::EnableCategory(uint32_t mask)
{
    const tvk::SoundGuard hold;
    for (SoundCategory* category : m_categories)
        if (category->id & mask) category->enabled = true;
}

// Blocks new plays and the preparing of streams in the chosen categories; sounds already playing
// there go on.
void SoundController::DisableCategory(uint32_t mask)
{
    const tvk::SoundGuard hold;
    for (SoundCategory* category : m_categories)
        if (category->id & mask) category->enabled = false;
}

// An unknown id counts as not enabled here, whereas `PlaySoundInternal` lets a sound of an unknown
// category play, without limits.
bool SoundController::IsCategoryEnabled(uint32_t id) const
{
    const tvk::SoundGuard hold;
    const SoundCategory* category = GetCategory(id);
    return category && category->enabled;
}

void SoundController::SetCategoryVolumeMultiplier(uint32_t mask, float multiplier)
{
    const tvk::SoundGuard hold;
    for (SoundCategory* category : m_categories) {
        if (!(category->id & mask)) continue;
        // Works from the base volume, so repeated calls do not pile up: with a base of 0.8, a
        // multiplier of 0.5 gives 0.4, and a later 1.0 gives 0.8 again. Sounds started later pick
        // up the stored result.
        category->volume = category->base_volume * multiplier;
        for (SoundObject* object : category->playing) object->SetVolumeMultiplier(category->volume);
    }
}

// Returns the base volume times the multiplier, so a base of 0.8 with a multiplier of 0.5 reads as
// 0.4. An unknown category reads as 0.
float SoundController::GetCategoryVolumeMultiplier(uint32_t id) const
{
    const tvk::SoundGuard hold;
    const SoundCategory* category = GetCategory(id);
    return category ? category->volume : 0.0f;
}

void SoundController::MuteCategory(uint32_t mask, bool mute)
{
    const tvk::SoundGuard hold;
    // The full mask goes over `m_all_sounds` instead of the categories' lists, and so also reaches
    // sounds whose category is unknown and streams that are prepared but not started.
    if (mask == 0xFFFFFFFFu) {
        MuteAllSounds(mute);
        return;
    }
    for (SoundCategory* category : m_categories)
        if (category->id & mask)
            for (SoundObject* object : category->playing) object->Mute(mute);
}

// ---- Loading ----------------------------------------------------------------------------------

uint32_t SoundController::GetSoundCRC(const char* path)
{
    // The sound manager's own name rule, so that the key is the wave's file-name CRC.
    tvk::ResourceName name;
    // 0 stands for a name that the rule rejects.
    return tvk::NormalizeSoundName(path, name) ? name.crc() : 0;
}

// Loads at once and returns a new handle for each call, even when the wave is already loaded. Null
// comes back for an empty path, without a sound manager or when there is no wave.
Sound* SoundController::LoadSound(const char* path, uint32_t lifetime, uint32_t category)
{
    const tvk::SoundGuard hold;
    SoundManager* manager = SoundManager::getInstance();
    if (!path || !*path || !manager) return nullptr;
    return MakeSound(manager->load(path), lifetime, category);
}

// Like `LoadSound`, but the handle can come back before its wave is loaded. Until the wave's state
// is Loaded, playing the handle returns NO_SOUND.
Sound* SoundController::LoadSoundAsync(const char* path, uint32_t lifetime, uint32_t category, uint32_t load_group)
{
    const tvk::SoundGuard hold;
    SoundManager* manager = SoundManager::getInstance();
    if (!path || !*path || !manager) return nullptr;
    return MakeSound(manager->loadAsync(path, load_group), lifetime, category);
}

Sound* SoundController::MakeSound(SoundSource* wave, uint32_t lifetime, uint32_t category)
{
    if (!wave) return nullptr;
    // A global handle outlives the level, so its wave is marked permanent along with it.
    if (lifetime == Sound::LIFETIME_GLOBAL) wave->setPermanent(true);
    auto* sound = new Sound(lifetime);
    sound->SetCategory(category);
    sound->SetSoundSource(wave);
    return sound;
}

// Releases the wave by its key and leaves handles alone; a handle whose wave is gone yields null
// from `GetWave` and no longer plays.
void SoundController::ForceReleaseSound(const char* path)
{
    const tvk::SoundGuard hold;
    SoundManager* manager = SoundManager::getInstance();
    if (path && manager) manager->release(GetSoundCRC(path));
}

// ---- Playing ----------------------------------------------------------------------------------

uint32_t SoundController::Play2DSound(Sound* sound, float volume, float start_position)
{
    const tvk::SoundGuard hold;
    return PlaySoundInternal(KIND_2D, sound, VECTOR3(0.0f), 0.0f, 0.0f, volume, start_position);
}

uint32_t SoundController::Play3DSound(Sound* sound, const VECTOR3& position, float min_distance, float max_distance,
                                      float volume, float start_position)
{
    const tvk::SoundGuard hold;
    return PlaySoundInternal(KIND_3D, sound, position, min_distance, max_distance, volume, start_position);
}

// Decides whether a wave may start now, and makes room for it if its category is full. It can stop
// a sound as a side effect, so it is called once per play, after the checks that reject a request
// for free.
bool SoundController::CheckPlayingSounds(SoundSource* wave, SoundCategory* category)
{
    if (m_free_channels <= 0) return false;
    // The same wave starts at most once per frame, whatever its category; a second request in that
    // frame is refused. The list is emptied by `AdvanceTime`.
    for (SoundObject* object : m_started_this_frame)
        if (object->GetWaveData() == wave) return false;
    if (!category) return true;
    const int32_t n = category->playing.GetCount();
    // A full category gives up its first listed sound. For Gui with a limit of 2 and two sounds
    // playing, the first one stops and the new one may start. The `n > 0` test keeps a limit of 0
    // from reading an empty list.
    if (n >= category->max_playing && n > 0) {
        StopSoundObject(category->playing[0]);
        return true;
    }
    const uint32_t now = tvk::platform::TickMs();
    int32_t count = 0;
    SoundObject* oldest = nullptr;
    for (SoundObject* object : category->playing) {
        if (object->GetWaveData() != wave) continue;
        // With a minimum of 60, a copy started at 1000 refuses a new one at 1040 and no longer
        // stands in the way at 1060.
        if (now - object->GetStartTime() < category->min_time) return false;
        ++count;
        if (!oldest || object->GetStartTime() < oldest->GetStartTime()) oldest = object;
        // At the limit the search can end: one copy has to go, and it is the oldest of those seen
        // so far.
        if (count >= category->max_same) break;
    }
    if (count < category->max_same) return true;
    // With a limit of 0 and no copy playing, `oldest` is still null here, which `StopSoundObject`
    // ignores.
    StopSoundObject(oldest);
    return true;
}

// Common path of 2D and 3D plays; returns the new sound's id or NO_SOUND. All refusals that need
// no channel come first. The object enters the lists only after `Prepare` has succeeded, so each
// failure before that has to destroy just the object and the lists need no repair.
uint32_t SoundController::PlaySoundInternal(uint32_t kind, Sound* sound, const VECTOR3& position, float min_distance,
                                            float max_distance, float volume, float start_position)
{
    if (!sound) return NO_SOUND;
    SoundCategory* category = GetCategory(sound->GetCategory());
    if (category && !category->enabled) return NO_SOUND;
    SoundSource* wave = sound->GetWave();
    // A wave still loading is not waited for: the play is dropped.
    if (!wave || wave->state() != ResourceOwner::State::Loaded) return NO_SOUND;
    if (!CheckPlayingSounds(wave, category)) return NO_SOUND;

    const uint32_t type = (kind == KIND_2D ? SoundObject::TYPE_2D : SoundObject::TYPE_3D) |
                          (sound->GetLooped() ? SoundObject::TYPE_LOOPED : 0);
    SoundObject* object = SoundObject::AllocateChannel(type);
    if (!object) return NO_SOUND;
    if (!object->Initialize(wave, volume)) {
        // The channel has not been counted as used yet, so this exit leaves `m_free_channels`
        // alone, unlike the failure of `Prepare` below.
        object->Destroy();
        return NO_SOUND;
    }
    object->SetCategoryID(sound->GetCategory());
    if (category) {
        object->SetVolumeMultiplier(category->volume);
        // Takes over the time scale already in force, since `SetTimeScale` reaches only sounds
        // that are in a playing list at that moment.
        if (category->frequency_change) object->SetFrequencyScale(m_time_scale);
    }
    if (kind == KIND_3D) {
        VECTOR3 at = position;
        tvk::SoundSeam* seam = tvk::SoundSeam::Installed();
        TransformObject* camera = seam ? seam->GetCurrentCamera() : nullptr;
        if (camera && seam->IsCameraMirror()) {
            // The picture is mirrored: so is the sound, across the plane through the camera that
            // holds its direction and its up vector.
            VECTOR3 normal = CrossProduct(camera->GetUpVector(), camera->GetDirection());
            const float length = mtLength(normal);
            // When the up vector and the direction are parallel, their cross product has no length
            // and gives no plane; the position then stays as it is.
            if (length > 0.0f) {
                normal = normal * (1.0f / length);
                // Takes away twice the distance from the plane. With the camera at the origin,
                // direction (0,0,1) and up (0,1,0), the normal is (1,0,0), and a sound at (3,1,5)
                // moves to (-3,1,5).
                at = at - normal * (2.0f * mtDot(at - camera->GetPosition(), normal));
            }
        }
        // The cast holds because the object was allocated with TYPE_3D for this kind.
        auto* object3d = static_cast<SoundObject3d*>(object);
        object3d->SetPosition(at);
        object3d->SetDistance(min_distance, max_distance);
    }
    --m_free_channels;
    if (!object->Prepare()) {
        object->Destroy();
        ++m_free_channels;
        return NO_SOUND;
    }
    object->Play(start_position);
    if (m_playing_sounds_dump) PrintPlayDump(object, wave, category, min_distance, max_distance);
    m_all_sounds.Add(object);
    if (kind == KIND_3D) m_3d_sounds.Add(object);
    m_started_this_frame.Add(object);
    if (category) category->playing.Add(object);
    // The sound is started and listed first, then paused, so it can be resumed by its id like any
    // other.
    if (m_start_paused) object->Pause(true);
    return object->GetId();
}

// Prints a line for a sound that has just started and changes nothing. For 3D sounds the second
// volume is a percentage after category and distance: a category volume of 0.5 and a distance
// factor of 0.5 print 25.
void SoundController::PrintPlayDump(SoundObject* object, SoundSource* wave, SoundCategory* category, float min,
                                    float max) const
{
    const float multiplier = category ? category->volume : 1.0f;
    if (!object->Is3D()) {
        tvk::SoundConsolePrint("'SOUND PLAY %s' volume='%d'", wave->getFileName(),
                               int(multiplier * object->GetVolume()));
        return;
    }
    const VECTOR3& at = static_cast<SoundObject3d*>(object)->GetPosition();
    // Measured from the local player; without one, from the listener.
    tvk::SoundSeam* seam = tvk::SoundSeam::Installed();
    TransformObject* player = seam ? seam->GetLocalPlayer() : nullptr;
    const float distance = mtLength(at - (player ? player->GetPosition() : s_last_listener_position));
    const float factor = SoundObject3d::DistanceFactor(distance, min, max);
    tvk::SoundConsolePrint("SOUND PLAY '%s' volume='%d' Cvolume='%d' minR='%.2f' maxR='%.2f' dist='%.2f'",
                           wave->getFileName(), int(object->GetVolume()), int(100.0f * multiplier * factor), min, max,
                           distance);
}

// Ends playback. An ordinary sound is also destroyed and its channel counted as free, so the
// pointer must not be used afterwards. A stream only leaves the playing lists and can be started
// again.
void SoundController::StopSoundObject(SoundObject* object)
{
    if (!object) return;
    object->Stop();
    if (SoundCategory* category = GetCategory(object->GetCategoryID())) RemoveFrom(category->playing, object);
    RemoveFrom(m_3d_sounds, object);
    // A stopped stream keeps its channel and its place in `m_all_sounds` and `m_streams`;
    // `ReleaseSound` gives them up. Counting the channel here as well would free it twice in
    // `ReleaseStream`.
    if (object->IsStream()) return;
    RemoveFrom(m_all_sounds, object);
    object->Destroy();
    ++m_free_channels;
}

// Gives up any object for good, streams included, and returns its one channel to the budget. It
// does not call `Stop`, so callers that want a regular stop do that first, as `ReleaseStream`
// does.
void SoundController::ReleaseSound(SoundObject* object)
{
    if (!object) return;
    if (SoundCategory* category = GetCategory(object->GetCategoryID())) RemoveFrom(category->playing, object);
    RemoveFrom(m_3d_sounds, object);
    RemoveFrom(m_all_sounds, object);
    object->Destroy();
    if (object->IsStream()) RemoveFrom(m_streams, object);
    ++m_free_channels;
}

// ---- One sound, by id ---------------------------------------------------------------------------

SoundObject* SoundController::GetSoundObject(uint32_t id) const
{
    const tvk::SoundGuard hold;
    for (SoundObject* object : m_all_sounds)
        if (object->GetId() == id) return object;
    return nullptr;
}

// Searches only the objects that `PlaySoundInternal` entered as 3D, which is what makes the casts
// to SoundObject3d in its callers valid. The id of a 2D sound finds nothing. The caller holds the
// lock.
SoundObject* SoundController::Find3D(uint32_t id) const
{
    for (SoundObject* object : m_3d_sounds)
        if (object->GetId() == id) return object;
    return nullptr;
}

void SoundController::StopSound(uint32_t id)
{
    const tvk::SoundGuard hold;
    StopSoundObject(GetSoundObject(id));
}

void SoundController::PauseSound(uint32_t id, bool pause)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = GetSoundObject(id)) object->Pause(pause);
}

void SoundController::MuteSound(uint32_t id, bool mute)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = GetSoundObject(id)) object->Mute(mute);
}

bool SoundController::IsSoundPlaying(uint32_t id) const
{
    const tvk::SoundGuard hold;
    const SoundObject* object = GetSoundObject(id);
    return object && object->IsPlaying();
}

void SoundController::SetSoundVolume(uint32_t id, float volume)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = GetSoundObject(id)) object->SetVolume(volume);
}

void SoundController::SetSoundDistance(uint32_t id, float min, float max)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = GetSoundObject(id)) object->SetDistance(min, max);
}

void SoundController::SetSoundFrequencyScale(uint32_t id, float scale)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = GetSoundObject(id)) object->SetFrequencyScale(scale);
}

void SoundController::SetSoundPlayingPosition(uint32_t id, float seconds)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = GetSoundObject(id)) object->SetPlayPos(seconds);
}

void SoundController::SetSoundPosition(uint32_t id, const VECTOR3& position)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = Find3D(id)) static_cast<SoundObject3d*>(object)->SetPosition(position);
}

// Unlike `SetSoundPosition`, this hands the object the frame's time step along with the position,
// and so does nothing without a world.
void SoundController::UpdateSoundPosition(uint32_t id, const VECTOR3& position)
{
    const tvk::SoundGuard hold;
    World* world = World::GetWorld();
    if (!world) return;
    if (SoundObject* object = Find3D(id)) object->UpdatePosition(position, world->GetTimeDelta());
}

// ---- All sounds -------------------------------------------------------------------------------

void SoundController::PauseAllSounds(bool pause)
{
    const tvk::SoundGuard hold;
    for (SoundObject* object : m_all_sounds) object->Pause(pause);
}

void SoundController::MuteAllSounds(bool mute)
{
    const tvk::SoundGuard hold;
    for (SoundObject* object : m_all_sounds) object->Mute(mute);
}

void SoundController::ShiftTime(float seconds)
{
    const tvk::SoundGuard hold;
    for (SoundObject* object : m_all_sounds) object->ShiftTime(seconds);
}

// Reaches the sounds playing in categories that follow the time scale, and keeps the value for
// those started later. Dialog, Gui and music keep their pitch by default.
void SoundController::SetTimeScale(float scale)
{
    const tvk::SoundGuard hold;
    m_time_scale = scale;
    for (SoundCategory* category : m_categories)
        if (category->frequency_change)
            for (SoundObject* object : category->playing) object->SetFrequencyScale(scale);
}

// Stores the volume limited to 0..1, so 1.5 becomes 1; nothing is passed on to playing sounds
// here. The music and voice volumes work the same way.
void SoundController::SetGlobalSoundVolume(float volume)
{
    const tvk::SoundGuard hold;
    m_sound_volume = std::clamp(volume, 0.0f, 1.0f);
}
void SoundController::SetGlobalMusicVolume(float volume)
{
    const tvk::SoundGuard hold;
    m_music_volume = std::clamp(volume, 0.0f, 1.0f);
}
void SoundController::SetGlobalVoiceVolume(float volume)
{
    const tvk::SoundGuard hold;
    m_voice_volume = std::clamp(volume, 0.0f, 1.0f);
}

// Marks the stream as prepared, which `IsStreamPrepared` reports. An id whose stream has been
// released meanwhile is ignored.
void SoundController::StreamBufferPrepared(uint32_t id)
{
    const tvk::SoundGuard hold;
    if (SoundObject* object = GetSoundObject(id)) object->SetPrepared();
}

// ---- Per frame --------------------------------------------------------------------------------

void SoundController::UpdateListenerPosition()
{
    VECTOR3 position(0.0f), front(0.0f, 0.0f, 1.0f), right(1.0f, 0.0f, 0.0f), top(0.0f, 1.0f, 0.0f);
    tvk::SoundSeam* seam = tvk::SoundSeam::Installed();
    if (TransformObject* camera = seam ? seam->GetCurrentCamera() : nullptr) {
        position = camera->GetPosition();
        front = camera->GetDirection();
        right = camera->GetRightVector();
        // The up vector is rebuilt from the other two so that it stands square to both: front
        // (0,0,1) and right (1,0,0) give (0,1,0), the default above.
        top = CrossProduct(front, right);
    }
    // A difference per frame, as the device has always been given it.
    const VECTOR3 velocity = position - s_last_listener_position;
    if (g_snd_device) {
        g_snd_device->SetListenerPosition(position, velocity);
        g_snd_device->SetListenerRotation(front, top);
    }
    // Stored last, because the velocity above needs the position of the previous frame.
    s_last_listener_position = position;
}

// The per-frame step. The listener and a waiting cross-fade come first, so a stream started by it
// is advanced in this same frame; then come the sounds, the freed channels, run-time loads and
// finally the device.
void SoundController::AdvanceTime(float dt)
{
    const tvk::SoundGuard hold;
    // While starts are paused the whole step is skipped: no sound is retired, no load is served,
    // and the list of waves started this frame is not emptied.
    if (m_start_paused) return;
    UpdateListenerPosition();
    CheckPendingCrossFade();
    // Finished sounds are collected first and stopped after the walk, since `StopSoundObject`
    // removes entries from the list being walked.
    SimpleListDynamic<SoundObject*, 4, 0> finished;
    for (int32_t i = 0; i < m_all_sounds.GetCount(); ++i) {
        SoundObject* object = m_all_sounds[i];
        object->AdvanceTime(dt);
        if (object->GetState() & SoundObject::STATE_FINISHED) finished.Add(object);
    }
    for (SoundObject* object : finished) StopSoundObject(object);
    finished.Free();
    // Stopping a sound does not take it out of this list, so it is emptied before the channels are
    // released.
    m_started_this_frame.Clear();
    SoundObject::ReleaseChannels();
    ServeRuntimeLoading();
    if (g_snd_device) g_snd_device->AdvanceTime(dt);
}

// ---- Music streams ------------------------------------------------------------------------------

SoundObject* SoundController::GetStream(const char* name) const
{
    const tvk::SoundGuard hold;
    if (!name || !*name) return nullptr;
    for (SoundObject* stream : m_streams)
        if (stream->GetStreamFileName() && strcasecmp(stream->GetStreamFileName(), name) == 0) return stream;
    return nullptr;
}

// Reserves a channel for a stream and returns its id without starting it. Calling it again for the
// same name gives the same id and ignores the new category and flags. The channel stays taken
// through stops until the stream is released.
uint32_t SoundController::PrepareStream(const char* name, uint32_t category, bool positional, bool looped)
{
    const tvk::SoundGuard hold;
    if (SoundObject* existing = GetStream(name)) return existing->GetId();
    if (!name || !*name) return NO_SOUND;
    const SoundCategory* record = GetCategory(category);
    if (record && !record->enabled) return NO_SOUND;
    const uint32_t type = SoundObject::TYPE_STREAM | (looped ? SoundObject::TYPE_LOOPED : 0) |
                          (positional ? SoundObject::TYPE_3D : SoundObject::TYPE_2D);
    SoundObject* stream = SoundObject::AllocateChannel(type);
    if (!stream) return NO_SOUND;
    if (!stream->Initialize(nullptr, 100.0f) || !stream->SetStreamFileName(name)) {
        stream->Destroy();
        return NO_SOUND;
    }
    stream->SetCategoryID(category);
    --m_free_channels;
    if (!stream->Prepare()) {
        stream->Destroy();
        ++m_free_channels;
        return NO_SOUND;
    }
    m_all_sounds.Add(stream);
    m_streams.Add(stream);
    return stream->GetId();
}

bool SoundController::IsStreamPrepared(const char* name) const
{
    const tvk::SoundGuard hold;
    const SoundObject* stream = GetStream(name);
    return stream && (stream->GetState() & SoundObject::STATE_PREPARED);
}

int32_t SoundController::GetPlayingStreamsInCategoryCount(uint32_t category) const
{
    const tvk::SoundGuard hold;
    int32_t count = 0;
    for (SoundObject* stream : m_streams)
        if (stream->GetCategoryID() == category && stream->IsPlaying()) ++count;
    return count;
}

// Also prints a hint, so it is meant for checks before a start; `XFade` counts the streams itself
// and stays quiet.
bool SoundController::IsStreamCategoryPlaying(uint32_t category) const
{
    if (GetPlayingStreamsInCategoryCount(category) == 0) return false;
    tvk::SoundConsolePrint("Stream in this category is already playing. Stop it or use XFade function..");
    return true;
}

// Starts a stream without asking whether its category is busy, which a cross-fade needs while the
// old stream is still fading out. Other callers check first.
void SoundController::StartStreamObject(SoundObject* stream)
{
    stream->Play(0.0f);
    m_started_this_frame.Add(stream);
    SoundCategory* category = GetCategory(stream->GetCategoryID());
    // A stream can be started again while it is still listed; without the search it would be
    // entered twice.
    if (category && category->playing.Find(stream) < 0) category->playing.Add(stream);
}

bool SoundController::StartStream(const char* name)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    if (!stream) return false;
    // The stream itself counts too, so starting one that already plays does not restart it. The
    // result tells only that the name is known, not that playback began.
    if (!IsStreamCategoryPlaying(stream->GetCategoryID())) StartStreamObject(stream);
    return true;
}

bool SoundController::StopStream(const char* name)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    if (!stream) return false;
    StopSoundObject(stream);
    // A cross-fade waiting for this category need not wait any longer, as the stream it was
    // replacing may just have stopped.
    StartPendingCrossFadeAfterStop(stream->GetCategoryID());
    return true;
}

bool SoundController::ReleaseStream(const char* name)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    if (!stream) return false;
    // Read before the release, which destroys the stream; the category is still needed for the
    // waiting cross-fade.
    const uint32_t category = stream->GetCategoryID();
    StopSoundObject(stream);
    ReleaseSound(stream);
    StartPendingCrossFadeAfterStop(category);
    return true;
}

bool SoundController::PauseStream(const char* name)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    return stream && stream->Pause(true);
}

bool SoundController::ResumeStream(const char* name)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    return stream && stream->Pause(false);
}

bool SoundController::SetStreamVolume(const char* name, float volume)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    if (!stream) return false;
    stream->SetVolume(volume);
    return true;
}

bool SoundController::SetStreamLoop(const char* name, bool looped)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    if (!stream) return false;
    stream->SetLooped(looped);
    return true;
}

void SoundController::Fadein(const char* name, float seconds)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    if (!stream || IsStreamCategoryPlaying(stream->GetCategoryID())) return;
    StartStreamObject(stream);
    stream->Fade(seconds);
}

void SoundController::Fadeout(const char* name, float seconds)
{
    const tvk::SoundGuard hold;
    // `Fade` takes the direction from the sign: positive seconds fade in, negative ones fade out.
    if (SoundObject* stream = GetStream(name)) stream->Fade(-seconds);
}

// Replaces the one stream playing in a category. With "a" playing, `XFade("b", 2)` fades "a" out
// over 2 seconds and notes "b"; the next `AdvanceTime` sees "a" fading and fades "b" in over 2
// seconds. With nothing playing it is a plain fade-in, and with several streams playing it does
// nothing.
void SoundController::XFade(const char* name, float seconds)
{
    const tvk::SoundGuard hold;
    SoundObject* stream = GetStream(name);
    const uint32_t category = stream ? stream->GetCategoryID() : 0;
    const int32_t playing = GetPlayingStreamsInCategoryCount(category);
    if (playing == 0) {
        Fadein(name, seconds);
        return;
    }
    if (playing > 1) return;
    for (SoundObject* other : m_streams)
        if (other != stream && other->GetCategoryID() == category && other->IsPlaying()) other->Fade(-seconds);
    if (stream) {
        // Kept as an id, not a pointer, so a stream released in the meantime is noticed by
        // `PendingCrossFadeStream`. A later request replaces an earlier one.
        m_pending_xfade = stream->GetId();
        m_pending_xfade_time = seconds;
    }
}

SoundObject* SoundController::PendingCrossFadeStream()
{
    if (m_pending_xfade == NO_SOUND) return nullptr;
    for (SoundObject* stream : m_streams)
        if (stream->GetId() == m_pending_xfade) return stream;
    // Its stream is gone: so is the cross-fade.
    m_pending_xfade = NO_SOUND;
    return nullptr;
}

void SoundController::CheckPendingCrossFade()
{
    SoundObject* pending = PendingCrossFadeStream();
    if (!pending) return;
    // The new stream fades in while the old one fades out: it starts as soon as every other
    // stream playing in its category is fading out (or none plays any more).
    const uint32_t category = pending->GetCategoryID();
    for (SoundObject* stream : m_streams) {
        if (stream == pending || stream->GetCategoryID() != category || !stream->IsPlaying()) continue;
        // One stream that still plays without fading out holds the cross-fade back; it stays
        // pending and is tried again next frame.
        if (!(stream->GetState() & SoundObject::STATE_STREAM_FADE_OUT)) return;
    }
    // Cleared before the start, so the cross-fade happens once. If the new stream is already
    // playing there is nothing to start and the request simply ends.
    m_pending_xfade = NO_SOUND;
    if (pending->IsPlaying()) return;
    StartStreamObject(pending);
    pending->Fade(m_pending_xfade_time);
}

void SoundController::StartPendingCrossFadeAfterStop(uint32_t category)
{
    SoundObject* pending = PendingCrossFadeStream();
    if (!pending || pending->GetCategoryID() != category) return;
    m_pending_xfade = NO_SOUND;
    // Goes through `Fadein`, which still refuses when another stream plays in the category. The
    // request has been cleared by then, so it is not tried again.
    Fadein(pending->GetStreamFileName(), m_pending_xfade_time);
}

void SoundController::CheckStreamToFadeIn(uint32_t category)
{
    const tvk::SoundGuard hold;
    StartPendingCrossFadeAfterStop(category);
}

// ---- Run-time loading -----------------------------------------------------------------------------

void SoundController::LoadAndPlay2DSoundRuntime(const char* path, uint32_t category, float volume)
{
    const tvk::SoundGuard hold;
    SoundLoadTaskDesc request;
    request.kind = SoundLoadTaskDesc::KIND_2D;
    request.category = category;
    request.volume = volume;
    RequestRuntimeSound(path, request);
}

void SoundController::LoadAndPlay3DSoundRuntime(const char* path, uint32_t category, const VECTOR3& position,
                                                float min, float max, float volume)
{
    const tvk::SoundGuard hold;
    SoundLoadTaskDesc request;
    request.kind = SoundLoadTaskDesc::KIND_3D;
    request.category = category;
    request.position = position;
    request.volume = volume;
    request.min_distance = min;
    request.max_distance = max;
    RequestRuntimeSound(path, request);
}

// Plays at once when the wave already has a temporary handle; otherwise queues a copy for
// `ServeRuntimeLoading`. The sound can therefore begin several frames later, at the position given
// in the request.
void SoundController::RequestRuntimeSound(const char* path, SoundLoadTaskDesc& request)
{
    if (!path || !*path) return;
    if (Sound* sound = Sound::GetTemporary(path)) {
        PlayRuntimeRequest(request, sound);
        return;
    }
    // The length must leave room for the terminator in the fixed buffer that the copy below fills;
    // a longer path is dropped.
    if (std::strlen(path) >= size_t(SoundLoadTaskDesc::kPathLength)) return;
    std::strcpy(request.path, path);
    // The queue owns this copy until `ServeRuntimeLoading` takes it out or `DeletePendingLoads`
    // deletes it. The caller's request lives on its stack.
    m_pending_loads.Add(new SoundLoadTaskDesc(request));
}

void SoundController::PlayRuntimeRequest(const SoundLoadTaskDesc& request, Sound* sound)
{
    if (request.kind == SoundLoadTaskDesc::KIND_3D)
        Play3DSound(sound, request.position, request.min_distance, request.max_distance, request.volume, 0.0f);
    else
        Play2DSound(sound, request.volume, 0.0f);
}

// Turns a finished load into a temporary handle and plays the request. The wave's ownership leaves
// the task here, so each path must either hand the wave on or free it.
void SoundController::FinishRuntimeLoad(RuntimeSoundLoadingTask& task)
{
    const SoundLoadTaskDesc& request = task.GetSoundLoadDesc();
    SoundSource* wave = task.TakeWave();
    Sound* sound = Sound::GetTemporary(request.path);
    // Another handle was registered for this path while the task ran. That one is played, and the
    // wave just loaded is surplus.
    if (sound) {
        if (wave && g_snd_device) g_snd_device->ReleaseWave(wave);
        else delete wave;
    } else {
        // A request whose file could not be loaded is dropped.
        SoundManager* manager = SoundManager::getInstance();
        // From here on only the wave that the manager returns is used, not the one that was handed
        // in.
        SoundSource* registered = manager ? manager->adopt(request.path, wave) : nullptr;
        if (!manager) delete wave;
        if (!registered) return;
        sound = new Sound(Sound::LIFETIME_LEVEL);
        sound->SetCategory(request.category);
        sound->SetSoundSource(registered);
        // Comes after the wave is set, because the handle is registered under its wave's key.
        // Later requests for this path then play without loading.
        sound->SetTemporary();
    }
    PlayRuntimeRequest(request, sound);
}

// Keeps at most one loading task alive. Two queued requests for one new path cause a single load:
// by the time the second is served, the first has registered its temporary handle.
void SoundController::ServeRuntimeLoading()
{
    // One request per frame, as a task per request would serve them: a finished load plays this
    // frame and the next request waits for the next one.
    if (m_loading_task) {
        if (!m_loading_task->IsFinished()) return;
        // Moved into a local, so the member is free for the next request and the task is destroyed
        // when this function returns.
        std::unique_ptr<RuntimeSoundLoadingTask> task = std::move(m_loading_task);
        FinishRuntimeLoad(*task);
        return;
    }
    if (m_pending_loads.IsEmpty()) return;
    // Ownership moves from the queue to this pointer, so the request is freed on every way out.
    std::unique_ptr<SoundLoadTaskDesc> request(m_pending_loads[0]);
    m_pending_loads.RemoveAt(0);
    // A sound that is loaded by now (an earlier request, or the level) plays without a load.
    Sound* sound = Sound::GetTemporary(request->path);
    SoundManager* manager = SoundManager::getInstance();
    if (!sound && manager) {
        // The wave may be loaded already without having a temporary handle, for instance through
        // `LoadSound`. Then a handle is made and registered here, and no task is needed.
        SoundSource* wave = manager->get(GetSoundCRC(request->path));
        if (wave && wave->state() == ResourceOwner::State::Loaded) {
            sound = LoadSound(request->path, Sound::LIFETIME_LEVEL, request->category);
            if (sound) sound->SetTemporary();
        }
    }
    if (sound) {
        PlayRuntimeRequest(*request, sound);
        return;
    }
    auto task = std::make_unique<RuntimeSoundLoadingTask>();
    task->SetSoundLoadDesc(request.get());
    // The task is kept only if it started; otherwise it is deleted here and the request goes with
    // it.
    if (task->Run(RuntimeSoundLoadingTask::kStackSize, nullptr)) m_loading_task = std::move(task);
}

void SoundController::DeletePendingLoads()
{
    for (SoundLoadTaskDesc* request : m_pending_loads) delete request;
    m_pending_loads.Clear();
}

// ---- RuntimeSoundLoadingTask ------------------------------------------------------------------------

RuntimeSoundLoadingTask::~RuntimeSoundLoadingTask()
{
    WaitForThreadRelease();
    if (SoundSource* wave = TakeWave()) {
        if (g_snd_device) g_snd_device->ReleaseWave(wave);
        else delete wave;
    }
}

// Only raises a flag, which the thread looks at while it waits for the file system. A load that
// has begun runs to its end.
bool RuntimeSoundLoadingTask::Stop()
{
    m_stopping = true;
    return true;
}

// Must be called before `Run`, as the thread reads the description. It is a copy, so the caller
// may delete the request while the load runs.
void RuntimeSoundLoadingTask::SetSoundLoadDesc(const SoundLoadTaskDesc* desc)
{
    if (desc) m_desc = *desc;
}

// Hands the wave over to the caller and empties the member, so the destructor does not free it
// again. Call it only once the thread has finished.
SoundSource* RuntimeSoundLoadingTask::TakeWave()
{
    SoundSource* wave = m_wave;
    m_wave = nullptr;
    return wave;
}

// Runs on the task's thread. It loads the wave but neither registers nor plays it;
// `FinishRuntimeLoad` does both later, during `AdvanceTime`. On failure `m_wave` stays null.
uint32_t RuntimeSoundLoadingTask::TaskBody()
{
    SoundDevice* device = g_snd_device;
    tvk::ResourceName name;
    if (!device || !tvk::NormalizeSoundName(m_desc.path, name)) return 0;
    // Tries and sleeps instead of blocking, so that `Stop` can end the wait. Leaving here is fine
    // without unlocking, since the lock was not obtained.
    while (!FileObject::TryLock()) {
        if (m_stopping) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // This load is not a file access of the running game.
    FileObject::GameModeExemption loose;
    SoundSource* wave = device->CreateWave();
    if (wave) {
        wave->setFileName(name.c_str());
        if (wave->LoadFromFile(name.c_str()) == SoundSource::LOAD_OK) {
            // Published only after a complete load, so a wave found here is ready to use.
            m_wave = wave;
        } else {
            device->ReleaseWave(wave);
        }
    }
    // Gives back the lock taken by `TryLock`. An early return added above, after the lock is held,
    // would have to do the same.
    FileObject::Lock(false);
    return 0;
}
