// Talks loaded on their loading task: readiness, the trash, and a new load while one runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "files/FileObject.h"
#include "dialogue/TalkSystem.h"
#include "support/SoundFixtures.h"
#include "support/TalkFixtures.h"

namespace {

constexpr const char* kFirst = "sounds\\voices\\level1\\first.qts";
constexpr const char* kSecond = "sounds\\voices\\level1\\second.qts";

class TalkLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.WriteText("sounds/voices/level1/first.qts", "#TalkSystem\n{\nengAudioLength = 1.0\n}\n");
        rig.WriteText("sounds/voices/level1/second.qts", "#TalkSystem\n{\nengAudioLength = 2.0\nExpression = Joy, 1\n}\n");
    }
    void TearDown() override { TalkSystem::ResetStatics(); }

    // Advances the talk until it is ready and its loading thread is out of it (at most a few
    // seconds): the task makes the talk ready, then logs, and only then lets go of it.
    static bool UntilReady(TalkSystem& talk)
    {
        for (int i = 0; i < 5000 && (!talk.IsReady() || talk.IsThreadActive()); ++i) {
            talk.AdvanceTime(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        talk.AdvanceTime(0.0f);
        return talk.IsReady();
    }
    // Lets go of the file system's loading lock from another thread after a while.
    static std::thread UnlockLater()
    {
        return std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            FileObject::Lock(false);
        });
    }

    tvk::test::SoundRig rig;
};

TEST_F(TalkLoadingTest, AnAsyncLoadEndsReadyWithTheFile)
{
    TalkSystem* talk = TalkSystem::Create(kFirst, true, true);
    EXPECT_EQ(TalkSystem::Get(kFirst), talk);  // found while it loads
    ASSERT_TRUE(UntilReady(*talk));
    EXPECT_FALSE(talk->IsThreadActive());
    EXPECT_TRUE(talk->FileExists());
    EXPECT_NEAR(talk->GetLength(), 1.1f, 1e-5f);

    TalkSystem* missing = TalkSystem::Create("sounds\\voices\\level1\\none.qts", true, false);
    ASSERT_TRUE(UntilReady(*missing));
    EXPECT_FALSE(missing->FileExists());

    // No name, or one too long for the task's path buffer: ready at once, with no file (a
    // dialogue waiting for the talk would wait for ever otherwise).
    for (const std::string& name : {std::string(), std::string(300, 'a')}) {
        TalkSystem talk;
        talk.AsyncLoad(name.c_str());
        ASSERT_TRUE(UntilReady(talk));
        EXPECT_FALSE(talk.FileExists());
    }
}

TEST_F(TalkLoadingTest, TheTrashKeepsATalkWhoseThreadRunsUntilItIsForced)
{
    auto* talk = new TalkSystem;
    FileObject::Lock(true);  // the task waits for the lock, inside its load
    talk->AsyncLoad(kFirst);
    EXPECT_TRUE(talk->IsThreadActive());
    EXPECT_FALSE(talk->IsReady());
    TalkSystem::AddToTrash(talk);
    TalkSystem::ProcessTrash(false);
    ASSERT_EQ(TalkSystem::GetTrash().GetCount(), 1);

    // Forced: the talk goes only once its thread is out of the load (a deletion under the
    // running thread shows under AddressSanitizer and ThreadSanitizer).
    std::thread unlock = UnlockLater();
    TalkSystem::ProcessTrash(true);
    unlock.join();
    EXPECT_EQ(TalkSystem::GetTrash().GetCount(), 0);

    auto* done = new TalkSystem;
    done->AsyncLoad(kFirst);
    ASSERT_TRUE(UntilReady(*done));
    TalkSystem::AddToTrash(done);
    TalkSystem::ProcessTrash(false);  // a finished thread does not hold it back
    EXPECT_EQ(TalkSystem::GetTrash().GetCount(), 0);
}

TEST_F(TalkLoadingTest, ANewLoadWaitsForTheOneStillRunning)
{
    TalkSystem talk;
    FileObject::Lock(true);
    talk.AsyncLoad(kFirst);
    std::thread unlock = UnlockLater();
    talk.AsyncLoad(kSecond);
    unlock.join();
    ASSERT_TRUE(UntilReady(talk));
    EXPECT_STREQ(talk.GetTalkSystemFile(), kSecond);
    EXPECT_NEAR(talk.GetLength(), 2.1f, 1e-5f);
    EXPECT_EQ(talk.GetExpressionIndex(), 0);
}

TEST_F(TalkLoadingTest, DestroyingALoadingTalkWaitsForItsThread)
{
    FileObject::Lock(true);
    TalkSystem* talk = TalkSystem::Create(kSecond, true, true);
    std::thread unlock = UnlockLater();
    TalkSystem::Destroy(talk);
    unlock.join();
    EXPECT_EQ(TalkSystem::GetRegistry().GetCount(), 0);
    EXPECT_EQ(TalkSystem::GetDestroyedKeys().GetCount(), 1);
}

}  // namespace
