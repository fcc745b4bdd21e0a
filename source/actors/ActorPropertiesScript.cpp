// The script class "ActorProperties". A wrong argument raises the member's own error text (a Lua
// error, which unwinds with longjmp: nothing with a destructor is held across the checks) and
// changes nothing.
#include "actors/ActorProperties.h"
#include "actors/hud/ActorHud.h"
#include "script/ScriptBinding.h"

namespace {

// DeclareConstant takes an address, so each value needs a named object. Namespace scope gives it
// storage for the whole run, however long the binding keeps the pointer.
const int32_t kNeckSet = ActorProperties::SFX_ASDS_NECK;
const int32_t kGenitalsSet = ActorProperties::SFX_ASDS_GENITALS;

// Reads the first argument only; further ones are ignored. The error text comes from the caller so
// that a script sees the name of the member it called. Error does not return, so GetFloat is
// reached only with a number.
float FloatArg(luaParams& params, const char* error)
{
    if (!params.IsNumber(1)) params.Error(error);
    return params.GetFloat(1);
}

// Same pattern as FloatArg, with the boolean test taking the place of the number test.
bool BoolArg(luaParams& params, const char* error)
{
    if (!params.IsBoolean(1)) params.Error(error);
    return params.GetBool(1);
}

// Hands back a plain pointer, not a std::string, which keeps destructors out of the path an error
// unwinds through. The callers pass it straight to a member and keep nothing.
const char* StringArg(luaParams& params, const char* error)
{
    if (!params.IsString(1)) params.Error(error);
    return params.GetString(1);
}

// Two strings, for the table loaders; `name` prefixes the three error texts.
template <void (ActorProperties::*Load)(const char*, const char*)>
void LoadTable(ActorProperties& self, luaParams& params, const char* count_error, const char* first_error,
               const char* second_error)
{
    // The count comes before the types, so a call with one string reports the missing parameter
    // and not a wrong second one. With two arguments the first bad one is reported: ("a", true)
    // passes the first type check and raises second_error.
    if (params.GetArgCount() != 2) params.Error(count_error);
    if (!params.IsString(1)) params.Error(first_error);
    if (!params.IsString(2)) params.Error(second_error);
    (self.*Load)(params.GetString(1), params.GetString(2));
}

}  // namespace

// Each entry pairs a script name with a lambda that checks the arguments and then forwards to one
// member. The entries form one chained expression, so a new one must go before the final
// semicolon.
void ActorProperties::DeclareScriptClass()
{
    using Self = ActorProperties;
    // DeclareProperty takes the getter first and the setter second. A nullptr in the getter's
    // place declares a property that scripts can assign but that has no read function here.
    ScriptBinding<ActorProperties>::Register("ActorProperties")
        .DeclareConstant("SFX_ASDS_NECK", &kNeckSet)
        .DeclareConstant("SFX_ASDS_GENITALS", &kGenitalsSet)
        .DeclareProperty(
            "Health", [](Self& self, luaParams& params) { params.PushFloat(self.GetHealth()); },
            [](Self& self, luaParams& params) {
                // The argument is evaluated before the call, so a wrong type leaves through Error
                // while SetHealth has not yet run. The other one-argument entries rely on the same
                // order.
                self.SetHealth(FloatArg(params, "setHealth: Wrong parameter, expected float!"));
            })
        .DeclareProperty("BaseHealth", nullptr,
                         [](Self& self, luaParams& params) {
                             self.SetBaseHealth(FloatArg(params, "setBaseHealth: Wrong parameter, expected float!"));
                         })
        .DeclareProperty("BaseSprintStamina", nullptr,
                         [](Self& self, luaParams& params) {
                             // Base sprint stamina is the upper bound UpdateSprintStamina clamps
                             // to, so assigning it takes effect on the current stamina at the next
                             // update.
                             self.SetBaseSprintStamina(
                                 FloatArg(params, "setBaseSprintStamina: Wrong parameter, expected float!"));
                         })
        .DeclareProperty("DismembermentParticle", nullptr,
                         [](Self& self, luaParams& params) {
                             self.SetDismembermentParticle(
                                 StringArg(params, "setDismembermentParticle: Wrong parameter, expected string!"));
                         })
        .DeclareProperty(
            "PlayAnimSpecialDeath", [](Self& self, luaParams& params) { params.PushBool(self.GetPlayAnimSpecialDeath()); },
            [](Self& self, luaParams& params) {
                self.SetPlayAnimSpecialDeath(BoolArg(params, "setPlayAnimSpecialDeath: Wrong parameter, expected bool!"));
            })
        .DeclareProperty(
            "EnablePlayHitAnim", [](Self& self, luaParams& params) { params.PushBool(self.GetEnablePlayHitAnim()); },
            [](Self& self, luaParams& params) {
                self.SetEnablePlayHitAnim(BoolArg(params, "setEnablePlayHitAnim: Wrong parameter, expected bool!"));
            })
        .DeclareProperty("NightVision", nullptr,
                         [](Self& self, luaParams& params) {
                             self.SetNightVision(FloatArg(params, "setNightVision: Wrong parameter, expected float!"));
                         })
        .DeclareMethod("AddLightHitSound",
                       [](Self& self, luaParams& params) {
                           // Only the file name is recorded here. The sound is created by
                           // LoadResources, so a name added after that call stays silent until the
                           // next one.
                           self.AddLightHitSound(StringArg(params, "AddLightHitSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("AddHeavyHitSound",
                       [](Self& self, luaParams& params) {
                           self.AddHeavyHitSound(StringArg(params, "AddHeavyHitSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("AddDismembermentHitSound",
                       [](Self& self, luaParams& params) {
                           self.AddDismembermentHitSound(
                               StringArg(params, "AddDismembermentHitSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("AddDeathSound",
                       [](Self& self, luaParams& params) {
                           self.AddDeathSound(StringArg(params, "AddDeathSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("AddSpecialDeathSound",
                       [](Self& self, luaParams& params) {
                           // Checked by hand because the types differ, which LoadTable does not
                           // cover. The count goes first, then the arguments from left to right,
                           // so that the text raised names the first thing wrong.
                           if (params.GetArgCount() != 2)
                               params.Error("AddSpecialDeathSound: Wrong number of parameters, expected 2 parameters "
                                            "(int, string)!");
                           if (!params.IsNumber(1)) params.Error("AddSpecialDeathSound: Wrong 1. parameter, expected int!");
                           if (!params.IsString(2))
                               params.Error("AddSpecialDeathSound: Wrong 2. parameter, expected string!");
                           // The cast turns a negative kind into a very large one: -1 becomes
                           // 4294967295. The member drops kinds above SFX_ASDS_GENITALS without an
                           // error, so a bad number is ignored where a bad type is raised.
                           self.AddSpecialDeathSound(uint32_t(params.GetInt(1)), params.GetString(2));
                       })
        .DeclareMethod("AddHeartBreathSound",
                       [](Self& self, luaParams& params) {
                           // Unlike the hit and death sounds, this one is loaded during the call,
                           // without waiting for LoadResources. The same holds for the last stand,
                           // drop and pickup sounds below.
                           self.AddHeartBreathSound(
                               StringArg(params, "AddHeartBreathSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("AddLastStandSound",
                       [](Self& self, luaParams& params) {
                           self.AddLastStandSound(StringArg(params, "AddLastStandSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("LoadDropItemSound",
                       [](Self& self, luaParams& params) {
                           // A single slot, not a set: a second call replaces the sound of the
                           // first. The pickup sound behaves the same way.
                           self.LoadDropItemSound(StringArg(params, "LoadDropItemSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("LoadPickupItemSound",
                       [](Self& self, luaParams& params) {
                           self.LoadPickupItemSound(
                               StringArg(params, "LoadPickupItemSound: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("GetHud", [](Self& self, luaParams& params) { params.Push(self.GetHud()); })
        .DeclareMethod("LoadDamageZones",
                       [](Self& self, luaParams& params) {
                           // The loader is a template argument, so one checking routine serves
                           // both tables and only the three texts differ. Both loaders must keep
                           // the (const char*, const char*) signature for this to compile.
                           LoadTable<&Self::LoadDamageZones>(
                               self, params,
                               "LoadDamageZones: Wrong number of parameters, expected 2 parameters (string, string)!",
                               "LoadDamageZones: Wrong 1. parameter, expected string!",
                               "LoadDamageZones: Wrong 2. parameter, expected string!");
                       })
        .DeclareMethod("LoadBulletCategories",
                       [](Self& self, luaParams& params) {
                           LoadTable<&Self::LoadBulletCategories>(
                               self, params,
                               "LoadBulletCategories: Wrong number of parameters, expected 2 parameters (string, string)!",
                               "LoadBulletCategories: Wrong 1. parameter, expected string!",
                               "LoadBulletCategories: Wrong 2. parameter, expected string!");
                       })
        .DeclareMethod("SetBreathSwayAmplitude", [](Self& self, luaParams& params) {
            // One text covers a wrong count and a wrong type. The tests short-circuit, so a call
            // with one number fails on the count and the second argument is never examined.
            if (params.GetArgCount() != 2 || !params.IsNumber(1) || !params.IsNumber(2))
                params.Error("SetBreathSwayAmplitude: Wrong number of parameters, expected 2 parameters (float, float)!");
            // The vector is built only after the checks have passed, with the first argument as
            // its first component and the second as its second.
            self.SetBreathSwayAmplitude(VECTOR2(params.GetFloat(1), params.GetFloat(2)));
        });
}
