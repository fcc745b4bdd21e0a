// The editor properties of spawners, in their registration order, and the script class
// "AISpawner".
#include <cstdio>

#include "ai/behaviour/AISpawner.h"
#include "ai/navigation/Zone.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"
#include "world/WorldSeam.h"

namespace {

// Size of the console message buffer, terminator included; snprintf cuts anything longer.
constexpr size_t kConsoleLine = 128;

// Declared ahead because the registry needs its address while its body needs the registry.
void ReleaseSpawnerProperty(OrrimBaseProperty* property);

// One registry serves all spawners. It is constructed with the release function, through which a
// property is taken out of it again.
tvk::OrrimPropertyRegistry s_spawner_registry{&ReleaseSpawnerProperty};

void ReleaseSpawnerProperty(OrrimBaseProperty* property) { s_spawner_registry.Remove(property); }

// The pointer must have been a BaseObject* when it became void*, so it goes back through that type
// before the step down to AISpawner. Neither cast checks the object's real class.
AISpawner& AsSpawner(void* object) { return *static_cast<AISpawner*>(static_cast<BaseObject*>(object)); }

// Turns a getter and setter pair into two plain static functions, the form Declare takes. The
// members are template arguments, so no state is stored: for "Active", Write(object, &value) calls
// setActive(value) on that spawner.
template <class T, T (AISpawner::*Get)() const, void (AISpawner::*Set)(const T&)>
struct SpawnerValue {
    // The value is read through the pointer at once, so it must not be null.
    static void Write(void* object, const T* value) { (AsSpawner(object).*Set)(*value); }
    static T Read(void* object) { return (AsSpawner(object).*Get)(); }
};

namespace spawner_bound {

// The zone argument of the four zone switches; anything else raises the method's error.
AIZone* ZoneArgument(luaParams& params, const char* error)
{
    // TestObject yields null for an argument that is not a zone, which covers a missing one too.
    AIZone* zone = params.TestObject<AIZone>(1);
    // The caller supplies the text, so the error names the method the script actually called.
    if (!zone) params.Error(error);
    return zone;
}

// The functions from here on are thin adapters: the spawner comes resolved as self, arguments are
// read from params by position starting at 1, and results are pushed back. The rules stay in the
// class, so a call from a script and one from C++ behave alike.
void Activate(AISpawner& self, luaParams&) { self.Activate(); }
void Deactivate(AISpawner& self, luaParams&) { self.Deactivate(); }
void DeactivateAndStop(AISpawner& self, luaParams&) { self.DeactivateAndStop(); }
void IsActive(AISpawner& self, luaParams& params) { params.PushBool(self.IsActive()); }
void IsDestroyed(AISpawner& self, luaParams& params) { params.PushBool(self.IsDestroyed()); }
void SetNotVisibleCheck(AISpawner& self, luaParams& params)
{
    // Only a real boolean is accepted; a number is reported as an error instead of being
    // converted.
    if (!params.IsBoolean(1)) params.Error("AISpawner.SetNotVisibleCheck: Wrong parameter 1, expected bool!");
    self.SetNotVisibleCheck(params.GetBool(1));
}
// The same number as GetTotalBotsCount: the configured total for the current platform, not a count
// of the bots in the list.
void GetTotalCount(AISpawner& self, luaParams& params) { params.PushInt(self.GetTotalCount()); }
// How many bots are alive or frozen now. GetAliveBotsCount, despite the similar name, gives the
// configured limit.
void GetAliveCount(AISpawner& self, luaParams& params) { params.PushInt(self.GetAliveCount()); }
void GetSpawnedCount(AISpawner& self, luaParams& params) { params.PushInt(self.GetSpawnedCount()); }
void GetLeftCount(AISpawner& self, luaParams& params) { params.PushInt(self.GetLeftCount()); }
void SwitchZone(AISpawner& self, luaParams& params)
{
    // Moves the living bots and also sets the zone for later spawns.
    self.SwitchZone(ZoneArgument(params, "AISpawner.SwitchZone: Wrong parameter 1! Expected AIZone!"));
}
void SwitchZoneNow(AISpawner& self, luaParams& params)
{
    self.SwitchZoneNow(ZoneArgument(params, "AISpawner.SwitchZoneNow: Wrong parameter 1! Expected AIZone!"));
}
void SwitchZoneForAlive(AISpawner& self, luaParams& params)
{
    // Moves the living bots only; later spawns still get the spawner's own zone.
    self.SwitchZoneForAlive(ZoneArgument(params, "AISpawner.SwitchZoneForAlive: Wrong parameter 1! Expected AIZone!"));
}
void SwitchZoneForAliveNow(AISpawner& self, luaParams& params)
{
    self.SwitchZoneForAliveNow(
        ZoneArgument(params, "AISpawner.SwitchZoneForAliveNow: Wrong parameter 1! Expected AIZone!"));
}
void Kill(AISpawner& self, luaParams&) { self.Kill(); }
void Alert(AISpawner& self, luaParams&) { self.Alert(); }
void IsAlert(AISpawner& self, luaParams& params) { params.PushBool(self.IsAlert()); }
void SetAlert(AISpawner& self, luaParams& params)
{
    // Unlike the other setters, a wrong argument here prints a console line and leaves the alerts
    // unchanged, without raising a script error.
    if (!params.IsNumber(1)) {
        char line[kConsoleLine];
        // The object's ID goes into the message so that the spawner at fault can be found among
        // many.
        std::snprintf(line, sizeof line, "%sAISpawner:SetAlert (ID=%u): alert value 0..127 expected!", "#800",
                      self.GetID());
        tvk::GameFlowSeam::Get().ConsolePrint(line);
        return;
    }
    // Values outside 0..127 are not refused; the method clamps them, so 200 becomes 127.
    self.SetAlert(params.GetFloat(1));
}
// Called without an argument it means Hide(true), the variant that also drops. The count is tested
// first, so an absent argument is not read.
void Hide(AISpawner& self, luaParams& params) { self.Hide(params.GetArgCount() < 1 || params.GetBool(1)); }
void Freeze(AISpawner& self, luaParams&) { self.Freeze(); }
void Unfreeze(AISpawner& self, luaParams&) { self.Unfreeze(); }
void ResetSpawner(AISpawner& self, luaParams&) { self.ResetSpawner(); }
void IsClear(AISpawner& self, luaParams& params) { params.PushBool(self.IsClear()); }
void UseRun(AISpawner& self, luaParams&) { self.UseRun(); }
void UseWalk(AISpawner& self, luaParams&) { self.UseWalk(); }
void SetAliveBotsCount(AISpawner& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("AISpawner.SetAliveBotsCount: Wrong parameter 1! Expected int!");
    // Sets the limit for all platforms at once; a negative number means no limit.
    self.SetAliveBotsCount(params.GetInt(1));
}
void SetTotalBotsCount(AISpawner& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("AISpawner.SetTotalBotsCount: Wrong parameter 1! Expected int!");
    // Also switches the spawner on, so a script need not call Activate afterwards, but OnActivate
    // is not raised.
    self.SetTotalBotsCount(params.GetInt(1));
}
void GetAliveBotsCount(AISpawner& self, luaParams& params) { params.PushInt(self.GetAliveBotsCountPlatform()); }
void GetTotalBotsCount(AISpawner& self, luaParams& params) { params.PushInt(self.GetTotalBotsCountPlatform()); }
// Only the counter goes back to 0. A spawner that has already stopped stays inactive until
// Activate is called, which the lowered counter now permits.
void ResetSpawnedBotsCounter(AISpawner& self, luaParams&) { self.ResetSpawnedBotsCounter(); }
void SetRespawnTime(AISpawner& self, luaParams& params)
{
    // Both bounds are required; there is no form with a single fixed delay. The new bounds take
    // effect at the next draw, and a delay already running is kept.
    if (!params.IsNumber(1) || !params.IsNumber(2))
        params.Error("AISpawner.SetRespawnTime(float,float): Wrong parameter! Expected float!");
    self.SetRespawnTime(params.GetFloat(1), params.GetFloat(2));
}
// Scripts get two methods without arguments in place of the one C++ method with a flag.
void LockAlert(AISpawner& self, luaParams&) { self.LockAlert(true); }
void UnlockAlert(AISpawner& self, luaParams&) { self.LockAlert(false); }

}  // namespace spawner_bound

}  // namespace

// Run by the constructor, so each new spawner declares its properties before a level or the editor
// can set them.
void AISpawner::DeclareSpawnerProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    tvk::OrrimPropertyRegistry& r = s_spawner_registry;
    using S = AISpawner;
    using Active = SpawnerValue<bool, &S::getActive, &S::setActive>;
    using NotVisible = SpawnerValue<bool, &S::getNotVisibleCheck, &S::setNotVisibleCheck>;
    using MinRespawn = SpawnerValue<float, &S::getMinRespawnTime, &S::setMinRespawnTime>;
    using MaxRespawn = SpawnerValue<float, &S::getMaxRespawnTime, &S::setMaxRespawnTime>;
    using Instant = SpawnerValue<bool, &S::getInstantFirstSpawn, &S::setInstantFirstSpawn>;
    using Alive = SpawnerValue<int32_t, &S::getAliveBotsCount, &S::setAliveBotsCount>;
    using Total = SpawnerValue<int32_t, &S::getTotalBotsCount, &S::setTotalBotsCount>;
    using AlivePS2 = SpawnerValue<int32_t, &S::getAliveBotsCountPS2, &S::setAliveBotsCountPS2>;
    using TotalPS2 = SpawnerValue<int32_t, &S::getTotalBotsCountPS2, &S::setTotalBotsCountPS2>;
    using AliveWII = SpawnerValue<int32_t, &S::getAliveBotsCountWII, &S::setAliveBotsCountWII>;
    using TotalWII = SpawnerValue<int32_t, &S::getTotalBotsCountWII, &S::setTotalBotsCountWII>;
    using Alerted = SpawnerValue<bool, &S::getSpawnAlerted, &S::setSpawnAlerted>;
    using Lock = SpawnerValue<int32_t, &S::getAlertLock, &S::setAlertLock>;
    using Random = SpawnerValue<bool, &S::getSpawnRandomOrder, &S::setSpawnRandomOrder>;
    // Writing this property sets the flag alone, with no event and no timer reset, unlike the
    // script method Activate. InitializeFromAI later acts on the flag.
    r.Declare<bool>(table, "Active", ORRIM_PROPERTY_BOOL, &Active::Write, &Active::Read);
    r.Declare<bool>(table, "Not visible check", ORRIM_PROPERTY_BOOL, &NotVisible::Write, &NotVisible::Read);
    r.Declare<float>(table, "Min respawn time", ORRIM_PROPERTY_FLOAT, &MinRespawn::Write, &MinRespawn::Read);
    r.Declare<float>(table, "Max respawn time", ORRIM_PROPERTY_FLOAT, &MaxRespawn::Write, &MaxRespawn::Read);
    r.Declare<bool>(table, "Instant first spawn", ORRIM_PROPERTY_BOOL, &Instant::Write, &Instant::Read);
    // The count properties read and write the stored numbers as they are; the choice by platform
    // is made only when the spawner uses them.
    r.Declare<int32_t>(table, "Alive bots count", ORRIM_PROPERTY_INT, &Alive::Write, &Alive::Read);
    r.Declare<int32_t>(table, "Total bots count", ORRIM_PROPERTY_INT, &Total::Write, &Total::Read);
    // The platform counts start at -1, which means that the plain count applies.
    r.Declare<int32_t>(table, "Alive bots count PS2", ORRIM_PROPERTY_INT, &AlivePS2::Write, &AlivePS2::Read);
    r.Declare<int32_t>(table, "Total bots count PS2", ORRIM_PROPERTY_INT, &TotalPS2::Write, &TotalPS2::Read);
    r.Declare<int32_t>(table, "Alive bots count WII", ORRIM_PROPERTY_INT, &AliveWII::Write, &AliveWII::Read);
    r.Declare<int32_t>(table, "Total bots count WII", ORRIM_PROPERTY_INT, &TotalWII::Write, &TotalWII::Read);
    r.Declare<bool>(table, "Spawn alerted", ORRIM_PROPERTY_BOOL, &Alerted::Write, &Alerted::Read);
    // 1 locks and 2 unlocks each bot as it spawns, and the default 0 does neither. Writing the
    // property does not touch bots already in play, as LockAlert does.
    r.Declare<int32_t>(table, "Alert lock", ORRIM_PROPERTY_INT, &Lock::Write, &Lock::Read);
    r.Declare<bool>(table, "Spawn in random order", ORRIM_PROPERTY_BOOL, &Random::Write, &Random::Read);
}

// Members the class does not define are looked up in "TransformObject". The bots' escape and
// attacking-point orders, their parameter overrides and their default movement come with the bot
// functions and are not declared yet.
void AISpawner::DeclareScriptClass()
{
    namespace b = spawner_bound;
    // Each string is the name scripts use and must match the one in that adapter's error text. A
    // new method needs an adapter above and an entry in this chain.
    ScriptBinding<AISpawner>::Register<TransformObject>("AISpawner")
        .DeclareMethod("Activate", &b::Activate)
        .DeclareMethod("Deactivate", &b::Deactivate)
        .DeclareMethod("DeactivateAndStop", &b::DeactivateAndStop)
        .DeclareMethod("IsActive", &b::IsActive)
        .DeclareMethod("IsDestroyed", &b::IsDestroyed)
        .DeclareMethod("SetNotVisibleCheck", &b::SetNotVisibleCheck)
        .DeclareMethod("GetTotalCount", &b::GetTotalCount)
        .DeclareMethod("GetAliveCount", &b::GetAliveCount)
        .DeclareMethod("GetSpawnedCount", &b::GetSpawnedCount)
        .DeclareMethod("GetLeftCount", &b::GetLeftCount)
        .DeclareMethod("SwitchZone", &b::SwitchZone)
        .DeclareMethod("SwitchZoneNow", &b::SwitchZoneNow)
        .DeclareMethod("SwitchZoneForAlive", &b::SwitchZoneForAlive)
        .DeclareMethod("SwitchZoneForAliveNow", &b::SwitchZoneForAliveNow)
        .DeclareMethod("Kill", &b::Kill)
        .DeclareMethod("Alert", &b::Alert)
        .DeclareMethod("IsAlert", &b::IsAlert)
        .DeclareMethod("SetAlert", &b::SetAlert)
        .DeclareMethod("Hide", &b::Hide)
        .DeclareMethod("Freeze", &b::Freeze)
        .DeclareMethod("Unfreeze", &b::Unfreeze)
        .DeclareMethod("ResetSpawner", &b::ResetSpawner)
        .DeclareMethod("IsClear", &b::IsClear)
        .DeclareMethod("UseRun", &b::UseRun)
        .DeclareMethod("UseWalk", &b::UseWalk)
        .DeclareMethod("SetAliveBotsCount", &b::SetAliveBotsCount)
        .DeclareMethod("SetTotalBotsCount", &b::SetTotalBotsCount)
        .DeclareMethod("GetAliveBotsCount", &b::GetAliveBotsCount)
        .DeclareMethod("GetTotalBotsCount", &b::GetTotalBotsCount)
        .DeclareMethod("ResetSpawnedBotsCounter", &b::ResetSpawnedBotsCounter)
        .DeclareMethod("SetRespawnTime", &b::SetRespawnTime)
        .DeclareMethod("LockAlert", &b::LockAlert)
        .DeclareMethod("UnlockAlert", &b::UnlockAlert);
}
