// ActorProperties: the voice and cue sounds: loading them (each handle the properties' own),
// playing them at the owner, the hit-yell limit, the heart-breath loop and hunter sense.
#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "actors/ActorAiHost.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "foundation/SessionManager.h"
#include "objects/DamageInfo.h"
#include "render/Renderer.h"
#include "sound/SoundController.h"

namespace {

// Every sound here is an effect.
constexpr uint32_t kEffectCategory = 8;
// No lifetime group: neither the level's nor the global teardown deletes the handle, so the
// properties are its one owner.
constexpr uint32_t kOwnedLifetime = 0;
// SwitchHS hands one of these two values to the renderer's SetHunterFilterParam.
constexpr uint32_t kHunterFilterOn = 2;
constexpr uint32_t kHunterFilterOff = 0;

// The position of a name is its slot in m_lock_aim_sounds, which playback indexes with
// LockAimSoundCategory. The two orders must match: "breath_hold" gives 4, so LASC_BREATH_HOLD has
// to be 4. Reordering one alone makes the wrong sound play.
constexpr const char* kLockAimCategories[] = {"start", "end", "move_camera", "breath_loop", "breath_hold"};
// Bound to the HS_Sound order in the same way; LoadHSSound also compares the index with HSS_LOOP
// to decide on looping.
constexpr const char* kHSCategories[] = {"on", "off", "loop"};
constexpr const char* kESRCategories[] = {"far_aim", "far_shoot"};

// N is deduced from the table, so the loop follows it when a name is added. Case is ignored, so
// "Breath_Loop" still gives 3. A null or unknown name gives -1, which callers must test before
// indexing.
template <size_t N>
int32_t CategoryIndex(const char* name, const char* const (&table)[N])
{
    if (!name) return -1;
    for (size_t i = 0; i < N; ++i)
        if (strcasecmp(name, table[i]) == 0) return int32_t(i);
    return -1;
}

// Asked for at each use and not cached; the result can be null, so callers test it.
SoundController* Controller() { return SoundController::GetInstance(); }

}  // namespace

// ---- Handles ------------------------------------------------------------------------------------

Sound* ActorProperties::LoadOwnedSound(const char* file, uint32_t loadGroup)
{
    SoundController* sounds = Controller();
    // A null or empty name, or no controller, yields null, the same result callers must already
    // handle when a load fails.
    if (!file || !*file || !sounds) return nullptr;
    return sounds->LoadSoundAsync(file, kOwnedLifetime, kEffectCategory, loadGroup);
}

// The sounds are destroyed through the list, so the list itself has to go last.
void ActorProperties::DestroySet(SoundList& sounds)
{
    sounds.DestroySound();
    sounds.Destroy();
}

// Deleting null does nothing, so an empty slot needs no test. The new sound must not be the one
// already in the slot, which would be left pointing at freed memory.
void ActorProperties::ReplaceSound(Sound*& slot, Sound* sound)
{
    delete slot;
    slot = sound;
}

// Accepts null so that callers can pass GetRandom() or a slot directly; with no sound or no owner
// the answer is kNoSound.
uint32_t ActorProperties::PlayAtOwner(Sound* sound)
{
    if (!sound || !m_owner) return kNoSound;
    return m_owner->PlayActorSound(sound);
}

// Takes the id by reference and clears it even when there is no controller, so a second call does
// nothing and a stale id is not kept.
void ActorProperties::StopSound(uint32_t& id)
{
    if (id != kNoSound)
        if (SoundController* sounds = Controller()) sounds->StopSound(id);
    id = kNoSound;
}

// Null stands for both a category out of range and a slot not loaded, so PlayLockAimSound needs
// one test.
Sound* ActorProperties::GetLockAimSound(int32_t category) const
{
    return category >= 0 && category < LASC_COUNT ? m_lock_aim_sounds[category] : nullptr;
}

Sound* ActorProperties::GetHSSound(int32_t kind) const
{
    return kind >= 0 && kind < HSS_COUNT ? m_hs_sounds[kind] : nullptr;
}

// ---- Adding ----------------------------------------------------------------------------------

namespace {

// Copies the text, so the caller's pointer need not outlive the call. An empty name is stored too,
// but LoadOwnedSound refuses it later and LoadResources skips it.
void AddName(std::vector<std::string>& names, const char* file)
{
    if (file) names.emplace_back(file);
}

}  // namespace

void ActorProperties::AddLightHitSound(const char* file) { AddName(m_light_hit_sound_names, file); }
void ActorProperties::AddHeavyHitSound(const char* file) { AddName(m_heavy_hit_sound_names, file); }
void ActorProperties::AddDismembermentHitSound(const char* file) { AddName(m_dismemberment_hit_sound_names, file); }
void ActorProperties::AddDeathSound(const char* file) { AddName(m_death_sound_names, file); }

void ActorProperties::AddSpecialDeathSound(uint32_t kind, const char* file)
{
    // The kind is unsigned, so one comparison bounds the index at both ends.
    if (kind <= uint32_t(SFX_ASDS_GENITALS)) AddName(m_special_death_sound_names[kind], file);
}

// Load group 0 and no stored name: these sets lie outside LoadResources and UnloadResources and
// survive an unload.
void ActorProperties::AddHeartBreathSound(const char* file) { m_heart_breath_sounds.AddSound(LoadOwnedSound(file, 0)); }
void ActorProperties::AddLastStandSound(const char* file) { m_last_stand_sounds.AddSound(LoadOwnedSound(file, 0)); }

void ActorProperties::LoadPickupItemSound(const char* file)
{
    // The old sound goes first and the slot is null during the load, so a failed load or an empty
    // name leaves no pickup sound.
    ReplaceSound(m_pickup_item_sound, nullptr);
    m_pickup_item_sound = LoadOwnedSound(file, 0);
}

void ActorProperties::LoadDropItemSound(const char* file)
{
    ReplaceSound(m_drop_item_sound, nullptr);
    m_drop_item_sound = LoadOwnedSound(file, 0);
}

void ActorProperties::LoadLockAimSound(const char* file, const char* category)
{
    const int32_t index = CategoryIndex(category, kLockAimCategories);
    // Refused before loading, since a handle created for an unknown category would have no slot to
    // own it.
    if (index < 0) return;
    // The old sound is replaced only once the new one exists, so a failed load keeps the earlier
    // one, unlike the pickup and drop slots.
    if (Sound* sound = LoadOwnedSound(file, 0)) ReplaceSound(m_lock_aim_sounds[index], sound);
}

void ActorProperties::LoadHSSound(const char* file, const char* category)
{
    const int32_t index = CategoryIndex(category, kHSCategories);
    if (index < 0) return;
    Sound* sound = LoadOwnedSound(file, 0);
    if (!sound) return;
    // Only the loop repeats; the on and off cues play once.
    if (index == HSS_LOOP) sound->SetLooped(true);
    ReplaceSound(m_hs_sounds[index], sound);
}

void ActorProperties::AddESRSound(const char* file, const char* category)
{
    const int32_t index = CategoryIndex(category, kESRCategories);
    // Each range category holds a set, so repeated calls add variants for PlayESRSound to choose
    // from at random.
    if (index >= 0) m_esr_sounds[index].AddSound(LoadOwnedSound(file, 0));
}

// ---- Resources -------------------------------------------------------------------------------

bool ActorProperties::LoadResources(uint32_t loadGroup)
{
    // Becomes true as soon as one sound is created, so false means that no name gave a sound,
    // including when there are no names.
    bool loaded = false;
    const auto load = [&](const std::vector<std::string>& names, SoundList& sounds) {
        for (const std::string& name : names) {
            Sound* sound = LoadOwnedSound(name.c_str(), loadGroup);
            if (!sound) continue;
            sounds.AddSound(sound);
            loaded = true;
        }
    };
    // The lists are appended to, not cleared: a second call without UnloadResources in between
    // would add every sound again.
    load(m_light_hit_sound_names, m_light_hit_sounds);
    load(m_heavy_hit_sound_names, m_heavy_hit_sounds);
    load(m_dismemberment_hit_sound_names, m_dismemberment_hit_sounds);
    load(m_death_sound_names, m_death_sounds);
    load(m_special_death_sound_names[0], m_special_death_sounds[0]);
    load(m_special_death_sound_names[1], m_special_death_sounds[1]);
    return loaded;
}

bool ActorProperties::UnloadResources()
{
    // Exactly the lists LoadResources fills. The name vectors are left alone, so a later
    // LoadResources can build the sounds again.
    for (SoundList* sounds : {&m_light_hit_sounds, &m_heavy_hit_sounds, &m_dismemberment_hit_sounds, &m_death_sounds,
                              &m_special_death_sounds[0], &m_special_death_sounds[1]}) {
        sounds->ReleaseAndDestroySound();
        sounds->Destroy();
    }
    return true;
}

// ---- Voice -----------------------------------------------------------------------------------

void ActorProperties::PlayHitYell(SoundList& sounds)
{
    const float now = WorldTime();
    // One time limit is shared by light, heavy and dismemberment yells, so a heavy hit just after
    // a light one is silent too. A hit exactly at the limit plays. The limit moves on even if the
    // list was empty.
    if (now < m_next_hit_yell_time) return;
    m_voice_sound_id = PlayAtOwner(sounds.GetRandom());
    m_next_hit_yell_time = now + kHitYellInterval;
}

void ActorProperties::PlayLightHitYellSound() { PlayHitYell(m_light_hit_sounds); }
void ActorProperties::PlayHeavyHitYellSound() { PlayHitYell(m_heavy_hit_sounds); }
void ActorProperties::PlayDismembermentHitYellSound() { PlayHitYell(m_dismemberment_hit_sounds); }

void ActorProperties::PlayHitYellSound(DamageInfo& hit)
{
    if (hit.Has(DamageInfo::NO_HIT_YELL) && hit.GetNoHitYell()) return;
    if (IsOwnerAI() && m_owner) {
        // An AI owner with a bot gets an event and this method plays nothing itself. An AI owner
        // without a bot falls through to the direct yells.
        if (AIBot* bot = m_owner->GetBot()) {
            const bool no_yell = hit.Has(DamageInfo::NO_HIT_YELL) && hit.GetNoHitYell();
            tvk::ActorAiHost::Get().SendSoundEvent(bot, hit.GetHitZoneSound(), no_yell, hit.GetHeavyHit());
            return;
        }
    }
    // Dismemberment wins over the heavy flag. Otherwise HEAVY_HIT must be present: set to true it
    // gives the heavy yell, set to false the light one, and a hit without it makes no sound.
    if (hit.Has(DamageInfo::DISMEMBERMENT)) PlayDismembermentHitYellSound();
    else if (hit.Has(DamageInfo::HEAVY_HIT) && hit.GetHeavyHit()) PlayHeavyHitYellSound();
    else if (hit.Has(DamageInfo::HEAVY_HIT)) PlayLightHitYellSound();
}

// Not subject to the yell interval, so a death right after a yell is still heard.
void ActorProperties::PlayDeathSound() { m_voice_sound_id = PlayAtOwner(m_death_sounds.GetRandom()); }

void ActorProperties::PlaySpecialDeathSound(DamageInfo& hit)
{
    // StopSounds also ends the heart breath and the hunter sense loop. It runs before the code is
    // looked at, so a playing voice is cut even when no special sound follows.
    if (IsPlayingRSound()) StopSounds();
    // Special-hit codes: 8 the groin, 9 and 10 the neck.
    SoundList* sounds = nullptr;
    const int32_t code = hit.GetSpecialHit();
    if (code == 8) sounds = &m_special_death_sounds[SFX_ASDS_GENITALS];
    else if (code == 9 || code == 10) sounds = &m_special_death_sounds[SFX_ASDS_NECK];
    if (sounds) m_voice_sound_id = PlayAtOwner(sounds->GetRandom());
}

void ActorProperties::PlayLastStandSound()
{
    if (!IsOwnerLocalPlayer()) return;
    Sound* sound = m_last_stand_sounds.GetRandom();
    // Played in 2D and not at the owner. The id is not kept, so StopSounds does not reach this
    // sound.
    if (sound)
        if (SoundController* sounds = Controller()) sounds->Play2DSound(sound, 100.0f, 0.0f);
}

void ActorProperties::PlayESRSound(EffectiveShootRangeSoundCategory category)
{
    if (!IsOwnerLocalPlayer() || category < 0 || category >= ESRSC_COUNT) return;
    // Has its own id, apart from the voice, so StopSounds leaves it running and IsPlayingESRSound
    // can follow it.
    m_esr_sound_id = PlayAtOwner(m_esr_sounds[category].GetRandom());
}

bool ActorProperties::IsPlayingESRSound()
{
    SoundController* sounds = Controller();
    if (m_esr_sound_id != kNoSound && sounds && sounds->IsSoundPlaying(m_esr_sound_id)) return true;
    // Forgets a finished sound, so later calls answer without asking the controller.
    m_esr_sound_id = kNoSound;
    return false;
}

void ActorProperties::PlayLockAimSound(LockAimSoundCategory category)
{
    Sound* sound = GetLockAimSound(category);
    if (!sound) return;
    // The camera cue is laid over whatever plays; the other categories silence it first. A missing
    // sound has returned above, so it stops nothing.
    if (category != LASC_MOVE_CAMERA) StopSounds();
    const uint32_t id = PlayAtOwner(sound);
    // Breath sounds become the current voice, so the next category ends them: "end" after
    // "breath_loop" stops the loop through StopSounds, then plays without being recorded.
    if ((category == LASC_BREATH_LOOP || category == LASC_BREATH_HOLD) && id != kNoSound) m_voice_sound_id = id;
}

bool ActorProperties::IsPlayingRSound() const
{
    const SoundController* sounds = Controller();
    return m_voice_sound_id != kNoSound && sounds && sounds->IsSoundPlaying(m_voice_sound_id);
}

void ActorProperties::StopHBSound() { StopSound(m_heart_breath_sound_id); }
void ActorProperties::StopHSSound() { StopSound(m_hs_loop_sound_id); }

void ActorProperties::StopSounds()
{
    StopSound(m_voice_sound_id);
    StopSound(m_heart_breath_sound_id);
    StopSound(m_hs_loop_sound_id);
}

// ---- Stamina's heart breath --------------------------------------------------------------------

void ActorProperties::UpdateSprintStamina(float delta)
{
    // A negative delta spends stamina and a positive one restores it, each with its own
    // multiplayer factor.
    if (SessionManager::IsMultiplayer()) delta *= delta < 0.0f ? kMultiplayerStaminaSpend : kMultiplayerStaminaRecover;
    // std::clamp needs its lower bound not above the upper. With a base of -5 the inner max makes
    // the range 0 to 0.
    m_sprint_stamina = std::clamp(m_sprint_stamina + delta, 0.0f, std::max(m_base_sprint_stamina, 0.0f));
    const float percent = GetSprintStaminaPercentage();
    if (percent >= kHeartBreathPercent) {
        StopHBSound();
        return;
    }
    // The id test keeps one loop running across updates, so the random choice is made once per
    // start. The count test also keeps the modulo from dividing by zero.
    if (m_heart_breath_sound_id == kNoSound && m_heart_breath_sounds.GetCount() > 0) {
        // The process-wide rand sequence, as the breathing always has.
        Sound* sound = m_heart_breath_sounds.Get(std::rand() % m_heart_breath_sounds.GetCount());
        sound->SetLooped(true);
        m_heart_breath_sound_id = PlayAtOwner(sound);
    }
    // Updated on each call so the breathing swells as stamina falls: at half of
    // kHeartBreathPercent the volume is 50, at zero stamina 100.
    if (SoundController* sounds = Controller())
        sounds->SetSoundVolume(m_heart_breath_sound_id, (1.0f - percent / kHeartBreathPercent) * 100.0f);
}

// ---- Hunter sense ----------------------------------------------------------------------------

void ActorProperties::TurnOnHS() { SwitchHS(true); }
void ActorProperties::TurnOffHS() { SwitchHS(false); }

// The host and the filter switch for any owner, while the cue is only for the local player. There
// is no test for the current state, so switching on twice plays the cue twice.
void ActorProperties::SwitchHS(bool on)
{
    // A title that does not let hunter sense switch stops everything here.
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    if (!host.IsHunterSenseEnabled()) return;
    if (on) host.TurnOnHunterSense();
    else host.TurnOffHunterSense();
    if (g_renderer) g_renderer->SetHunterFilterParam(on ? kHunterFilterOn : kHunterFilterOff);
    if (IsOwnerLocalPlayer()) PlayHSSound(on ? HSS_ON : HSS_OFF);
    m_hunter_sense_on = on;
}

void ActorProperties::PlayHSSound(HS_Sound kind)
{
    if (!IsOwnerLocalPlayer()) return;
    Sound* sound = GetHSSound(kind);
    const uint32_t id = PlayAtOwner(sound);
    // A null sound also ends here, because PlayAtOwner answers kNoSound for it; GetLength below
    // depends on that.
    if (id == kNoSound) return;
    if (kind == HSS_ON) {
        m_hs_start_timer = sound->GetLength();
    } else if (kind == HSS_OFF) {
        // Ends the loop whose id the last branch stored; the off cue itself is not recorded, so
        // this does not cut it.
        StopHSSound();
        m_hs_start_timer = -1.0f;
    } else {
        m_hs_loop_sound_id = id;
    }
}
