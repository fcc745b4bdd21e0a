// What the weapons answer to the layers below them: the script class "wsModeBase" and the actors'
// questions about the active weapon.
#include <gtest/gtest.h>

#include "actors/Actor.h"
#include "controllers/ControllerWeapon.h"
#include "core/ActorLinks.h"
#include "objects/ActorSeam.h"
#include "support/ScriptCases.h"
#include "weapons/WeaponInHand.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

// Each row gives a script, whether it should run, and the text it should yield. The first two rows
// pin the numbers scripts see, so renumbering a published mode fails here. The last expects the
// exact error for a name the class does not publish.
TEST(WeaponLinks, TheModeBaseScriptClassPublishesTheModeTypes)
{
    ScriptTestState script;
    const ScriptCase cases[] = {
        {"return wsModeBase.WS_WM_NORMAL, wsModeBase.WS_WM_RELOAD, wsModeBase.WS_WM_DEFENSE", true, "0, 5, 13"},
        {"return wsModeBase.WS_WM_PICKUP, wsModeBase.WS_WM_KILL_SHOT", true, "9, 12"},
        {"return wsModeBase.WS_WM_RUN", false, "indexDispatcher: error - unknown index (WS_WM_RUN)."},
    };
    ExpectScriptCases(script, cases);
}

// The links must be installed before the seam is fetched. Without a weapon, both questions return
// false.
TEST(WeaponLinks, ActorsLearnTheRateOfFireAndShotNoiseOfTheirActiveWeapon)
{
    InstallActorLinks();
    ActorSeam* seam = ActorSeam::Installed();
    ASSERT_NE(seam, nullptr);
    Actor actor;
    float rate = -1.0f, duration = -1.0f;
    EXPECT_FALSE(seam->GetActiveWeaponRateOfFire(&actor, rate)) << "no weapon";
    EXPECT_FALSE(seam->GetActiveWeaponShotNoiseDuration(&actor, duration));
    {
        // Declared before the hand, so the hand is destroyed first and does not outlive the rifle
        // it was given.
        wsWeapon rifle;
        rifle.SetRateOfFire(0.8f);
        WeaponInHand hand(&rifle);
        EXPECT_TRUE(seam->GetActiveWeaponRateOfFire(&actor, rate));
        EXPECT_FLOAT_EQ(rate, 0.8f);
        EXPECT_TRUE(seam->GetActiveWeaponShotNoiseDuration(&actor, duration));
        EXPECT_FLOAT_EQ(duration, rifle.GetNoiseShoot().duration);
    }
    RemoveActorLinks();
}

}  // namespace
}  // namespace tvk::test
