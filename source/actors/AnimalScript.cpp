// Animal: the script class "Animal" (parent "BaseActor").
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise. Numbers that become health, scores or
// factors must be finite: a NaN health would never fall below 0, so the animal could not die.
#include <strings.h>

#include <cmath>

#include "actors/Animal.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "script/ScriptBinding.h"

namespace {
namespace animal_script {

// Tests the type tag itself, so a number is refused even though Lua could convert it to a string.
bool IsAnimalText(const luaParams& params, int32_t n) { return params.GetType(n) == LUA_TSTRING; }

// The number test comes first, so GetNumber is not reached for an argument of another type.
// Infinities are refused as well as NaN.
bool IsFiniteNumber(const luaParams& params, int32_t n) { return params.IsNumber(n) && std::isfinite(params.GetNumber(n)); }

// Error does not return, so the conversion below it runs only for a number that passed the check.
// The message is the caller's, so the script error names the bound function that was misused.
float RequireFinite(luaParams& params, int32_t n, const char* message)
{
    if (!IsFiniteNumber(params, n)) params.Error(message);
    return float(params.GetNumber(n));
}

// The text counterpart of RequireFinite: a missing or non-string argument raises, so the callers
// never pass on a name that was not a string.
const char* RequireAnimalText(luaParams& params, int32_t n, const char* message)
{
    if (!IsAnimalText(params, n)) params.Error(message);
    return params.GetString(n);
}

// The getters follow one pattern: the binding hands in the animal, and the result is pushed for
// the script.
void GetShotOnCount(Animal& self, luaParams& params) { params.PushInt(self.GetShotOnCount()); }
void GetHitsTakenCount(Animal& self, luaParams& params) { params.PushInt(self.GetHitsTakenCount()); }
void GetHasHitPlayer(Animal& self, luaParams& params) { params.PushBool(self.GetHasHitPlayer()); }
void GetWeaponHitsCount(Animal& self, luaParams& params)
{
    const char* name = RequireAnimalText(params, 1, "Animal::GetWeaponHitsCount: Wrong parameter, expected string!");
    params.PushInt(self.GetWeaponHitsCount(name));
}
void GetMaxHitDist(Animal& self, luaParams& params) { params.PushFloat(self.GetMaxHitDist()); }
void GetMinHitDist(Animal& self, luaParams& params) { params.PushFloat(self.GetMinHitDist()); }
void GetScopedHitsCount(Animal& self, luaParams& params) { params.PushInt(self.GetScopedHitsCount()); }
void GetHitsToZoneCount(Animal& self, luaParams& params)
{
    const char* name = RequireAnimalText(params, 1, "Animal::GetHitsToZoneCount: Wrong parameter, expected string!");
    params.PushInt(self.GetHitsToZoneCount(name));
}
void StartGatherHits(Animal& self, luaParams&) { self.StartGatherHits(); }

// Sets one of three scores, chosen by name without regard to case, so "Head" and "head" are the
// same. A name outside the three changes nothing and raises no error.
void SetScore(Animal& self, luaParams& params)
{
    constexpr const char* kMessage = "Animal::SetScore: Wrong parameter, expected type(string) and score(number)!";
    // Both arguments are checked before either is read, so a bad score cannot follow a half-done
    // change.
    if (!IsAnimalText(params, 1) || !IsFiniteNumber(params, 2)) params.Error(kMessage);
    const char* type = params.GetString(1);
    const float score = float(params.GetNumber(2));
    if (strcasecmp(type, "default") == 0) self.SetScore(ANIMAL_SCORE_DEFAULT, score);
    else if (strcasecmp(type, "head") == 0) self.SetScore(ANIMAL_SCORE_HEAD, score);
    else if (strcasecmp(type, "heart") == 0) self.SetScore(ANIMAL_SCORE_HEART, score);
}
// Base health is the value Respawn starts from outside the shooting gallery. It differs from
// SetHealth below, which acts on the current health.
void SetBaseHealth(Animal& self, luaParams& params)
{
    self.SetBaseHealth(RequireFinite(params, 1, "Animal::SetBaseHealth: Wrong parameter, expected number!"));
}
void GetBaseHealth(Animal& self, luaParams& params) { params.PushFloat(self.GetBaseHealth()); }
void SetHealth(Animal& self, luaParams& params)
{
    self.SetHealth(RequireFinite(params, 1, "Animal::SetHealth: Wrong parameter, expected number!"));
}
void GetHealth(Animal& self, luaParams& params) { params.PushFloat(self.GetHealth()); }
void SetCollisionToRagdoll(Animal& self, luaParams&) { self.SetCollisionToRagdoll(); }
// The name is compared without case against the names of the animal's own sets and of the shared
// auto sets. A name that matches no set loads nothing and raises no error.
void TPCLoadAnimations(Animal& self, luaParams& params)
{
    self.TPCLoadAnimations(RequireAnimalText(params, 1, "TPCLoadAnimations: Wrong parameter, expected string!"));
}
void TPCUnloadAnimations(Animal& self, luaParams& params)
{
    self.TPCUnloadAnimations(RequireAnimalText(params, 1, "TPCUnloadAnimations: Wrong parameter, expected string!"));
}
void TPCEnable(Animal& self, luaParams& params)
{
    const char* name = RequireAnimalText(params, 1, "TPCEnable: Wrong parameter, expected string, bool!");
    // The second argument is optional: TPCEnable("x") enables. Anything that is not a boolean also
    // counts as true, so passing 0 enables too; only false disables.
    const bool enabled = params.IsBoolean(2) ? params.GetBool(2) : true;
    self.TPCEnable(name, enabled);
}
// The coefficient scales the damage of the sphere hits in CheckDamageSpheres, but not their
// impulse.
void SetDamageSphereCoefficient(Animal& self, luaParams& params)
{
    self.SetDamageSphereCoefficient(
        RequireFinite(params, 1, "Animal::SetDamageSphereCoefficient: Wrong parameter, expected number!"));
}
void SetAutoTpcProbability(Animal& self, luaParams& params)
{
    self.SetAutoTpcProbability(RequireFinite(params, 1, "SetAutoTpcProbability: Wrong parameter, expected number!"));
}
// The animal is left unnamed because the change belongs to a template, not to the instance it is
// called on: the entry is keyed by the CRC of the path, and Respawn looks entries up by template
// CRC.
void SetHealthModifiers(Animal&, luaParams& params)
{
    constexpr const char* kMessage = "Animal::SetHealthModifiers: Wrong parameter, expected string, number, number!";
    if (!IsAnimalText(params, 1) || !IsFiniteNumber(params, 2) || !IsFiniteNumber(params, 3)) params.Error(kMessage);
    // Built only after the last check that can raise: a longjmp past a live string would skip its
    // destructor.
    baseString path(params.GetString(1));
    // The path must be normalised before the CRC is taken, because the CRC depends on its exact
    // characters.
    NormalizePath(path);
    Animal::SetHealthModifiers(CalcStringCRC32(path.c_str()), float(params.GetNumber(2)), float(params.GetNumber(3)));
}

}  // namespace animal_script
}  // namespace

// Binds each function above under the name scripts call it by. The strings are the script
// interface, so renaming one breaks the scripts that use it, while the C++ functions can be
// renamed freely.
void Animal::DeclareScriptClass()
{
    namespace s = animal_script;
    ScriptBinding<Animal>::Register<BaseActor>("Animal")
        .DeclareMethod("GetShotOnCount", &s::GetShotOnCount)
        .DeclareMethod("GetHitsTakenCount", &s::GetHitsTakenCount)
        .DeclareMethod("GetHasHitPlayer", &s::GetHasHitPlayer)
        .DeclareMethod("GetWeaponHitsCount", &s::GetWeaponHitsCount)
        .DeclareMethod("GetMaxHitDist", &s::GetMaxHitDist)
        .DeclareMethod("GetMinHitDist", &s::GetMinHitDist)
        .DeclareMethod("GetScopedHitsCount", &s::GetScopedHitsCount)
        .DeclareMethod("GetHitsToZoneCount", &s::GetHitsToZoneCount)
        .DeclareMethod("StartGatherHits", &s::StartGatherHits)
        .DeclareMethod("SetScore", &s::SetScore)
        .DeclareMethod("SetBaseHealth", &s::SetBaseHealth)
        .DeclareMethod("GetBaseHealth", &s::GetBaseHealth)
        .DeclareMethod("SetHealth", &s::SetHealth)
        .DeclareMethod("GetHealth", &s::GetHealth)
        .DeclareMethod("SetCollisionToRagdoll", &s::SetCollisionToRagdoll)
        .DeclareMethod("TPCLoadAnimations", &s::TPCLoadAnimations)
        .DeclareMethod("TPCUnloadAnimations", &s::TPCUnloadAnimations)
        .DeclareMethod("TPCEnable", &s::TPCEnable)
        .DeclareMethod("SetDamageSphereCoefficient", &s::SetDamageSphereCoefficient)
        .DeclareMethod("SetAutoTpcProbability", &s::SetAutoTpcProbability)
        .DeclareMethod("SetHealthModifiers", &s::SetHealthModifiers);
}
