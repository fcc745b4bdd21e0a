// Sound.h: the handle that game code keeps for a loaded wave (`Sound`), and the small sets of
// handles that owners pick from (`SoundList`).
//
// A `Sound` names its wave by the wave's key in the sound manager, and says which category it
// plays in, whether it loops and how long it lives; it is not a playing sound (the controller
// makes a new sound object from it for every play). Every handle is listed class-wide so that
// whole groups go together: global sounds (lifetime 1) at shutdown, the sounds of a level
// (lifetime 2) when the world goes, and the temporary sounds (loaded at run time, one per wave
// key) when the world is reset. Deleting a handle never releases its wave.
//
// A handle that is deleted while registered as temporary leaves the temporary table with it, so
// that the table never hands out a deleted handle (a world's teardown deletes level sounds without
// emptying the temporary table first).
//
// A `SoundList` reads the sound element of template files (`ParseXMLTemplateElement`):
//     <SoundStartFly> <resource path="sounds/misc/shoot.wav" platform="pc"/> ... </SoundStartFly>
// Each "resource" child that passes the platform filter names one sound; a missing or unloadable
// one adds nothing. Two resources of one path give two handles of the same wave.
//
// The handles' tables and their waves' look-ups hold the sound lock (SoundLock.h): handles are
// made on the map-loading task and released on the destruction task too. A `SoundList` is its
// owner's.
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/UHashTable.h"

class SoundSource;
class XMLElement;

class Sound {
public:
    static constexpr uint32_t LIFETIME_GLOBAL = 1;
    static constexpr uint32_t LIFETIME_LEVEL = 2;
    static constexpr uint32_t DEFAULT_CATEGORY = 1;

    explicit Sound(uint32_t lifetime);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // The wave in the sound manager; null when it is gone.
    SoundSource* GetWave() const;
    // Seconds; 0 without a wave.
    float GetLength() const;

    void SetSoundSource(SoundSource* wave);
    void SetWaveCRC(uint32_t key) { m_wave_key = key; }
    uint32_t GetWaveCRC() const { return m_wave_key; }
    void SetCategory(uint32_t category) { m_category = category; }
    uint32_t GetCategory() const { return m_category; }
    void SetLooped(bool looped) { m_looped = looped; }
    bool GetLooped() const { return m_looped; }
    void SetStreamed(bool streamed) { m_streamed = streamed; }
    bool GetStreamed() const { return m_streamed; }
    uint32_t GetLifetime() const { return m_lifetime; }
    // A holder that may keep the handle beyond its lifetime group (a talk's voice outlives the
    // level it is counted with): whoever deletes the handle first, the holder or the group,
    // clears the holder's pointer, so the other finds nothing left to delete. Under the lock.
    void SetHolder(Sound** holder);

    // Registers the handle as the temporary sound of its wave key, unless one is registered.
    void SetTemporary();

    static Sound* GetTemporary(const char* path);
    static Sound* GetGlobal(const char* path);
    static void DestroyGlobal();
    static void DestroyLevel(uint32_t lifetime);
    static void DestroyTemporary();

    static const SimpleListDynamic<Sound*, 4, 0>& GetAllSounds() { return s_all_sounds; }
    static const SimpleListDynamic<Sound*, 4, 0>& GetGlobalSounds() { return s_global_sounds; }
    // Deletes every handle (tests and shutdown).
    static void DestroyAll();

private:
    uint32_t m_lifetime;
    uint32_t m_wave_key = 0;
    uint32_t m_category = DEFAULT_CATEGORY;
    bool m_looped = false;
    bool m_streamed = false;
    Sound** m_holder = nullptr;

    static SimpleListDynamic<Sound*, 4, 0> s_all_sounds;
    static SimpleListDynamic<Sound*, 4, 0> s_global_sounds;
    static UHashTable<32, Sound*> s_temporary_sounds;
};

class SoundList {
public:
    explicit SoundList(bool allow_repeat) : m_allow_repeat(allow_repeat) {}
    SoundList(const SoundList& other) = default;
    SoundList& operator=(const SoundList& other) = default;
    // Frees the storage only; the handles stay their owner's.
    ~SoundList() = default;

    // Ignores null and a handle already listed.
    void AddSound(Sound* sound);
    int32_t GetCount() const { return m_sounds.GetCount(); }
    // Null outside 0..count-1.
    Sound* Get(int32_t index) const;
    // A handle drawn from the global generator; without repeats, never the last one twice in a row.
    Sound* GetRandom();
    // The handle after (before) the last one returned, wrapping; the first one when the last is not
    // listed.
    Sound* GetNext();
    Sound* GetPrevious();
    Sound* GetLast() const { return m_last; }

    // Empties the list; no handle is deleted.
    void Reset();
    // Deletes every handle and empties the list.
    void DestroySound();
    // Releases the wave of every handle and deletes the handles; the storage stays until `Destroy`.
    void ReleaseAndDestroySound();
    void Destroy();
    // Releases the wave of every handle; the handles stay.
    void ReleaseSounds();

    void ParseXMLTemplateElement(const char* element_name, const XMLElement* parent, bool async, uint32_t lifetime,
                                 uint32_t category, uint32_t load_group);

private:
    SimpleListDynamic<Sound*, 4, 0> m_sounds;
    Sound* m_last = nullptr;
    bool m_allow_repeat;
};
