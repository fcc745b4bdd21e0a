// A dropped weapon that lands is heard where it lands: the local player's weapon-drop sound, as a
// 3-D sound heard to 8 m; a weapon an item spawner made lands silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "actors/ActorProperties.h"
#include "actors/ActorTestWorld.h"
#include "support/SoundFixtures.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

class WeaponGroundSoundTest : public ::testing::Test {
protected:
    // A sound file of the test's data root; its engine path.
    std::string WriteSound(const std::string& name)
    {
        rig.Write("sounds/actors/" + name + ".xbw", ToneWaveFile(0.5f, 1, 22050));
        return "sounds\\actors\\" + name + ".xbw";
    }
    // The mix of the frames after the weapon landed at the position.
    double LandingLevel(wsWeapon& weapon, const VECTOR3& at)
    {
        rig.Frames(30);  // whatever played before has ended
        weapon.PlayGroundCollideSound(at);
        rig.Frames(2);
        const std::vector<int16_t> mix = rig.Frames(3);
        return std::max(ChannelRms(mix, 0), ChannelRms(mix, 1));
    }

    SoundRig rig;
    ActorTestWorld actors;
};

TEST_F(WeaponGroundSoundTest, ADroppedWeaponIsHeardWhereItLandsUnlessASpawnerMadeIt)
{
    TestActor* player = actors.AddPlayer(1);
    auto properties = std::make_unique<ActorProperties>(player);
    ASSERT_EQ(ActorProperties::getPlayerAP(), properties.get());
    wsWeapon weapon;
    EXPECT_LT(LandingLevel(weapon, VECTOR3(1.0f, 0.0f, 0.0f)), kSilenceRms) << "no drop sound yet";

    properties->LoadDropItemSound(WriteSound("drop").c_str());
    ASSERT_TRUE(rig.harness().settle());
    ASSERT_NE(properties->GetDropItemSound(), nullptr);
    EXPECT_GT(LandingLevel(weapon, VECTOR3(1.0f, 0.0f, 0.0f)), 10.0 * kSilenceRms) << "at the listener's feet";
    EXPECT_LT(LandingLevel(weapon, VECTOR3(9.0f, 0.0f, 0.0f)), kSilenceRms) << "heard to 8 m";

    TestObject spawner;
    weapon.SetPickUpItemCb(&spawner);
    ASSERT_EQ(weapon.GetItemSpawner(), &spawner);
    EXPECT_LT(LandingLevel(weapon, VECTOR3(1.0f, 0.0f, 0.0f)), kSilenceRms) << "a spawner's weapon";
    weapon.SetPickUpItemCb(nullptr);
}

}  // namespace
}  // namespace tvk::test
