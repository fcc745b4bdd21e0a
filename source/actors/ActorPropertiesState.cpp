// ActorProperties: the saved record (health, base health, night vision) and the tick of the last
// load, from which the single-player grace period runs.
#include <cmath>

#include "actors/ActorProperties.h"
#include "foundation/scStream.h"
#include "platform/Clock.h"

bool ActorProperties::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    return stream.WriteFloat(m_health) && stream.WriteFloat(m_base_health) && stream.WriteFloat(m_night_vision);
}

bool ActorProperties::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    float health = 0.0f;
    float base_health = 0.0f;
    float night_vision = 0.0f;
    if (!stream.ReadFloat(health) || !stream.ReadFloat(base_health) || !stream.ReadFloat(night_vision)) return false;
    if (!std::isfinite(health) || !std::isfinite(base_health) || !std::isfinite(night_vision)) return false;
    // The record passes the setters' limits: base health not negative, health within it.
    m_base_health = base_health < 0.0f ? 0.0f : base_health;
    m_health = health < 0.0f ? 0.0f : (health > m_base_health ? m_base_health : health);
    m_night_vision = night_vision;
    m_load_tick = tvk::platform::TickMs();
    // 0 means "no load": a load at tick 0 still starts the grace period.
    if (m_load_tick == 0) m_load_tick = 1;
    return true;
}
