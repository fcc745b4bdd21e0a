// NoiseSystem.h: the AI's hearing (`NoiseSystem`, script class "NoiseSystem", global
// "noise_system").
//
// A global list of timed noises, each at a position, made by a team, with a volume heard fully
// within a minimum range and fading to nothing at a maximum range. Shots, reloads, explosions,
// steps and yells add noises; the bots ask which team made noise near them; listeners hear of
// every new noise. Queries scan the list in the order the noises were made, and removal keeps
// that order, so every tie goes to the older noise.
//
// Noises belong to single-player games: in a multiplayer session nothing adds a noise, and the
// queries find none.
//
// One instance for the program's life: made by `Create` (or the first `GetInstance`), published
// to scripts as "noise_system", and taken down by `Destroy` (also how tests start afresh). The
// world initialises it (which also drops the listeners), advances it and resets it. Main thread.
#pragma once

#include "foundation/TArray.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "objects/NoiseDescriptor.h"
#include "script/ScriptHandle.h"

class BaseObject;
class XMLElement;
class luaParams;

// The team of a character (`BaseActor::GetTeamID`).
using TeamType = int32_t;

// One live noise.
struct NoiseInfo {
    VECTOR3 position;
    BaseObject* source = nullptr;  // the object that made it, may be null; not owned
    float elapsed = 0.0f;          // seconds since it was added
    TeamType team = 0;
    float duration = 0.0f;  // removed once `elapsed` exceeds it
    bool ultimate = false;  // heard wherever the listener stands
    float volume = 0.0f;
    float min_range = 0.0f;
    float max_range = 0.0f;

    NoiseInfo() = default;
    // A noise enters the system with no time elapsed, whatever the record it was made from says.
    NoiseInfo(const NoiseInfo& other);
    // Moves (the list's own relocations) and assignments keep the elapsed time.
    NoiseInfo(NoiseInfo&&) = default;
    NoiseInfo& operator=(const NoiseInfo&) = default;
    NoiseInfo& operator=(NoiseInfo&&) = default;

    // The loudness at distance d: the volume within the minimum range, nothing from the maximum
    // range on, falling linearly between them.
    float LoudnessAt(float distance) const;
};

class NoiseSystem : public scClass, public tvk::ScriptTracked {
public:
    using Listener = void (*)(NoiseInfo*);

    static void Create();
    static NoiseSystem* GetInstance();
    // The instance when it exists, without making one.
    static NoiseSystem* GetExisting() { return s_instance; }
    // Clears the script global and deletes the instance; nothing when there is none.
    static void Destroy();
    static void DeclareScriptClass();

    // Fills the descriptor from the element's attributes (objects/NoiseDescriptorXML.h); nothing
    // for a null descriptor.
    static void ParseXMLElement(const XMLElement* element, NoiseDescriptor* noise);

    virtual void AdvanceTime(float dt);
    // Both drop every noise and every listener.
    virtual void Initialize();
    virtual void Reset();

    void RemoveAllNoises() { m_noises.Clear(); }
    void ClearCBList() { m_listeners.Clear(); }

    // A null listener is ignored; the same one may be registered twice and is then called twice.
    void RegisterNoiseEventCallback(Listener listener);
    // Removes the first registration of the listener; null and unknown listeners are ignored.
    void UnregisterNoiseEventCallback(Listener listener);

    // Stores a copy (elapsed 0) and calls every listener, in registration order, with the stored
    // copy.
    void Noise(NoiseInfo info);
    // The descriptor's noise; nothing for a null descriptor or one that lasts no time.
    void scNoise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise, BaseObject* source);
    // A noise that is not ultimate; nothing when it lasts no time.
    void scNoise(float duration, const VECTOR3& position, float volume, float min_range, float max_range, uint32_t team,
                 BaseObject* source);
    // The same; the four numbers after the team mean nothing to the hearing.
    void scNoise(float duration, const VECTOR3& position, float volume, float min_range, float max_range, uint32_t team,
                 float, float, float, float, BaseObject* source);

    // The noise of any team that is loudest at the position (of equally loud ones the nearest,
    // then the older); null when none is heard. `loudness`, when given, receives its loudness, 0
    // when none. The pointer stays valid until the list next changes.
    NoiseInfo* GetMostNoisyNoise(VECTOR3 position, float* loudness);
    // The summed loudness at the position of the team's noises.
    float GetNoiseAtPositionFromTeam(const VECTOR3& position, TeamType team) const;
    // True when one of the team's noises is ultimate, or lies within `radius` of the position
    // (inclusive). `is_ultimate`, when given, tells which: the scan then goes on past a near noise
    // in search of an ultimate one.
    bool IsNoiseAtPositionFromTeam(const VECTOR3& position, float radius, TeamType team, bool* is_ultimate) const;

    int32_t GetNoiseCount() const { return m_noises.GetCount(); }
    const NoiseInfo* GetNoise(int32_t index) const;
    int32_t GetListenerCount() const { return m_listeners.GetCount(); }

    // Script method "scNoise": duration, position, volume, minimum and maximum range, team and an
    // optional source object.
    void luaScNoise(luaParams& params);

private:
    NoiseSystem() = default;
    ~NoiseSystem() override = default;

    TArray<NoiseInfo> m_noises;
    TArray<Listener> m_listeners;

    inline static NoiseSystem* s_instance = nullptr;
};
