// The engine's table of weapon mode classes: the creator list starts with these, in this order (a
// definition's mode element makes its mode through them). Each mode class adds its row as it is
// built.
#include "weapons/wsModeAim.h"
#include "weapons/wsModeCloseCombat.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeDefense.h"
#include "weapons/wsModeGrenade.h"
#include "weapons/wsModeReload.h"

namespace tvk {
namespace {

wsModeCreatorOf<wsModeAim>& AimCreator()
{
    static wsModeCreatorOf<wsModeAim> creator;
    return creator;
}
wsModeCreatorOf<wsModeReload>& ReloadCreator()
{
    static wsModeCreatorOf<wsModeReload> creator;
    return creator;
}
wsModeCreatorOf<wsModeReloadShotgun>& ReloadShotgunCreator()
{
    static wsModeCreatorOf<wsModeReloadShotgun> creator;
    return creator;
}

wsModeCreatorOf<wsModeCloseCombat>& CloseCombatCreator()
{
    static wsModeCreatorOf<wsModeCloseCombat> creator;
    return creator;
}
wsModeCreatorOf<wsModeGrenade>& GrenadeCreator()
{
    static wsModeCreatorOf<wsModeGrenade> creator;
    return creator;
}
wsModeCreatorOf<wsModeDefense>& DefenseCreator()
{
    static wsModeCreatorOf<wsModeDefense> creator;
    return creator;
}

}  // namespace

std::span<wsModeCreator* const> GetDefaultModeCreators()
{
    static wsModeCreator* const creators[] = {&AimCreator(),         &ReloadCreator(),  &ReloadShotgunCreator(),
                                              &CloseCombatCreator(), &GrenadeCreator(), &DefenseCreator()};
    return creators;
}

}  // namespace tvk
