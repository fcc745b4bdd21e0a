// SoundDevice.h: the layer between sound objects and the platform's audio output
// (`SoundDevice`), and the one device of the process (`g_snd_device`).
//
// Sound objects (SoundObject.h) play on channels of the device, named by 32-bit channel ids that
// the device hands out (`AllocBuffer` for a wave, `PrepareStream` for a music stream) and takes
// back (`KillBuffer`). The base class declares every channel operation with a silent default and
// on its own is the silent device the engine uses when no audio output opens: it is initialised
// but not valid, so no sound object can be allocated and every play request fails quietly. It
// also owns what every device shares: the list of waves handed over for deletion (`ReleaseWave`,
// which any thread may call; the waves are deleted on the main thread once no sound object uses
// them and they are not loading) and the music streams' loader task, started with the device.
//
// The PC device (pc/SoundDevicePC.h) implements the channels over the platform's audio output.
//
// The device is the sound manager's wave device (files/SoundManager.h): it makes the wave
// objects and takes them back. A device registers itself with the sound manager that exists when
// it is made; when it goes, it first takes back every wave of that manager.
#pragma once

#include <memory>

#include "files/SoundManager.h"
#include "foundation/SimpleList.h"
#include "foundation/SpinMutex.h"
#include "base/Types.h"
#include "foundation/math/Vector.h"

class SoundObject;
class SoundSource;
class SoundStreamLoaderTask;
class SoundStreamTransaction;

class SoundDevice : public tvk::WaveDevice<SoundSource> {
public:
    static constexpr uint32_t NO_CHANNEL = 0xFFFFFFFFu;
    static constexpr int32_t kReleaseListReserve = 512;
    // The prefixes of `CheckMusicFile`.
    static const char* const s_music_table[];
    static const int32_t s_music_table_count;

    SoundDevice();
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // ---- Life
    virtual int Initialize(uint32_t);
    virtual int GetChannelCount() { return 0; }
    virtual void Shutdown() {}
    // Deletes the released waves that are free to go.
    virtual void AdvanceTime(float dt);

    // ---- Reverb (no platform here has one)
    virtual bool SetGlobalReverb(const char*) { return false; }
    virtual const char* GetGlobalReverb() { return "none"; }
    virtual bool IsReverbPreset(const char*) { return false; }

    // ---- Channels
    virtual uint32_t AllocBuffer(SoundObject*) { return NO_CHANNEL; }
    virtual void PlayBuffer(uint32_t, float) {}
    virtual void PauseBuffer(uint32_t, bool) {}
    virtual bool KillBuffer(uint32_t) { return false; }
    virtual void SetChannelVolume(uint32_t, float) {}
    virtual float GetChannelVolume(uint32_t) { return 0.0f; }
    virtual void SetChannelPanning(uint32_t, int32_t) {}
    virtual int32_t GetChannelPanning(uint32_t) { return 0; }
    virtual void SetChannelFrequency(uint32_t, float) {}
    virtual uint32_t GetChannelFrequency(uint32_t) { return 8000; }
    virtual void SetChannelPlayingPosition(uint32_t, float) {}
    // The play position as a fraction (0..1) of the channel's data.
    virtual float GetCurrentPlayingPosition(uint32_t) { return 0.0f; }
    virtual void SetChannelPosition(uint32_t, const VECTOR3&) {}
    virtual void SetChannelVelocity(uint32_t, const VECTOR3&) {}
    virtual void SetListenerPosition(const VECTOR3& /*position*/, const VECTOR3& /*velocity*/) {}
    virtual void SetListenerRotation(const VECTOR3& /*front*/, const VECTOR3& /*top*/) {}
    virtual void Reset() {}
    virtual bool IsInitialized() { return true; }
    virtual bool IsValid() { return false; }

    // ---- Music streams
    virtual uint32_t PrepareStream(SoundObject*) { return NO_CHANNEL; }
    virtual bool InitStream(uint32_t) { return false; }
    virtual void UpdateStream(uint32_t) {}
    virtual void UpdateStreamData(uint32_t) {}
    // Halts a stream channel's playback and rewinds it; the channel and its data stay.
    virtual void StopStream(uint32_t) {}
    virtual bool PrepareToStopStream(uint32_t, float) { return true; }
    // The loader thread's read of one transaction.
    virtual void ReadStreamData(SoundStreamTransaction*) {}

    // ---- Waves
    SoundSource* CreateWave() override;
    // Any thread.
    void ReleaseWave(SoundSource* source) override;
    // With `all`, deletes every released wave at once (level teardown); else as AdvanceTime.
    void ReleaseDirtyWaves(bool all);
    int32_t GetReleaseListCount();

    virtual void EnableSystemMusic(bool) {}
    virtual void SystemMusicStateChanged(bool) {}

    SoundStreamLoaderTask* GetStreamLoaderTask() { return m_loader.get(); }

    // Whether the path, cut at its last '.', starts (without regard to case) with one of the
    // music prefixes.
    static bool CheckMusicFile(const char* path);

protected:
    // Stops and joins the stream loader; every derived destructor calls it first, because the
    // loader's reads call into the derived device.
    void StopStreamLoader();
    // Deletes a wave whose time has come.
    virtual void DeleteWave(SoundSource* source);

private:
    void RegisterWithSoundManager();
    void UnregisterFromSoundManager();

    SimpleListDynamic<SoundSource*, 4, 0> m_release_list;
    std::unique_ptr<SpinMutex> m_release_lock;
    std::unique_ptr<SoundStreamLoaderTask> m_loader;
};

// The process's sound device (borrowed; the game core owns it); null before start-up.
extern SoundDevice* g_snd_device;
