// The game core's links of the talk system: script loads in advance and the talk host.
#include <gtest/gtest.h>

#include "core/ResourceLoaderLinks.h"
#include "core/SoundLinks.h"
#include "objects/TransformObject.h"
#include "dialogue/TalkSystem.h"
#include "support/SoundFixtures.h"

namespace {

// Both scripts name the same track and differ only in the second argument of LoadTalkSystem, so a
// voice on a2 and none on a1 can come only from that switch.
TEST(TalkLinks, ScriptLoadsRegisterScriptTalksWithTheVoiceSwitchTheyAskFor)
{
    tvk::test::SoundRig rig;
    // The scripts ask for a1.wav while the only sound written is a1.xbw; the voiced talk is still
    // expected to find it.
    rig.Write("sounds/voices/eng/a1.xbw", tvk::test::ToneWaveFile(0.2f, 1, 22050));
    rig.WriteText("sounds/voices/a1.qts", "#TalkSystem\n{\nAudioTrack = sounds\\voices\\eng\\a1.wav\n}\n");
    rig.WriteText("sounds/voices/a2.qts", "#TalkSystem\n{\nAudioTrack = sounds\\voices\\eng\\a1.wav\n}\n");
    tvk::CoreResourceLoads loads;
    loads.LoadTalkSystem("sounds\\voices\\a1.qts", false, false);
    loads.LoadTalkSystem("sounds\\voices\\a2.qts", true, false);
    EXPECT_TRUE(TalkSystem::GetLoadAudio());  // given back after each load
    // Forward slashes and other letter case must reach the entry loaded under the backslash name.
    ASSERT_TRUE(loads.IsTalkSystemLoaded("Sounds/Voices/A1.qts"));
    TalkSystem* silent = TalkSystem::Get("sounds\\voices\\a1.qts");
    TalkSystem* voiced = TalkSystem::Get("sounds\\voices\\a2.qts");
    EXPECT_TRUE(silent->IsLoadedFromScript());
    EXPECT_EQ(silent->GetVoice(), nullptr);
    EXPECT_NE(voiced->GetVoice(), nullptr);
    EXPECT_FALSE(loads.IsTalkSystemLoaded("sounds\\voices\\a3.qts"));
    TalkSystem::ResetStatics();
}

TEST(TalkLinks, TheTalkHostGivesNoLanguageWithoutAGameCoreAndNoFaceForOtherObjects)
{
    tvk::TalkHost host;
    EXPECT_EQ(host.GetCurrentLanguageDir(), nullptr);
    TransformObject object;
    EXPECT_EQ(host.GetActorAnimableObject(object), nullptr);
    tvk::TalkSeam::Install(&host);
    // The host answers null without a game core, and the seam then falls back to the English
    // folder.
    EXPECT_STREQ(tvk::TalkSeam::LanguageDir(), "\\eng\\");
    // The host is a local object, so the seam has to let go of it before the test returns.
    tvk::TalkSeam::Install(nullptr);
}

}  // namespace
