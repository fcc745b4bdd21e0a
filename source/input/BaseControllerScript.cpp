// The script class "csBaseController": loading key-binding sets and the input-mask constants.
#include "input/BaseController.h"

#include "script/ScriptBinding.h"
#include "script/luaParams.h"

namespace {

// The constants are read through pointers at every access.
constexpr int32_t kNone = int32_t(csBaseController::MI_NONE);
// The binding takes pointers to int32_t while the class holds uint32_t values, hence these
// converted copies. The largest is 4095, so no conversion changes a value.
constexpr int32_t kWeapon = int32_t(csBaseController::MI_WEAPON);
constexpr int32_t kTranslation = int32_t(csBaseController::MI_TRANSLATION);
constexpr int32_t kRotation = int32_t(csBaseController::MI_ROTATION);
constexpr int32_t kLookX = int32_t(csBaseController::MI_LOOK_X);
constexpr int32_t kLookY = int32_t(csBaseController::MI_LOOK_Y);
// The value 24 is 8 + 16, the two look axes together, so testing it with a bitwise AND also
// matches a mask holding only one of them.
constexpr int32_t kLook = int32_t(csBaseController::MI_LOOK);
constexpr int32_t kWeaponChange = int32_t(csBaseController::MI_WEAPON_CHANGE);
constexpr int32_t kWeaponAim = int32_t(csBaseController::MI_WEAPON_AIM);
constexpr int32_t kWeaponShoot = int32_t(csBaseController::MI_WEAPON_SHOOT);
constexpr int32_t kWeaponReload = int32_t(csBaseController::MI_WEAPON_RELOAD);
constexpr int32_t kTurn180 = int32_t(csBaseController::MI_TURN_180);
constexpr int32_t kAutoFrame = int32_t(csBaseController::MI_AUTOFRAME);
constexpr int32_t kHunterSense = int32_t(csBaseController::MI_HUNTER_SENSE);
// The value 4095 is the sum of the twelve single bits 1 to 2048. A new bit of 4096 would fall
// outside it until MI_ALL is widened too.
constexpr int32_t kAll = int32_t(csBaseController::MI_ALL);

}  // namespace

// Each call appends one more set, so the order of a script's calls fixes the schema numbers: the
// first call on an empty controller fills schema 0. The call is virtual, so a derived controller's
// override of LoadBindings is used.
void csBaseController::scLoadBindings(luaParams& params)
{
    // Script arguments count from 1, so the file is argument 1 and the section argument 2.
    if (params.GetArgCount() != 2) params.Error("LoadBindings: Wrong number of parameter, expected 2 parameters (string, string)!");
    if (params.GetType(1) != LUA_TSTRING) params.Error("LoadBindings: Wrong 1. parameter, expected string!");
    if (params.GetType(2) != LUA_TSTRING) params.Error("LoadBindings: Wrong 2. parameter, expected string!");
    LoadBindings(params.GetString(1), params.GetString(2));
}

void csBaseController::DeclareScriptClass()
{
    // The constants are registered by address. They have static storage, so the pointers stay
    // valid for the whole run; a local variable would not do here.
    ScriptBinding<csBaseController>::Register<scClass>("csBaseController")
        .DeclareMethod("LoadBindings", &csBaseController::scLoadBindings)
        .DeclareConstant("MI_NONE", &kNone)
        .DeclareConstant("MI_WEAPON", &kWeapon)
        .DeclareConstant("MI_TRANSLATION", &kTranslation)
        .DeclareConstant("MI_ROTATION", &kRotation)
        .DeclareConstant("MI_LOOK_X", &kLookX)
        .DeclareConstant("MI_LOOK_Y", &kLookY)
        .DeclareConstant("MI_LOOK", &kLook)
        .DeclareConstant("MI_WEAPON_CHANGE", &kWeaponChange)
        .DeclareConstant("MI_WEAPON_AIM", &kWeaponAim)
        .DeclareConstant("MI_WEAPON_SHOOT", &kWeaponShoot)
        .DeclareConstant("MI_WEAPON_RELOAD", &kWeaponReload)
        .DeclareConstant("MI_TURN_180", &kTurn180)
        .DeclareConstant("MI_AUTOFRAME", &kAutoFrame)
        .DeclareConstant("MI_HUNTER_SENSE", &kHunterSense)
        .DeclareConstant("MI_ALL", &kAll);
}
