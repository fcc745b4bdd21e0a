// ActorProperties_SPBase: the local player's saved block (regeneration, health progress, the HUD's
// night vision and compass) and the health a checkpoint load gives back.
#include <algorithm>
#include <cmath>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "foundation/scStream.h"
#include "world/World.h"

namespace {

constexpr int32_t kHardestDifficulty = 2;

// False for a null owner or before a world exists, so the callers below then treat the actor as
// not the local player.
bool IsWorldsLocalPlayer(const BaseActor* owner)
{
    const World* world = BaseObject::GetWorld();
    return owner && world && world->GetLocalPlayer() == static_cast<const ControllableObject*>(owner);
}

}  // namespace

bool ActorProperties_SPBase::SaveState(scStream& stream)
{
    // The base block comes first in the stream; LoadState reads in this same order, and a change
    // to one must be made in both.
    if (!ActorProperties::SaveState(stream)) return false;
    if (!IsWorldsLocalPlayer(m_owner)) return true;
    stream.WriteFlag(m_health_regeneration);
    stream.WriteFlag(m_show_health_progress);
    // Without a HUD: night vision off, compass at 0.
    stream.WriteFlag(m_hud && m_hud->NightVision_IsTurnedOn());
    return stream.WriteFloat(m_hud ? m_hud->CompassBar_GetRotation() : 0.0f);
}

bool ActorProperties_SPBase::LoadState(scStream& stream)
{
    if (!ActorProperties::LoadState(stream)) return false;
    if (IsWorldsLocalPlayer(m_owner)) {
        // Read into locals first: a short stream or a compass that is NaN or infinite returns
        // false before the fields below are touched.
        bool regeneration = false;
        bool progress = false;
        bool night_vision = false;
        float compass = 0.0f;
        if (!stream.ReadFlag(regeneration) || !stream.ReadFlag(progress) || !stream.ReadFlag(night_vision) ||
            !stream.ReadFloat(compass) || !std::isfinite(compass))
            return false;
        m_health_regeneration = regeneration;
        m_show_health_progress = progress;
        // Without a HUD the two values have still been read, so the stream position stays right.
        if (m_hud) {
            m_hud->NightVision_Set(m_night_vision);
            m_hud->NightVision_TurnOn(night_vision, false);
            m_hud->CompassBar_SetRotation(compass);
        }
    }
    // Given to each owner, local player or not. With base health 100, health 90 and a bonus of 20,
    // min(100, 110) gives 100.
    const float bonus = Difficulty() == kHardestDifficulty ? kLoadHealthHardest : kLoadHealthOther;
    m_health = std::min(m_base_health, m_health + bonus);
    return true;
}
