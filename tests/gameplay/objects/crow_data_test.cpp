// The demo crow as the build makes it ("birds\crow.xml", "Models\birds\crow.msh", the clips of
// "anim\birds\crow.def"): a spawned crow perches, takes off, flies, pecks a player it dives at (its
// clip's sphere about the head bone, which the mesh stores after its drawn objects) and falls as a
// ragdoll when shot.
#include <gtest/gtest.h>

#include "anim/asAnimationMixer.h"
#include "gameplay/objects/BirdFixture.h"

namespace tvk::test {
namespace {

std::string DemoText(const std::string& relative)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(BinaryDir() / "demo_data" / relative);
    return std::string(bytes.begin(), bytes.end());
}

TEST(CrowData, TheDemoCrowPerchesTakesOffFliesPecksAndFalls)
{
    BirdFixture fixture;
    fixture.anim.DemoMesh("anim/birds/crow", "Models/birds/crow.msh");
    fixture.anim.WriteText("anim/birds/crow.def", DemoText("anim/birds/crow.def"));
    fixture.anim.WriteText("birds/crow.xml", DemoText("birds/crow.xml"));
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f), "birds\\crow.xml", true);
    EXPECT_EQ(spawner->GetBirdSpawnData().mesh, "Models\\birds\\crow.msh");
    EXPECT_EQ(spawner->GetDamageSphereTypes().GetCount(), 1);
    BirdPoint* point = fixture.AddPoint(VECTOR3(0.0f, 3.0f, 20.0f), 0.5f, 3.0f);
    BirdFixture::Link(*spawner, *point);

    spawner->Spawn(1);
    fixture.Step(1);
    ASSERT_EQ(spawner->GetBirdsCount(), 1);
    Bird* crow = spawner->GetLiveBirds()[0];
    ASSERT_NE(crow->GetAnimableObject(), nullptr) << "the crow's mesh";
    EXPECT_EQ(crow->GetState(), Bird::STATE_IDLE);
    EXPECT_GE(crow->GetAnimationMixer()->GetPlayingAnimationIndex(), 0) << "the idle clip";

    spawner->ScareAllBirds();
    EXPECT_EQ(crow->GetState(), Bird::STATE_TAKE_OFF);
    fixture.Step(11);
    EXPECT_EQ(crow->GetState(), Bird::STATE_FLIGHT);

    StruckPlayer* player = fixture.AddPlayer(crow->GetPosition() - VECTOR3(0.0f, 0.5f, 0.0f));
    for (int frame = 0; frame < 10 && player->damages.empty(); ++frame) {
        player->SetPosition(crow->GetPosition() + VECTOR3(0.0f, -0.5f, 0.1f));
        fixture.Step(1);
    }
    ASSERT_EQ(player->damages.size(), 1u) << "the peck";
    EXPECT_EQ(player->damages[0], 4.0f);

    DamageInfo shot;
    shot.SetDamage(1.0f);
    crow->DoDamage(shot);
    EXPECT_TRUE(crow->GetDestroyed());
    EXPECT_GT(crow->GetFallDelay(), 0.0f) << "the death clip first";
    fixture.Step(5);
    EXPECT_TRUE(crow->GetAnimationMixer()->IsDynamic()) << "then the ragdoll";
}

}  // namespace
}  // namespace tvk::test
