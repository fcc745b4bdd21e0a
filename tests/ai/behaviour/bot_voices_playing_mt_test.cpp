// The bots' voices with the sound system: voices really play (their waves load on the loading
// thread), last as long as their waves and are tracked; chains, death cries and yells.
#include <gtest/gtest.h>

#include <string>

#include "ai/behaviour/AIActorHost.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/behaviour/VoicesFixture.h"
#include "files/ResourceOwner.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/SoundSource.h"
#include "support/SoundFixtures.h"

namespace tvk::test {
namespace {

// The same with the sound system: voices really play, last as long as their waves and are tracked.
class PlayingVoicesTest : public VoicesTest {
protected:
    // The wave files have to exist before a test loads voices from them. The plain ones last 1 s
    // and the short one 0.3 s, and the tests below count on these lengths.
    PlayingVoicesTest()
    {
        ActorAiHost::Install(&host);
        NoiseSystem::Create();
        for (const char* name : {"cover", "covering", "hit", "dead", "dead_b", "random"})
            rig.Write(std::string("sounds/voices/") + name + ".xbw", ToneWaveFile(1.0f, 1, 22050));
        rig.Write("sounds/voices/short.xbw", ToneWaveFile(0.3f, 1, 22050));
    }
    // Both the noise system and the installed host outlive a test unless they are taken down. This
    // body runs before the members are destroyed, so the host is still alive while it is being
    // removed.
    ~PlayingVoicesTest() override
    {
        NoiseSystem::Destroy();
        ActorAiHost::Install(nullptr);
    }
    // The voice table is given paths with backslashes, while the files were written with forward
    // slashes. Both name the same file.
    static std::string Path(const char* name) { return std::string("sounds\\voices\\") + name + ".xbw"; }
    // Waits until every loaded voice's wave is in.
    bool Loaded()
    {
        // The waves arrive from the loading thread, so the condition is polled until it holds. A
        // record without a sound or a wave counts as not ready, so this can't succeed in a table
        // that has one.
        return rig.WaitUntil([&] {
            for (int32_t i = 0; i < voices().GetSoundCount(); ++i) {
                const Sound* sound = voices().GetSound(i)->sound;
                const SoundSource* wave = sound ? sound->GetWave() : nullptr;
                if (!wave || wave->state() != ResourceOwner::State::Loaded) return false;
            }
            return true;
        });
    }
    // The list is the controller's own and not a copy, so each call sees the voices that are
    // playing at that moment.
    const SimpleListDynamic<SoundObject*, 4, 0>& Playing() { return rig.controller().GetCategory(kVoicesCategory)->playing; }
    // The cast is unchecked: the voices are played as 3D sounds. The index must be below the
    // count, so the tests check the count first.
    VECTOR3 PlayingAt(int i) { return static_cast<const SoundObject3d*>(Playing()[i])->GetPosition(); }

    SoundRig rig;
    AIActorHost host;
};

TEST_F(PlayingVoicesTest, AChainsAnswerFollowsAtThePartnerWhenTheFirstVoiceHasBeenSaid)
{
    voices().Load3DSoundChain(AIST_CHAIN_COVER_ME, nullptr, nullptr, Path("cover").c_str(), Path("covering").c_str());
    ASSERT_TRUE(Loaded());
    AIBot& speaker = Soldier(2, VECTOR3(0.0f, 0.0f, 0.0f));
    AIBot& partner = Soldier(3, VECTOR3(6.0f, 0.0f, 0.0f));
    // Event 27 translates to the cover-me chain. The request names the speaker, and the partner is
    // looked for when the chain is played.
    voices().SetSoundChainEvent(speaker.GetIndex(), 27);
    ASSERT_TRUE(voices().PlayVoiceChain());
    ASSERT_EQ(Playing().GetCount(), 1);
    EXPECT_FLOAT_EQ(PlayingAt(0).y, AIBotVoices::kMouthHeight);
    ASSERT_EQ(voices().GetPlayingCount(), 1);
    EXPECT_EQ(voices().GetPlaying(0).actor, speaker.GetActor());
    EXPECT_EQ(voices().GetPlaying(0).partner, &partner);
    // The time left comes from the length of the wave, 1 s here. It decides when the answer
    // follows.
    EXPECT_NEAR(voices().GetPlaying(0).remaining, 1.0f, 0.01f);

    // These calls move only the voices' own countdown, not the sound itself: 1.0 - 0.9 leaves 0.1,
    // and the next 0.2 passes the end. The first sound may still be in the controller's list then,
    // which makes two with the answer.
    voices().UpdatePlayingSounds(0.9f);
    EXPECT_EQ(Playing().GetCount(), 1) << "still speaking";
    voices().UpdatePlayingSounds(0.2f);
    ASSERT_EQ(Playing().GetCount(), 2);
    EXPECT_FLOAT_EQ(PlayingAt(1).x, 6.0f) << "the answer comes from the partner";
    ASSERT_EQ(voices().GetPlayingCount(), 1);
    EXPECT_EQ(voices().GetPlaying(0).actor, partner.GetActor());
    // The answer has no answer of its own, so the chain ends here.
    EXPECT_EQ(voices().GetPlaying(0).chain_answer, -1);
}

// The answer is started from the record of a tracked voice. The 0.3 s voice gets no record, so
// nothing can follow it, and a voice whose bots are forgotten loses its record before the answer
// is due.
TEST_F(PlayingVoicesTest, AShortFirstVoiceOrAGonePartnerGetsNoAnswer)
{
    voices().Load3DSoundChain(AIST_CHAIN_COVER_ME, nullptr, nullptr, Path("short").c_str(), Path("covering").c_str());
    ASSERT_TRUE(Loaded());
    AIBot& speaker = Soldier(2, VECTOR3(0.0f, 0.0f, 0.0f));
    Soldier(3, VECTOR3(6.0f, 0.0f, 0.0f));
    voices().SetSoundChainEvent(speaker.GetIndex(), 27);
    ASSERT_TRUE(voices().PlayVoiceChain());
    EXPECT_EQ(Playing().GetCount(), 1) << "played";
    EXPECT_EQ(voices().GetPlayingCount(), 0) << "but too short to be tracked";

    voices().Load3DSoundChain(AIST_CHAIN_COVER_ME, nullptr, nullptr, Path("cover").c_str(), Path("covering").c_str());
    ASSERT_TRUE(Loaded());
    rig.Frame();
    // The short chain was picked last, so the long one comes now.
    ASSERT_TRUE(voices().PlayVoiceChain());
    ASSERT_EQ(voices().GetPlayingCount(), 1);
    // The short voice plays out in real time, so it may end meanwhile on a slow machine: what
    // counts is that nothing is added.
    const int32_t before = Playing().GetCount();
    // The handle is kept because ForgetBots removes the record it is read from.
    const uint32_t handle = voices().GetPlaying(0).handle;
    voices().ForgetBots();
    EXPECT_EQ(voices().GetPlayingCount(), 0) << "the reset's bots are gone: so are the records naming them";
    EXPECT_FALSE(rig.controller().IsSoundPlaying(handle)) << "and their voices stop";
    // Two seconds are more than the whole first voice, so an answer would have come by now if the
    // record had stayed.
    voices().UpdatePlayingSounds(2.0f);
    EXPECT_EQ(voices().GetPlayingCount(), 0) << "no answer from a partner that is gone";
    EXPECT_LE(Playing().GetCount(), before) << "nor any sound of it";
}

TEST_F(PlayingVoicesTest, ADeathStopsTheCharactersVoiceAndItCriesOut)
{
    voices().Load3DSound(AIST_RANDOM, nullptr, nullptr, Path("random").c_str());
    voices().Load3DSound(AIST_DEAD, "Default", nullptr, Path("dead").c_str());
    voices().Load3DSound(AIST_DEAD, "Sniper", nullptr, Path("dead_b").c_str());
    ASSERT_TRUE(Loaded());
    AIBot& bot = Soldier(2, VECTOR3(2.0f, 0.0f, 0.0f));
    // Class 1 is the sniper, so the two soldiers match different death cries: record 1 for the
    // default class and record 2 for this one.
    AIBot& other = Soldier(3, VECTOR3(4.0f, 0.0f, 0.0f), kVoicesEnemy, 1);
    ASSERT_TRUE(voices().PlayVoice(bot.GetIndex()));
    rig.Frame(0.1f);
    // The voice is started by its index, past the picking. There is only one random call, and a
    // lookup would not give it twice in a row.
    voices().Play3DSound(0, other.GetPosition(), &other, nullptr);
    ASSERT_EQ(voices().GetPlayingCount(), 2);
    const uint32_t handle = voices().GetPlaying(0).handle;
    EXPECT_TRUE(rig.controller().IsSoundPlaying(handle));
    // The behaviour is set only so that its absence after the death shows that the bot let go of
    // it.
    w.rig.ai.SetBehaviour(&bot, AIBT_PATH);

    w.rig.ai.KillActor(bot.GetActor());
    EXPECT_FALSE(rig.controller().IsSoundPlaying(handle));
    ASSERT_EQ(voices().GetPlayingCount(), 2) << "the other's voice, and the death cry";
    // The dead bot's record is removed and its cry is added at the end, so the other's voice moves
    // to place 0. The cry must start after the stop, or it would be silenced with the old voice.
    EXPECT_EQ(voices().GetPlaying(0).actor, other.GetActor());
    EXPECT_EQ(voices().GetPlaying(1).actor, bot.GetActor());
    EXPECT_EQ(voices().GetLastPickedSound(), 1) << "the default soldier's cry";
    EXPECT_EQ(bot.GetBehaviour(), nullptr) << "the bot let go";

    // The actors' host carries a death to the manager.
    static_cast<ActorAiHost&>(host).KillActor(other.GetActor());
    ASSERT_EQ(voices().GetPlayingCount(), 2) << "the other's voice stopped, its cry began";
    EXPECT_EQ(voices().GetPlaying(1).actor, other.GetActor());
    EXPECT_EQ(voices().GetLastPickedSound(), 2) << "the sniper's";
}

TEST_F(PlayingVoicesTest, AYellComesAtMostOnceASecondAndIsHeardAsANoise)
{
    voices().Load3DSound(AIST_HIT, nullptr, nullptr, Path("hit").c_str());
    ASSERT_TRUE(Loaded());
    // The player's side is set because the noise below is expected to carry it, although the
    // yelling bot belongs to the enemy.
    player->SetTeamID(kVoicesPlayerSide);
    AIBot& bot = Soldier(2, VECTOR3(2.0f, 0.0f, 0.0f));
    NoiseSystem& noises = *NoiseSystem::GetExisting();
    bot.SendSoundEvent(0, false, false);
    EXPECT_EQ(Playing().GetCount(), 0) << "the yell timer starts at 0";
    // The yell timer counts up from 0, and one full second is enough to allow a yell. The call
    // before this was refused because of the timer alone.
    Advance(1.0f);
    EXPECT_EQ(voices().GetYellTimer(), 1.0f);
    bot.SendSoundEvent(2, false, false);
    EXPECT_EQ(Playing().GetCount(), 0) << "only the two zone sounds yell";
    static_cast<ActorAiHost&>(host).SendSoundEvent(&bot, 1, true, true);
    ASSERT_EQ(Playing().GetCount(), 1) << "a hit zone yell falls back to the hit call";
    EXPECT_EQ(voices().GetPlayingCount(), 0) << "yells are not tracked";
    // Only a yell that really comes sets the timer back to 0. The refused sound 2 before it left
    // the timer at 1.
    EXPECT_EQ(voices().GetYellTimer(), 0.0f);
    ASSERT_EQ(noises.GetNoiseCount(), 1);
    const NoiseInfo& noise = *noises.GetNoise(0);
    EXPECT_NEAR(noise.duration, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(noise.position.y, AIBotVoices::kMouthHeight);
    EXPECT_EQ(noise.volume, 70.0f);
    EXPECT_EQ(noise.min_range, 5.0f);
    EXPECT_EQ(noise.max_range, 15.0f);
    EXPECT_EQ(noise.team, kVoicesPlayerSide);
    // A frame of the sound system does not move the yell timer, so it still stands at 0 and the
    // next yell is refused.
    rig.Frame();
    bot.SendSoundEvent(0, false, false);
    EXPECT_EQ(Playing().GetCount(), 1) << "within the second";
}

// The teardown deletes the sounds of the level while the voice table still lists them. Their
// pointers in the table must become null, or the manager would delete them a second time. The
// record itself stays and can still be picked, but with no sound there is nothing to track.
TEST_F(PlayingVoicesTest, TheLevelsSoundTeardownLeavesTheTableWithoutItsSounds)
{
    voices().Load3DSound(AIST_RANDOM, nullptr, nullptr, Path("random").c_str());
    ASSERT_NE(voices().GetSound(0)->sound, nullptr);
    Sound::DestroyLevel(Sound::LIFETIME_LEVEL);
    EXPECT_EQ(voices().GetSound(0)->sound, nullptr) << "the manager will not delete it again";
    AIBot& bot = Soldier(2, VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(voices().PlayVoice(bot.GetIndex())) << "picked and said, though nothing is heard";
    EXPECT_EQ(voices().GetPlayingCount(), 0);
}

}  // namespace
}  // namespace tvk::test
