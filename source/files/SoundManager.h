// SoundManager.h: the cache of sound data by file name (`SoundManager`, an instance of
// `tvk::BasicSoundManager` over the sound subsystem's `SoundSource`).
//
// Names: a name is copied into a 260-character buffer (a longer one is refused), its last four
// characters become the platform's sound extension (".xbw"; see `ModifyPlatformExtension`), and it
// is normalized (`NormalizePath`); the key is the CRC-32 of the result. So "Sounds/Shot.WAV" is
// registered, and read, as "sounds\\shot.xbw".
//
// The sound data objects are made and released by the sound device (`tvk::WaveDevice`), which
// registers itself with `setWaveDevice`; without one nothing is loaded. The manager keeps no
// references: `release` and `releaseAll` hand the data back to the device. Data marked permanent
// survive `releaseAll (false)`.
//
// Threads: no lock; one thread at a time.
//
// What `S` provides (the sound subsystem's `SoundSource`, a `Resource`):
//   void setFileName(const char*);  bool getPermanent() const;  void setPermanent(bool);
//   int LoadFromFile(const char* name);                    // 0 on success
//   static void DoLoadWaveDataAsync(rmAsyncJob*), DoFinalizeLoadWaveDataAsync(rmAsyncJob*);
#pragma once

#include <cstdint>

#include "files/ResourceJobs.h"
#include "files/ResourceKindManager.h"
#include "files/ResourceLoader.h"
#include "files/ResourceNames.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"

namespace tvk {

// The sound device's side of the sound manager.
template <class Source>
class WaveDevice {
public:
    // A new, empty sound data object; null when none can be made.
    virtual Source* CreateWave() = 0;
    virtual void ReleaseWave(Source* source) = 0;

protected:
    ~WaveDevice() = default;
};

// In place: a name of four characters or more gets its last four replaced by ".xbw", or, while a
// stream is created, by the extension of the saving platform (1 ".xma", 2 ".psw", 3 ".mp3",
// 4 ".dsp"; other platforms keep the name). Shorter names stay as they are.
void ModifySoundPlatformExtension(char* name);
// Copies `name`, gives it the platform extension and normalizes it; false for a null or empty
// name and for one that does not fit the buffer.
bool NormalizeSoundName(const char* name, ResourceName& out);

template <class S>
class BasicSoundManager : public Singleton<BasicSoundManager<S>>, public ResourceKindManager {
public:
    static constexpr int32_t kNodesPerChunk = 64;

    explicit BasicSoundManager(ResourceLoader& loader) : m_loader(loader), m_sounds(kNodesPerChunk) {}
    // Hands every registered sound back to the device.
    ~BasicSoundManager() override { releaseAll(true); }
    BasicSoundManager(const BasicSoundManager&) = delete;
    BasicSoundManager& operator=(const BasicSoundManager&) = delete;

    // The device that makes and releases sound data (borrowed; null: none).
    void setWaveDevice(WaveDevice<S>* device) { m_device = device; }
    WaveDevice<S>* getWaveDevice() const { return m_device; }

    static void ModifyPlatformExtension(char* name) { ModifySoundPlatformExtension(name); }

    S* get(uint32_t crc)
    {
        auto it = m_sounds.Find(crc);
        return it.IsEnd() ? nullptr : it.GetValue();
    }
    // The sound data of that name, read at once when it is not registered; null when it cannot be
    // read.
    S* load(const char* name);
    // The sound data of that name, queued for loading in the group when it is not registered (it
    // is returned at once, loading); null when its file does not exist in the group's stream.
    S* loadAsync(const char* name, uint32_t groupId);

    // Registers sound data that was read elsewhere (a worker that loaded it whole) under `name`:
    // it is named, marked loaded and kept. When the name is registered already, the registered
    // data stays and `loaded` goes back to the device (or is deleted without one). Answers the registered data; null (with
    // `loaded` handed back) for a name that cannot be a sound name.
    S* adopt(const char* name, S* loaded);

    // Hands the data back to the device and unregisters it; false when it is not registered.
    bool release(uint32_t crc);
    // Releases every sound data, or with `all` false those that are not permanent.
    void releaseAll(bool all);
    void destroyAllResources() override { releaseAll(false); }

    int32_t getCount() const { return int32_t(m_sounds.GetCount()); }

private:
    S* create(const ResourceName& name);

    ResourceLoader& m_loader;
    WaveDevice<S>* m_device = nullptr;
    Map<uint32_t, S*> m_sounds;
};

template <class S>
S* BasicSoundManager<S>::create(const ResourceName& name)
{
    S* sound = m_device ? m_device->CreateWave() : nullptr;
    if (!sound) return nullptr;
    sound->setFileName(name.c_str());
    sound->setPermanent(false);
    return sound;
}

template <class S>
S* BasicSoundManager<S>::load(const char* name)
{
    ResourceName normalized;
    if (!NormalizeSoundName(name, normalized)) return nullptr;
    const uint32_t crc = normalized.crc();
    if (S* hit = get(crc)) return hit;
    S* sound = create(normalized);
    if (!sound) return nullptr;
    if (sound->LoadFromFile(normalized.c_str()) != 0) {
        m_device->ReleaseWave(sound);
        return nullptr;
    }
    sound->onFinishedLoading();
    m_sounds.Insert(crc, sound);
    return sound;
}

template <class S>
S* BasicSoundManager<S>::loadAsync(const char* name, uint32_t groupId)
{
    ResourceName normalized;
    if (!NormalizeSoundName(name, normalized)) return nullptr;
    const uint32_t crc = normalized.crc();
    if (S* hit = get(crc)) return hit;
    if (!FileExistsInGroup(m_loader, groupId, normalized.c_str())) return nullptr;
    S* sound = create(normalized);
    if (!sound) return nullptr;
    sound->onStartLoading();
    const uint32_t order = GroupResourcePos(m_loader, groupId, normalized.c_str());
    if (!PushLoadJob(m_loader, sound, &S::DoLoadWaveDataAsync, &S::DoFinalizeLoadWaveDataAsync, groupId, order)) {
        m_device->ReleaseWave(sound);
        return nullptr;
    }
    m_sounds.Insert(crc, sound);
    return sound;
}

template <class S>
S* BasicSoundManager<S>::adopt(const char* name, S* loaded)
{
    if (!loaded) return nullptr;
    ResourceName normalized;
    S* registered = NormalizeSoundName(name, normalized) ? get(normalized.crc()) : nullptr;
    if (registered || normalized.empty()) {
        if (m_device)
            m_device->ReleaseWave(loaded);
        else
            delete loaded;
        return registered;
    }
    loaded->setFileName(normalized.c_str());
    loaded->setPermanent(false);
    loaded->onFinishedLoading();
    m_sounds.Insert(normalized.crc(), loaded);
    return loaded;
}

template <class S>
bool BasicSoundManager<S>::release(uint32_t crc)
{
    auto it = m_sounds.Find(crc);
    if (it.IsEnd()) return false;
    S* sound = it.GetValue();
    m_sounds.EraseAt(it);
    m_loader.forgetResource(sound);
    if (m_device) m_device->ReleaseWave(sound);
    return true;
}

template <class S>
void BasicSoundManager<S>::releaseAll(bool all)
{
    for (auto it = m_sounds.Begin(); !it.IsEnd();) {
        S* sound = it.GetValue();
        if (!all && sound->getPermanent()) {
            ++it;
            continue;
        }
        it = m_sounds.EraseAt(it);
        m_loader.forgetResource(sound);
        if (m_device) m_device->ReleaseWave(sound);
    }
}

}  // namespace tvk

class SoundSource;
using SoundManager = tvk::BasicSoundManager<SoundSource>;
