/*
 * Keeps the part of an output device that does not depend on the platform: it makes waves for the
 * sound manager, collects the ones given back and recognises music paths. ReleaseWave only queues
 * a wave under m_release_lock; AdvanceTime later deletes those that have no instances left and are
 * not loading. Teardown relies on its order: the loader stops first, then the manager gives up its
 * waves, then the queue is emptied.
 */
#include "sound/SoundDevice.h"

#include <cstring>
#include <iterator>

#include "sound/SoundSource.h"
#include "sound/SoundStream.h"

SoundDevice* g_snd_device = nullptr;

// Entries are compared as plain prefixes, so "music" also accepts "music2\a". A path written with
// '/' does not match an entry that contains a backslash.
const char* const SoundDevice::s_music_table[] = {
    "sounds\\streams\\01Cougar",    "sounds\\streams\\02Bear",      "sounds\\streams\\05musicA",
    "sounds\\streams\\06musicA",    "sounds\\streams\\08musicA",    "sounds\\streams\\09musicA",
    "sounds\\streams\\11musicA",    "sounds\\streams\\11Tanz1A",    "sounds\\streams\\12musicA",
    "sounds\\streams\\AL_QTE",      "sounds\\streams\\bh_loop1",    "sounds\\streams\\bh_loop2",
    "sounds\\streams\\bh_loop3",    "sounds\\streams\\fight01",     "sounds\\streams\\NZ_QTE",
    "sounds\\streams\\QTE_AL",      "sounds\\streams\\QTE_NZ",      "sounds\\streams\\QTE_R1",
    "sounds\\streams\\R1_QTE",      "sounds\\streams\\bubny",       "sounds\\streams\\ingame",
    "sounds\\streams\\js_x",        "sounds\\streams\\js_y",        "sounds\\streams\\kaka",
    "sounds\\streams\\survival",    "sounds\\streams\\mcA01",       "sounds\\streams\\mcA02x",
    "sounds\\streams\\mcB01",       "sounds\\streams\\NEW\\L02_S2", "Sounds\\streams\\NEW\\L16rock2",
    "sounds\\streams\\L03dead",     "music",                        "sounds\\music",
};
const int32_t SoundDevice::s_music_table_count = int32_t(std::size(s_music_table));

SoundDevice::SoundDevice() : m_release_lock(std::make_unique<SpinMutex>(false, SpinMutex::kQueueSpinCount))
{
    m_release_list.Resize(kReleaseListReserve);
    m_loader = std::make_unique<SoundStreamLoaderTask>(this);
    m_loader->Run(SoundStreamLoaderTask::kStackSize, nullptr);
    RegisterWithSoundManager();
}

SoundDevice::~SoundDevice()
{
    StopStreamLoader();
    UnregisterFromSoundManager();
    // Comes after the manager has let go, so waves queued by that step are deleted too. In this
    // destructor DeleteWave resolves to the base version, since the derived part is already gone.
    ReleaseDirtyWaves(true);
    if (g_snd_device == this) g_snd_device = nullptr;
}

void SoundDevice::StopStreamLoader()
{
    // Deleting the task aborts its queue and joins its thread.
    m_loader.reset();
}

void SoundDevice::RegisterWithSoundManager()
{
    if (SoundManager* manager = SoundManager::getInstance()) manager->setWaveDevice(this);
}

void SoundDevice::UnregisterFromSoundManager()
{
    SoundManager* manager = SoundManager::getInstance();
    // If another device has taken over as wave device, the manager's waves are left alone.
    if (!manager || manager->getWaveDevice() != this) return;
    // Every wave the manager holds was made here: take them all back before going.
    manager->releaseAll(true);
    manager->setWaveDevice(nullptr);
}

int SoundDevice::Initialize(uint32_t) { return -1; }

SoundSource* SoundDevice::CreateWave() { return new SoundSource; }

void SoundDevice::ReleaseWave(SoundSource* source)
{
    if (!source) return;
    SpinMutexGuard guard(m_release_lock.get());
    m_release_list.Add(source);
}

int32_t SoundDevice::GetReleaseListCount()
{
    SpinMutexGuard guard(m_release_lock.get());
    return m_release_list.GetCount();
}

void SoundDevice::DeleteWave(SoundSource* source) { delete source; }

void SoundDevice::AdvanceTime(float) { ReleaseDirtyWaves(false); }

void SoundDevice::ReleaseDirtyWaves(bool all)
{
    // The lock is held through the deletions, so a ReleaseWave on another thread waits until the
    // pass ends.
    SpinMutexGuard guard(m_release_lock.get());
    for (int32_t i = 0; i < m_release_list.GetCount();) {
        SoundSource* source = m_release_list[i];
        if (!all && (source->GetInstances() > 0 || source->isLoading())) {
            ++i;
            continue;
        }
        // The index stays put after a removal, because another entry now occupies this slot.
        m_release_list.RemoveAt(i);
        DeleteWave(source);
    }
    if (all) m_release_list.Free();
}

bool SoundDevice::CheckMusicFile(const char* path)
{
    if (!path) return false;
    const char* dot = std::strrchr(path, '.');
    // With "sounds\music\a.ogg" only the first 14 characters count, and the 12 of "sounds\music"
    // match.
    const size_t length = dot ? size_t(dot - path) : std::strlen(path);
    for (const char* prefix : s_music_table) {
        const size_t n = std::strlen(prefix);
        // Skipping longer prefixes also keeps the loop below from reading past the cut.
        if (n > length) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i) {
            const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            same = fold(path[i]) == fold(prefix[i]);
        }
        if (same) return true;
    }
    return false;
}
