// The gun's save block, after the controllable object's: the marker 0x44444444, seven flags
// (Interactive, Active, Destroyable, hidden, shooting enabled, shoot only if target visible,
// scripted shooting), the health (float) and the attack target's object id (-1 for none).
#include "foundation/scStream.h"
#include "gameplay/objects/MountedWeapon.h"
#include "world/World.h"

bool MountedWeapon::SaveState(scStream& stream)
{
    // A saved game never restores a bot on the gun: it stands up first.
    if (IsAIActor()) ReleaseAIWeapon();
    if (!ControllableObject::SaveState(stream)) return false;
    if (!stream.WriteDWord(uint32_t(kStateMarker))) return false;
    stream.WriteFlag(m_interactive);
    stream.WriteFlag(m_active);
    stream.WriteFlag(m_destroyable);
    stream.WriteFlag(m_hidden);
    stream.WriteFlag(m_shooting_enabled);
    stream.WriteFlag(m_only_visible);
    stream.WriteFlag(m_scripted_shooting);
    if (!stream.WriteFloat(m_health)) return false;
    TransformObject* target = GetAttackTarget();
    return stream.WriteDWord(target ? target->GetID() : tvk::kNone32);
}

bool MountedWeapon::LoadState(scStream& stream)
{
    if (!ControllableObject::LoadState(stream)) return false;
    // Read whole and checked before any of it is taken, so a short or foreign block changes
    // nothing of the gun's.
    uint32_t marker = 0;
    if (!stream.ReadDWord(marker) || marker != uint32_t(kStateMarker)) return false;
    bool interactive = false, active = false, destroyable = false, hidden = false;
    bool shooting = false, only_visible = false, scripted = false;
    float health = 0.0f;
    uint32_t target_id = 0;
    if (!stream.ReadFlag(interactive) || !stream.ReadFlag(active) || !stream.ReadFlag(destroyable) ||
        !stream.ReadFlag(hidden) || !stream.ReadFlag(shooting) || !stream.ReadFlag(only_visible) ||
        !stream.ReadFlag(scripted) || !stream.ReadFloat(health) || !stream.ReadDWord(target_id))
        return false;
    m_interactive = interactive;
    m_active = active;
    m_destroyable = destroyable;
    m_hidden = hidden;
    m_shooting_enabled = shooting;
    m_only_visible = only_visible;
    m_scripted_shooting = scripted;
    m_health = health;
    World* world = GetWorld();
    BaseObject* target = world && target_id != tvk::kNone32 ? world->GetObjectByID(target_id) : nullptr;
    scSetAttackTarget(target ? target->AsTransformObject() : nullptr);
    return true;
}
