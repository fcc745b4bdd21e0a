// The engine's table of weapon mode classes: the creator list starts with these, in this order (a
// definition's mode element makes its mode through them). Each mode class adds its row as it is
// built. Below it, the modes every weapon is made with, in the order they are offered requests.
#include "weapons/wsModeAim.h"
#include "weapons/wsModeChangeWeapon.h"
#include "weapons/wsModeCloseCombat.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeDefense.h"
#include "weapons/wsModeGrenade.h"
#include "weapons/wsModeKillShot.h"
#include "weapons/wsModeLock.h"
#include "weapons/wsModeObstacle.h"
#include "weapons/wsModePickup.h"
#include "weapons/wsModeReload.h"
#include "weapons/wsModeRest.h"
#include "weapons/wsModeSprint.h"

namespace tvk {
namespace {

template <class Mode>
wsModeCreator* CreatorOf()
{
    static wsModeCreatorOf<Mode> creator;
    return &creator;
}

}  // namespace

std::span<wsModeCreator* const> GetDefaultModeCreators()
{
    static wsModeCreator* const creators[] = {CreatorOf<wsModeAim>(),
                                              CreatorOf<wsModeReload>(),
                                              CreatorOf<wsModeReloadShotgun>(),
                                              CreatorOf<wsModeChangeWeapon>(),
                                              CreatorOf<wsModeObstacle>(),
                                              CreatorOf<wsModeSprint>(),
                                              CreatorOf<wsModePickup>(),
                                              CreatorOf<wsModeRun>(),
                                              CreatorOf<wsModeRest>(),
                                              CreatorOf<wsModeLock>(),
                                              CreatorOf<wsModeKillShot>(),
                                              CreatorOf<wsModeCloseCombat>(),
                                              CreatorOf<wsModeGrenade>(),
                                              CreatorOf<wsModeDefense>()};
    return creators;
}

std::span<wsModeCreator* const> GetWeaponDefaultModeCreators()
{
    static wsModeCreator* const creators[] = {CreatorOf<wsModeAim>(),
                                              CreatorOf<wsModeChangeWeapon>(),
                                              CreatorOf<wsModeCloseCombat>(),
                                              CreatorOf<wsModeGrenade>(),
                                              CreatorOf<wsModeObstacle>(),
                                              CreatorOf<wsModeReload>(),
                                              CreatorOf<wsModeSprint>(),
                                              CreatorOf<wsModePickup>(),
                                              CreatorOf<wsModeDefense>(),
                                              CreatorOf<wsModeRun>(),
                                              CreatorOf<wsModeRest>()};
    return creators;
}

}  // namespace tvk
