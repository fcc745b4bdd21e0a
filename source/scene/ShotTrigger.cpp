// ShotTrigger.cpp: the shot and hit tests, the event's latch, the property table, the save state
// and the script class "ShotTrigger".
#include "scene/ShotTrigger.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/scStream.h"
#include "objects/ActorSeam.h"
#include "objects/ControllableObject.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace {

// Declared ahead because the registry is built with this function's address while the function's
// body uses the registry.
void ReleaseShotTriggerProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_shot_trigger_registry{&ReleaseShotTriggerProperty};
void ReleaseShotTriggerProperty(OrrimBaseProperty* property) { s_shot_trigger_registry.Remove(property); }

ShotTrigger& ShotTriggerOf(void* object) { return *static_cast<ShotTrigger*>(object); }

// The distance as the tests take it: the sum of squares and its root each rounded to a float.
bool WithinShotRadius(const VECTOR3& a, const VECTOR3& b, float radius)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    const float distance = std::sqrt(squared);
    // A point exactly on the radius counts as inside: offsets 3, 0, 4 give 25, then 5, which
    // passes for a radius of 5. Written as a negated "greater", the test also passes when either
    // value is NaN.
    return !(distance > radius);
}

}  // namespace

// Declares the properties on the object's own table and joins the list of triggers last, when the
// object is otherwise set up.
ShotTrigger::ShotTrigger()
{
    SetType(OT_SHOT_TRIGGER);
    m_volume.SetSphereRadius(m_bullet_impact_radius);
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& registry = s_shot_trigger_registry;
    // Goes through Enable and not straight to the field, so the base class learns of the change as
    // well.
    registry.Declare<bool>(
        table, "Enabled", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { ShotTriggerOf(o).Enable(*v); },
        [](void* o) { return ShotTriggerOf(o).m_enabled; });
    registry.Declare<bool>(
        table, "TriggerOnce", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { ShotTriggerOf(o).m_trigger_once = *v; },
        [](void* o) { return ShotTriggerOf(o).m_trigger_once; });
    registry.Declare<bool>(
        table, "AutoActivate", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { ShotTriggerOf(o).m_auto_activate = *v; },
        [](void* o) { return ShotTriggerOf(o).m_auto_activate; });
    registry.Declare<bool>(
        table, "UseShoot", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { ShotTriggerOf(o).m_use_shoot = *v; },
        [](void* o) { return ShotTriggerOf(o).m_use_shoot; });
    registry.Declare<bool>(
        table, "UseBulletImpact", ORRIM_PROPERTY_BOOL,
        [](void* o, const bool* v) { ShotTriggerOf(o).m_use_bullet_impact = *v; },
        [](void* o) { return ShotTriggerOf(o).m_use_bullet_impact; });
    registry.Declare<bool>(
        table, "UsePlayerDist", ORRIM_PROPERTY_BOOL,
        [](void* o, const bool* v) { ShotTriggerOf(o).m_use_player_dist = *v; },
        [](void* o) { return ShotTriggerOf(o).m_use_player_dist; });
    registry.Declare<float>(
        table, "ShootRadius", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { ShotTriggerOf(o).m_shoot_radius = *v; },
        [](void* o) { return ShotTriggerOf(o).m_shoot_radius; });
    // Uses SetRange so that the bounding sphere is rebuilt with the new radius. ShootRadius has no
    // such step, because the volume is built from the impact radius alone.
    registry.Declare<float>(
        table, "BulletImpactRadius", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { ShotTriggerOf(o).SetRange(*v); },
        [](void* o) { return ShotTriggerOf(o).m_bullet_impact_radius; });
    registry.Declare<float>(
        table, "PlayerMinDist", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { ShotTriggerOf(o).m_player_min_dist = *v; },
        [](void* o) { return ShotTriggerOf(o).m_player_min_dist; });
    // Each trigger gets a number no earlier one had, which tells it from a deleted trigger whose
    // address it may have inherited.
    m_serial = ++s_next_serial;
    s_triggers.Add(this);
}

// Leaving the list is what lets a walk in progress notice that this trigger is gone.
ShotTrigger::~ShotTrigger() { s_triggers.Remove(this); }

// Gives null when the memory cannot be had.
BaseObject* ShotTrigger::createNew() { return new (std::nothrow) ShotTrigger(); }

// ---- Shots and hits

template <typename Check>
void ShotTrigger::ForEachLiveTrigger(Check check)
{
    // A handler of "OnShot" may delete triggers (or create new ones, which wait for the next walk):
    // each one is looked up again before its turn, by address and serial together.
    std::vector<std::pair<ShotTrigger*, uint64_t>> snapshot;
    snapshot.reserve(size_t(s_triggers.GetCount()));
    for (int32_t i = 0; i < s_triggers.GetCount(); ++i) snapshot.emplace_back(s_triggers[i], s_triggers[i]->m_serial);
    // Find comes first so that the serial of a deleted trigger is never read. If a handler deletes
    // a trigger and a new one takes its address, Find succeeds but the serials differ, and the new
    // one is passed over.
    for (const auto& [trigger, serial] : snapshot)
        if (s_triggers.Find(trigger) >= 0 && trigger->m_serial == serial) check(*trigger);
}

// Offers one shot to all triggers. A weapon whose noise duration is reported as zero or less sets
// nothing off; when no actor seam is installed, or it reports no duration, the shot counts.
void ShotTrigger::CheckWeaponShootAll(ControllableObject* shooter)
{
    if (!shooter) return;
    float noise = 0.0f;
    if (tvk::ActorSeam* actors = tvk::ActorSeam::Installed())
        if (actors->GetActiveWeaponShotNoiseDuration(shooter, noise) && noise <= 0.0f) return;
    // Copied before the walk, so every trigger tests the same point and the shooter is not touched
    // again after a handler has run.
    const VECTOR3 position = shooter->GetPosition();
    ForEachLiveTrigger([&](ShotTrigger& trigger) { trigger.CheckWeaponShoot(position); });
}

void ShotTrigger::CheckBulletImpactAll(DamageInfo& info)
{
    ForEachLiveTrigger([&](ShotTrigger& trigger) { trigger.CheckBulletImpact(info); });
}

// Does not look at m_enabled: a disabled trigger still measures the distance, and OnEvent then
// drops the event.
void ShotTrigger::CheckWeaponShoot(VECTOR3 shooter_position)
{
    if (!m_use_shoot || !WithinShotRadius(GetPosition(), shooter_position, m_shoot_radius)) return;
    OnEvent("OnShot", this);
}

// The two switches combine as conditions that must all hold. With only the player distance on, a
// hit anywhere counts while the player is near; with only the impact on, the hit must lie within
// the impact radius; with both, both tests must pass; with neither, no hit counts.
void ShotTrigger::CheckBulletImpact(DamageInfo& info)
{
    if (!m_use_player_dist && !m_use_bullet_impact) return;
    if (m_use_player_dist) {
        tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
        ControllableObject* player = actors ? actors->GetLocalPlayer() : nullptr;
        // The gate asks for a player near the trigger: with none, the hit does not count.
        if (!player || !WithinShotRadius(player->GetPosition(), GetPosition(), m_player_min_dist)) return;
    }
    if (m_use_bullet_impact && !WithinShotRadius(GetPosition(), info.GetHitPosition(), m_bullet_impact_radius)) return;
    OnEvent("OnShot", this);
}

// ---- Switches and events

bool ShotTrigger::OnEvent(const char* event, scClass* sender)
{
    // A disabled trigger reports every event as handled and keeps it from the base class, not just
    // "OnShot".
    if (!m_enabled) return true;
    if (std::strcmp(event, "OnShot") == 0) {
        // For a trigger that fires once, a second "OnShot" ends here, before the linked objects
        // and the base class. The latch is set before ActivateLinked, so a shot event raised while
        // the links run is already refused.
        if (m_trigger_once) {
            if (m_fired) return true;
            m_fired = true;
        }
        if (m_auto_activate) ActivateLinked();
    }
    return ClipObject::OnEvent(event, sender);
}

// Keeps the trigger's own switch, which OnEvent reads, in step with the base class.
void ShotTrigger::Enable(bool enable)
{
    m_enabled = enable;
    ClipObject::Enable(enable);
}

// Shares m_fired with OnEvent: a trigger that fires once and has been shot ignores a later
// Activate, and after an Activate it ignores shots. Here the latch closes after the base call, so
// whatever that call sets off still finds it open.
void ShotTrigger::Activate()
{
    if (!m_trigger_once) {
        ClipObject::Activate();
        return;
    }
    if (m_fired) return;
    ClipObject::Activate();
    m_fired = true;
}

// A trigger that fires once ignores deactivation, whether or not it has fired.
void ShotTrigger::Deactivate()
{
    if (!m_trigger_once) ClipObject::Deactivate();
}

BaseObject* ShotTrigger::DynamicCast(uint32_t type)
{
    return type == OT_SHOT_TRIGGER ? this : ClipObject::DynamicCast(type);
}

// ---- Volume

void ShotTrigger::SetRange(const float& radius)
{
    m_bullet_impact_radius = radius;
    UpdateBoundingVolume();
}

// Centres the sphere on the current position, so it has to run after a change of position or
// radius.
void ShotTrigger::UpdateBoundingVolume()
{
    m_volume.SetSphereRadius(m_bullet_impact_radius);
    m_volume.SetPivot(GetPosition());
}

void ShotTrigger::SetBaseMatrix(const MATRIX4& matrix)
{
    // The base class stores the matrix first; with the order reversed the sphere would be centred
    // on the old position.
    ClipObject::SetBaseMatrix(matrix);
    UpdateBoundingVolume();
}

void ShotTrigger::SetCurrentMatrix(const MATRIX4& matrix)
{
    ClipObject::SetCurrentMatrix(matrix);
    UpdateBoundingVolume();
}

// ---- Lifecycle and save state

void ShotTrigger::Initialize()
{
    // Opens the latch, so a trigger that fires once can fire again after the level starts; Reset
    // does the same.
    m_fired = false;
    ClipObject::Initialize();
    UpdateBoundingVolume();
}

void ShotTrigger::Reset()
{
    m_fired = false;
    ClipObject::Reset();
}

// Writes the base state, four flags and the radius. LoadState reads by position, so both flag
// lists must keep the same members in the same order.
bool ShotTrigger::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    for (bool flag : {m_fired, m_enabled, m_trigger_once, m_auto_activate}) stream.WriteFlag(flag);
    return stream.WriteFloat(m_bullet_impact_radius);
}

bool ShotTrigger::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    for (bool* flag : {&m_fired, &m_enabled, &m_trigger_once, &m_auto_activate}) {
        // Reads into a local first, so a flag that cannot be read keeps its value; those read
        // before it are already replaced.
        bool value = false;
        if (!stream.ReadFlag(value)) return false;
        *flag = value;
    }
    float radius = 0.0f;
    if (!stream.ReadFloat(radius)) return false;
    m_bullet_impact_radius = radius;
    return true;
}

// ---- Script class
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.

struct ShotTriggerScript {
    // Error does not return, so GetBool is reached only with a real boolean.
    static bool Boolean(luaParams& params, const char* message)
    {
        if (!params.IsBoolean(1)) params.Error(message);
        return params.GetBool(1);
    }
    static void GetRange(ShotTrigger& self, luaParams& params) { params.PushFloat(self.m_bullet_impact_radius); }
    // The volume follows at the next placement change.
    static void SetRange(ShotTrigger& self, luaParams& params)
    {
        if (!params.IsNumber(1)) params.Error("setRange: Wrong parameter, expected float!");
        self.m_bullet_impact_radius = params.GetFloat(1);
    }
    static void GetEnabled(ShotTrigger& self, luaParams& params) { params.PushBool(self.m_enabled); }
    static void SetEnabled(ShotTrigger& self, luaParams& params)
    {
        self.Enable(Boolean(params, "setEnabled: Wrong parameter, expected bool!"));
    }
    static void GetTriggerOnce(ShotTrigger& self, luaParams& params) { params.PushBool(self.m_trigger_once); }
    static void SetTriggerOnce(ShotTrigger& self, luaParams& params)
    {
        self.m_trigger_once = Boolean(params, "setTriggerOnce: Wrong parameter, expected bool!");
    }
    static void GetAutoActivate(ShotTrigger& self, luaParams& params) { params.PushBool(self.m_auto_activate); }
    static void SetAutoActivate(ShotTrigger& self, luaParams& params)
    {
        self.m_auto_activate = Boolean(params, "setAutoActivate: Wrong parameter, expected bool!");
    }
    static void IsObjectInActiveRange(ShotTrigger&, luaParams& params)
    {
        if (!params.IsUserData(1)) params.Error("IsObjectInActiveRange: Wrong parameter, expected userdata!");
        params.PushBool(false);
    }
};

// Scripts get these four properties by name. The shot, impact and player-distance switches are not
// among them; they are declared in the constructor's property table.
void ShotTrigger::DeclareScriptClass()
{
    using S = ShotTriggerScript;
    ScriptBinding<ShotTrigger>::Register<TransformObject>("ShotTrigger")
        .DeclareProperty("Range", &S::GetRange, &S::SetRange)
        .DeclareProperty("Enabled", &S::GetEnabled, &S::SetEnabled)
        .DeclareProperty("TriggerOnce", &S::GetTriggerOnce, &S::SetTriggerOnce)
        .DeclareProperty("AutoActivate", &S::GetAutoActivate, &S::SetAutoActivate)
        .DeclareMethod("IsObjectInActiveRange", &S::IsObjectInActiveRange);
}
