// The noise list: adding, ageing, the listeners and the hearing queries.
#include "ai/behaviour/NoiseSystem.h"

#include "foundation/SessionManager.h"
#include "objects/NoiseDescriptorXML.h"

// Written out so that elapsed starts at 0. A field added to NoiseInfo must be added here too, or
// copies will lose it.
NoiseInfo::NoiseInfo(const NoiseInfo& other)
    : position(other.position), source(other.source), elapsed(0.0f), team(other.team), duration(other.duration),
      ultimate(other.ultimate), volume(other.volume), min_range(other.min_range), max_range(other.max_range)
{
}

float NoiseInfo::LoudnessAt(float distance) const
{
    // Testing the maximum first also guards the division: when the two ranges are equal, one of
    // these returns always answers and the difference of 0 is never used.
    if (distance >= max_range) return 0.0f;
    if (distance <= min_range) return volume;
    // With volume 10 and ranges 5 and 25, a listener at 10 is 5 / 20 of the way out and hears 7.5.
    return volume * (1.0f - (distance - min_range) / (max_range - min_range));
}

void NoiseSystem::ParseXMLElement(const XMLElement* element, NoiseDescriptor* noise)
{
    ParseNoiseDescriptor(element, noise);
}

// ---- Life ------------------------------------------------------------------------------------------

void NoiseSystem::Initialize()
{
    RemoveAllNoises();
    ClearCBList();
}

// The registrations go too, so a listener must register again afterwards to be called.
void NoiseSystem::Reset() { Initialize(); }

void NoiseSystem::AdvanceTime(float dt)
{
    // The index moves on only when nothing was removed, because RemoveAt brings the next noise
    // into the same place; stepping past it would leave that noise unaged this time.
    for (int32_t i = 0; i < m_noises.GetCount();) {
        NoiseInfo& noise = m_noises.GetData()[i];
        noise.elapsed += dt;
        // The comparison is strict, so a noise whose elapsed time exactly equals its duration
        // lives until the next advance. After the removal the reference no longer stands for this
        // noise.
        if (noise.elapsed > noise.duration) m_noises.RemoveAt(i);
        else ++i;
    }
}

// ---- Listeners -------------------------------------------------------------------------------------

void NoiseSystem::RegisterNoiseEventCallback(Listener listener)
{
    if (listener) m_listeners.Add(listener);
}

void NoiseSystem::UnregisterNoiseEventCallback(Listener listener)
{
    if (listener) m_listeners.Remove(listener);
}

// ---- Making noise ----------------------------------------------------------------------------------

void NoiseSystem::Noise(NoiseInfo info)
{
    if (SessionManager::IsMultiplayer()) return;
    // The copy constructor already clears this, but a record moved into the parameter brings its
    // elapsed time along.
    info.elapsed = 0.0f;
    m_noises.Add(info);
    if (m_listeners.GetCount() == 0) return;
    // A listener may itself make noise (the list then moves) or change the registrations: every
    // call looks the stored copy up again, and the calls follow the registrations as they stood.
    const int32_t index = m_noises.GetCount() - 1;
    const TArray<Listener> listeners(m_listeners);
    for (int32_t i = 0; i < listeners.GetCount(); ++i) {
        // Noises added by a listener go to the end and leave this index alone. A listener that
        // empties the list leaves nothing to pass on, so the remaining listeners are not called.
        if (index >= m_noises.GetCount()) return;
        listeners.GetData()[i](&m_noises.GetData()[index]);
    }
}

void NoiseSystem::scNoise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise, BaseObject* source)
{
    // A duration that is not a number would never run out: it makes no noise, as 0 does.
    if (!noise || !(noise->duration > 0.0f)) return;
    NoiseInfo info;
    info.position = position;
    info.source = source;
    info.team = TeamType(team);
    info.duration = noise->duration;
    info.ultimate = noise->ultimate;
    info.volume = noise->volume;
    info.min_range = noise->min_range;
    info.max_range = noise->max_range;
    Noise(info);
}

void NoiseSystem::scNoise(float duration, const VECTOR3& position, float volume, float min_range, float max_range,
                          uint32_t team, BaseObject* source)
{
    // The values follow the descriptor's field order; the false is its ultimate flag.
    const NoiseDescriptor noise{duration, false, volume, min_range, max_range};
    scNoise(position, team, &noise, source);
}

void NoiseSystem::scNoise(float duration, const VECTOR3& position, float volume, float min_range, float max_range,
                          uint32_t team, float, float, float, float, BaseObject* source)
{
    scNoise(duration, position, volume, min_range, max_range, team, source);
}

// ---- Hearing ---------------------------------------------------------------------------------------

const NoiseInfo* NoiseSystem::GetNoise(int32_t index) const
{
    if (index < 0 || index >= m_noises.GetCount()) return nullptr;
    return &m_noises.GetData()[index];
}

// The ultimate flag plays no part here: an ultimate noise at or beyond its maximum range has
// loudness 0 and is not returned.
NoiseInfo* NoiseSystem::GetMostNoisyNoise(VECTOR3 position, float* loudness)
{
    NoiseInfo* best = nullptr;
    float best_loudness = 0.0f;
    float best_distance = 0.0f;
    if (!SessionManager::IsMultiplayer()) {
        for (int32_t i = 0; i < m_noises.GetCount(); ++i) {
            NoiseInfo& noise = m_noises.GetData()[i];
            const float distance = mtDistance(noise.position, position);
            const float heard = noise.LoudnessAt(distance);
            // Written as a negated test so that a loudness that is not a number is skipped as
            // well.
            if (!(heard > 0.0f)) continue;
            // Of two noises heard at 4, one 6 away and one 3 away, the nearer wins. At equal
            // distance too, neither test holds and the older one found first stays.
            if (!best || heard > best_loudness || (heard == best_loudness && distance < best_distance)) {
                best = &noise;
                best_loudness = heard;
                best_distance = distance;
            }
        }
    }
    if (loudness) *loudness = best_loudness;
    return best;
}

float NoiseSystem::GetNoiseAtPositionFromTeam(const VECTOR3& position, TeamType team) const
{
    if (SessionManager::IsMultiplayer()) return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < m_noises.GetCount(); ++i) {
        const NoiseInfo& noise = m_noises.GetData()[i];
        // Loudness adds up without a limit: noises heard at 3 and 2 give 5, and those out of range
        // add 0.
        if (noise.team == team) sum += noise.LoudnessAt(mtDistance(noise.position, position));
    }
    return sum;
}

bool NoiseSystem::IsNoiseAtPositionFromTeam(const VECTOR3& position, float radius, TeamType team, bool* is_ultimate) const
{
    // Cleared before the multiplayer return, so the caller's flag is set on every path.
    if (is_ultimate) *is_ultimate = false;
    if (SessionManager::IsMultiplayer()) return false;
    bool near = false;
    for (int32_t i = 0; i < m_noises.GetCount(); ++i) {
        const NoiseInfo& noise = m_noises.GetData()[i];
        if (noise.team != team) continue;
        // Tested before the distance, so an ultimate noise answers at once from anywhere.
        if (noise.ultimate) {
            if (is_ultimate) *is_ultimate = true;
            return true;
        }
        // Both sides are squared, which spares the root: a radius of 5 is compared as 25. The
        // noise's own volume and ranges are not consulted, so even one too faint to hear at the
        // position counts.
        if (mtDistanceSq(noise.position, position) <= radius * radius) {
            near = true;
            if (!is_ultimate) return true;
        }
    }
    return near;
}
