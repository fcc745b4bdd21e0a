// An actor's voice sounds through a running sound system: the hit sound at most every 0.2 s, the
// death sound, other actor sounds in 3D unless the player looks through its own camera, and the
// heart beat that every hit below 21 % of the base health starts again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/ActorTestWorld.h"
#include "objects/DamageInfo.h"
#include "scene/Camera.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "support/SoundFixtures.h"

namespace tvk::test {
namespace {

// An actor whose owned sound fields the test fills.
class VoiceActor : public Actor {
public:
    void SetTimeSinceHitSound(float seconds) { m_time_since_hit_sound = seconds; }
    void SetHeartBeat(Sound* sound) { m_heart_beat_sound = sound; }
};

class ActorVoiceSoundTest : public ::testing::Test {
protected:
    ActorVoiceSoundTest()
    {
        rig.Write("sounds/actors/voice.xbw", ToneWaveFile(0.5f, 1, 22050));
        actor = new VoiceActor();
        actor->SetID(1);
        actor->setInputType(INPUT_AI);
        actors.world.AddObjectToWorld(actor, true);
        actor->SetHidden(false);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(VECTOR3(3.0f, 0.0f, 4.0f));
        actor->SetCurrentMatrix(place);
    }
    ~ActorVoiceSoundTest() override
    {
        // The actor deletes its own handles; the test's heart beat is the test's.
        actor->SetHeartBeat(nullptr);
    }

    Sound* Voice()
    {
        if (!voice) voice = rig.Load("sounds\\actors\\voice.xbw", 8);
        return voice;
    }
    // The 3D sound object of the id; null when the id is no 3D sound.
    SoundObject3d* Placed(uint32_t id)
    {
        SoundObject* object = rig.controller().GetSoundObject(id);
        return object && object->Is3D() ? static_cast<SoundObject3d*>(object) : nullptr;
    }

    SoundRig rig;
    ActorTestWorld actors;
    VoiceActor* actor = nullptr;
    Sound* voice = nullptr;
};

TEST_F(ActorVoiceSoundTest, TheHitSoundPlaysAtTheActorAtMostEveryFifthOfASecond)
{
    actor->LoadSoundHit("sounds\\actors\\voice.xbw");
    ASSERT_TRUE(rig.harness().settle());
    ASSERT_EQ(actor->GetHitSounds().GetCount(), 1);
    EXPECT_EQ(actor->PlaySoundHit(), Actor::kNoSoundId) << "no time has passed since the last";
    actor->SetTimeSinceHitSound(0.2f);
    EXPECT_EQ(actor->PlaySoundHit(), Actor::kNoSoundId) << "0.2 s is not more than 0.2 s";
    actor->SetTimeSinceHitSound(0.21f);
    const uint32_t id = actor->PlaySoundHit();
    SoundObject3d* placed = Placed(id);
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(placed->GetPosition().z, 4.0f);
    EXPECT_FLOAT_EQ(placed->GetDistanceMin(), 10.0f);
    EXPECT_FLOAT_EQ(placed->GetDistanceMax(), 50.0f);
    EXPECT_FLOAT_EQ(actor->GetTimeSinceHitSound(), 0.0f);
    EXPECT_EQ(actor->PlaySoundHit(), Actor::kNoSoundId) << "at once again";
}

TEST_F(ActorVoiceSoundTest, TheDeathSoundPlaysAtTheActor)
{
    EXPECT_EQ(actor->PlaySoundDead(), Actor::kNoSoundId) << "no death sound";
    actor->LoadSoundDead("sounds\\actors\\voice.xbw");
    ASSERT_TRUE(rig.harness().settle());
    SoundObject3d* placed = Placed(actor->PlaySoundDead());
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->GetDistanceMin(), 10.0f);
    EXPECT_FLOAT_EQ(placed->GetDistanceMax(), 50.0f);
}

// Without its own camera in view (a camera comes with the player's initialisation) a local player
// is placed like anyone else.
TEST_F(ActorVoiceSoundTest, ActorSoundsArePlacedAtTheActorUnlessAPlayerLooksThroughItsOwnCamera)
{
    ASSERT_NE(Voice(), nullptr);
    Camera other;
    struct Case {
        const char* what;
        int32_t kind;
        Camera* current;
    };
    const Case cases[] = {
        {"a soldier", INPUT_AI, &other},
        {"a remote player", INPUT_REMOTE_PLAYER, &other},
        {"a local player through another camera", ControllableObject::kFirstLocalPlayer, &other},
        {"a local player without a current camera", ControllableObject::kFirstLocalPlayer, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        actor->setInputType(c.kind);
        actors.world.SetCurrentCamera(c.current);
        const uint32_t id = actor->PlayActorSound(Voice());
        SoundObject3d* placed = Placed(id);
        ASSERT_NE(placed, nullptr);
        EXPECT_FLOAT_EQ(placed->GetPosition().x, 3.0f);
        EXPECT_FLOAT_EQ(placed->GetDistanceMin(), 1.0f);
        EXPECT_FLOAT_EQ(placed->GetDistanceMax(), 60.0f);
        rig.controller().StopSound(id);
        rig.Frame();
    }
    actors.world.SetCurrentCamera(nullptr);
    EXPECT_EQ(actor->PlayActorSound(nullptr), Actor::kNoSoundId);
}

TEST_F(ActorVoiceSoundTest, EveryHitBelowTwentyOnePercentOfTheBaseHealthStartsTheHeartBeatAgain)
{
    ASSERT_NE(Voice(), nullptr);
    actor->setInputType(ControllableObject::kFirstLocalPlayer);
    auto* properties = new ActorProperties(actor);
    properties->SetBaseHealth(200.0f);
    properties->SetHealth(50.0f);
    actor->SetActorProperties(properties);
    actor->SetHeartBeat(Voice());

    DamageInfo first;
    first.SetDamage(5.0f);  // 45 left: above 21 % of 200
    actor->DoDamage(first);
    EXPECT_EQ(actor->GetHeartBeatSoundId(), Actor::kNoSoundId);

    DamageInfo second;
    second.SetDamage(5.0f);  // 40: below 42
    actor->DoDamage(second);
    const uint32_t beating = actor->GetHeartBeatSoundId();
    ASSERT_NE(beating, Actor::kNoSoundId);
    SoundObject* object = rig.controller().GetSoundObject(beating);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->Is3D());

    DamageInfo third;
    third.SetDamage(5.0f);
    actor->DoDamage(third);
    EXPECT_NE(actor->GetHeartBeatSoundId(), beating) << "started again";
    EXPECT_NE(actor->GetHeartBeatSoundId(), Actor::kNoSoundId);

    actor->setInputType(INPUT_AI);
    const uint32_t last = actor->GetHeartBeatSoundId();
    DamageInfo fourth;
    fourth.SetDamage(5.0f);
    actor->DoDamage(fourth);
    EXPECT_EQ(actor->GetHeartBeatSoundId(), last) << "only a local player's heart beats";
}

}  // namespace
}  // namespace tvk::test
