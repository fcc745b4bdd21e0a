/*
 * Keeps the registries of Sound handles and the lists that pick among them. A handle refers to its
 * wave by CRC key and looks it up in the SoundManager when needed, so it holds no pointer to the
 * wave. The constructor and destructor keep the static registries in step with the living handles,
 * under SoundGuard. The bulk destroy functions rely on this, and hold the guard while the
 * destructor takes it again, so the lock must be re-entrant. A SoundList stores plain pointers,
 * and its caller chooses whether to forget, release or delete them.
 */
#include "sound/Sound.h"

#include "files/FileObject.h"
#include "files/SoundManager.h"
#include "files/XMLElement.h"
#include "foundation/RndGen.h"
#include "sound/SoundController.h"
#include "sound/SoundLock.h"
#include "sound/SoundSource.h"

SimpleListDynamic<Sound*, 4, 0> Sound::s_all_sounds;
SimpleListDynamic<Sound*, 4, 0> Sound::s_global_sounds;
UHashTable<32, Sound*> Sound::s_temporary_sounds;

namespace {

constexpr uint32_t kWiiPlatform = 4;
// The Wii's template readers took at most this many resources of a sound element.
constexpr int32_t kWiiResourceLimit = 3;

}  // namespace

// ---- Sound ------------------------------------------------------------------------------------

Sound::Sound(uint32_t lifetime) : m_lifetime(lifetime)
{
    const tvk::SoundGuard hold;
    s_all_sounds.Add(this);
    if (lifetime == LIFETIME_GLOBAL) s_global_sounds.Add(this);
}

Sound::~Sound()
{
    const tvk::SoundGuard hold;
    s_all_sounds.Remove(this);
    // Clears the holder's pointer only if it still points here, so a newer sound stored there
    // survives.
    if (m_holder && *m_holder == this) *m_holder = nullptr;
    if (m_lifetime == LIFETIME_GLOBAL) s_global_sounds.Remove(this);
    Sound* registered = nullptr;
    // Another handle may be registered under the same key, and its entry must stay.
    if (s_temporary_sounds.Find(m_wave_key, registered) && registered == this) s_temporary_sounds.Remove(m_wave_key);
}

void Sound::SetHolder(Sound** holder)
{
    const tvk::SoundGuard hold;
    m_holder = holder;
}

SoundSource* Sound::GetWave() const
{
    const tvk::SoundGuard hold;
    SoundManager* manager = SoundManager::getInstance();
    return manager ? manager->get(m_wave_key) : nullptr;
}

float Sound::GetLength() const
{
    SoundSource* wave = GetWave();
    return wave ? wave->GetTimeSize() : 0.0f;
}

// A null wave sets key 0.
void Sound::SetSoundSource(SoundSource* wave) { m_wave_key = wave ? wave->getFileNameCrc() : 0; }

void Sound::SetTemporary()
{
    const tvk::SoundGuard hold;
    Sound* registered = nullptr;
    // The first handle registered for a key stays; a later one with the same key does not replace
    // it.
    if (!s_temporary_sounds.Find(m_wave_key, registered)) s_temporary_sounds.Set(m_wave_key, this);
}

Sound* Sound::GetTemporary(const char* path)
{
    const tvk::SoundGuard hold;
    Sound* sound = nullptr;
    return s_temporary_sounds.Find(SoundController::GetSoundCRC(path), sound) ? sound : nullptr;
}

Sound* Sound::GetGlobal(const char* path)
{
    const tvk::SoundGuard hold;
    const uint32_t key = SoundController::GetSoundCRC(path);
    for (Sound* sound : s_global_sounds)
        if (sound->m_wave_key == key) return sound;
    return nullptr;
}

void Sound::DestroyGlobal()
{
    // The loop ends because each destructor takes its sound out of the list, which puts another at
    // index 0 or leaves the list empty.
    const tvk::SoundGuard hold;
    while (!s_global_sounds.IsEmpty()) delete s_global_sounds[0];
    s_global_sounds.Free();
}

void Sound::DestroyLevel(uint32_t lifetime)
{
    const tvk::SoundGuard hold;
    // The index advances only past sounds that stay, because a deletion can bring another sound to
    // the same position.
    for (int32_t i = 0; i < s_all_sounds.GetCount();) {
        Sound* sound = s_all_sounds[i];
        if (sound->m_lifetime == lifetime)
            delete sound;  // takes itself out of the list
        else
            ++i;
    }
}

void Sound::DestroyTemporary()
{
    const tvk::SoundGuard hold;
    // Stays on a bucket until it is empty, fetching its first node afresh each time because the
    // previous one has been removed.
    for (uint32_t bucket = 0; bucket < 32;) {
        const auto* node = s_temporary_sounds.GetBucket(bucket);
        if (!node) {
            ++bucket;
            continue;
        }
        // The pointer is taken out before the removal, after which the node must not be read.
        Sound* sound = node->value;
        s_temporary_sounds.Remove(node->key);
        delete sound;
    }
}

void Sound::DestroyAll()
{
    const tvk::SoundGuard hold;
    while (!s_all_sounds.IsEmpty()) delete s_all_sounds[s_all_sounds.GetCount() - 1];
    s_all_sounds.Free();
    s_global_sounds.Free();
    s_temporary_sounds.Clear();
}

// ---- SoundList --------------------------------------------------------------------------------

void SoundList::AddSound(Sound* sound)
{
    // Null, as from a failed load, and duplicates are ignored. GetRandom needs the entries to be
    // distinct.
    if (!sound || m_sounds.Find(sound) >= 0) return;
    m_sounds.Add(sound);
}

Sound* SoundList::Get(int32_t index) const
{
    return index >= 0 && index < m_sounds.GetCount() ? m_sounds[index] : nullptr;
}

Sound* SoundList::GetRandom()
{
    const int32_t count = m_sounds.GetCount();
    if (count == 0) {
        m_last = nullptr;
        return nullptr;
    }
    // Returns before the loop below, which could never find a different sound in a list of one.
    if (count == 1) return m_last = m_sounds[0];
    int32_t index = int32_t(g_global_rnd.Rand() % uint32_t(count));
    // Draws again until the sound differs from the last one. With two or more distinct entries
    // there is one to find.
    if (!m_allow_repeat)
        while (m_sounds[index] == m_last) index = int32_t(g_global_rnd.Rand() % uint32_t(count));
    return m_last = m_sounds[index];
}

Sound* SoundList::GetNext()
{
    const int32_t count = m_sounds.GetCount();
    if (count == 0) return nullptr;
    const int32_t at = m_sounds.Find(m_last);
    // Starts at the first sound when the last one is not in the list, and wraps at the end: of 3
    // sounds, index 2 is followed by 0.
    return m_last = m_sounds[at < 0 ? 0 : (at + 1) % count];
}

Sound* SoundList::GetPrevious()
{
    const int32_t count = m_sounds.GetCount();
    if (count == 0) return nullptr;
    const int32_t at = m_sounds.Find(m_last);
    // Adding the count keeps the index from going negative: of 3 sounds, index 0 gives (0 + 2) % 3
    // = 2. Without a known last sound this also starts at the first.
    return m_last = m_sounds[at < 0 ? 0 : (at + count - 1) % count];
}

// Forgets the handles without deleting them.
void SoundList::Reset() { m_sounds.Clear(); }

void SoundList::DestroySound()
{
    for (Sound* sound : m_sounds) delete sound;
    m_sounds.Clear();
    m_last = nullptr;
}

// Gives back one wave reference per handle, by key. The handles stay in the list.
void SoundList::ReleaseSounds()
{
    SoundManager* manager = SoundManager::getInstance();
    if (!manager) return;
    for (Sound* sound : m_sounds) manager->release(sound->GetWaveCRC());
}

void SoundList::ReleaseAndDestroySound()
{
    // Must come first, since the wave keys are read from the handles deleted next.
    ReleaseSounds();
    // The deleted handles leave the list at once, so that nothing reads them before `Destroy`.
    DestroySound();
}

// Frees the list's storage but deletes no sound.
void SoundList::Destroy()
{
    m_sounds.Free();
    m_last = nullptr;
}

void SoundList::ParseXMLTemplateElement(const char* element_name, const XMLElement* parent, bool async,
                                        uint32_t lifetime, uint32_t category, uint32_t load_group)
{
    SoundController* controller = SoundController::GetInstance();
    if (!parent || !element_name || !controller) return;
    XMLElement* iterator = nullptr;
    int32_t named = 0;
    do {
        // The iterator is moved on by each call, and null after it means no further element.
        const char* path = parent->GetResourcePath(element_name, iterator);
        if (!iterator) break;
        // In a do-while loop this goes on to the condition, so an element without a path is
        // skipped and the search continues.
        if (!path) continue;
        Sound* sound = async ? controller->LoadSoundAsync(path, lifetime, category, load_group)
                             : controller->LoadSound(path, lifetime, category);
        AddSound(sound);
        // The count moves only for the Wii and includes paths whose sound failed to load; the loop
        // stops after the third.
        if (g_saving_platform == kWiiPlatform && ++named == kWiiResourceLimit) break;
    } while (iterator);
}
