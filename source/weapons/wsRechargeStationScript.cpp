// wsRechargeStation: the script class "wsRechargeStation" (its own class, not an extension of
// "wsItem"). Each method checks its three arguments and raises its fixed text when they do not
// fit; an entry the station then refuses (null name, count below 1) raises nothing.
#include "script/ScriptBinding.h"
#include "weapons/wsRechargeStation.h"

namespace recharge_station_script {
namespace {

bool NameCountMax(const luaParams& p)
{
    return p.GetArgCount() == 3 && p.IsString(1) && p.IsNumber(2) && p.IsNumber(3);
}

void AddGrenade(wsRechargeStation& self, luaParams& p)
{
    if (!NameCountMax(p)) p.Error("wsRechargeStation:AddGrenade: Wrong params! Expected String, Integer and Integer!");
    self.AddGrenade(p.GetString(1), p.GetInt(2), p.GetInt(3));
}

void AddAmmoPerCategory(wsRechargeStation& self, luaParams& p)
{
    if (!NameCountMax(p))
        p.Error("wsRechargeStation:AddAmmoPerCategory: Wrong params! Expected String, Integer and Integer!");
    self.AddAmmoPerCategory(p.GetString(1), p.GetInt(2), p.GetInt(3));
}

}  // namespace
}  // namespace recharge_station_script

void wsRechargeStation::DeclareScriptClass()
{
    namespace s = recharge_station_script;
    ScriptBinding<wsRechargeStation>::Register("wsRechargeStation")
        .DeclareMethod("AddGrenade", &s::AddGrenade)
        .DeclareMethod("AddAmmoPerCategory", &s::AddAmmoPerCategory);
}
