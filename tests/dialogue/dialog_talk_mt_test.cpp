// The dialogue with talk files loaded on their loading task: a talk longer than its text holds
// the line, a missing talk leaves the text's timing, a paused world holds a loaded talk and the
// line's time, and a checkpoint through the world carries the dialogue and the destroyed talks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/DialogueLinks.h"
#include "dialogue/DialogFixtures.h"
#include "dialogue/DialogSystem.h"
#include "dialogue/TalkSystem.h"
#include "foundation/CRC32.h"
#include "support/CheckpointFixture.h"
#include "support/SoundFixtures.h"
#include "world/World.h"

using namespace tvk::test;

namespace {

constexpr uint32_t kNone = DialogReplic::NO_ID;

// The rig is the first member and so the last one destroyed: the talk files and the sound side
// stay until the dialogue is gone. The destructor's body runs before that, while the dialogue
// still exists.
class DialogTalkTest : public ::testing::Test {
protected:
    // Gives the talk a voice length of 5 s, longer than the 3 s its 20-character text gets. With
    // the talk's margin of a tenth the line then lasts 5.1 s.
    DialogTalkTest() { rig.WriteText("sounds/voices/demo/line.qts", "#TalkSystem\n{\nengAudioLength = 5.0\n}\n"); }
    ~DialogTalkTest() override { TalkSystem::ResetStatics(); }

    // Frames of no time until the talk has loaded and the dialogue started it (a few seconds at
    // most).
    bool UntilPlaying()
    {
        // A step of zero leaves the line's time as it is but still lets the dialogue notice the
        // loaded talk and start it, which happens inside AdvanceTime. The bound of 5000 waits
        // keeps a failed load from hanging the test; the result is then false.
        for (int i = 0; i < 5000 && !dialog.GetTalkSystem()->IsPlaying(); ++i) {
            dialog.AdvanceTime(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return dialog.GetTalkSystem()->IsPlaying();
    }
    void Advance(float seconds)
    {
        for (int i = 0; i < int(seconds * 10.0f + 0.5f); ++i) dialog.AdvanceTime(0.1f);
    }

    SoundRig rig;
    DialogLibrary library;
    DialogListener listener;
    DialogSystem dialog;
};

}  // namespace

TEST_F(DialogTalkTest, ATalkLongerThanItsTextHoldsTheLine)
{
    dialog.AddReplic(4, &listener, kText20, "demo\\line", kNone, true);
    dialog.Start(4, &listener);
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 3.0f);
    ASSERT_TRUE(UntilPlaying());
    EXPECT_STREQ(dialog.GetTalkSystem()->GetTalkSystemFile(), "sounds\\voices\\demo\\line.qts");
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 5.1f) << "the talk's length and its margin";
    Advance(5.0f);
    EXPECT_TRUE(dialog.IsActive());
    Advance(0.2f);
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_EQ(listener.events, (std::vector<std::string>{"On_demo_line", "OnEndDialog"}));
    EXPECT_FALSE(dialog.GetTalkSystem()->IsPlaying());
}

TEST_F(DialogTalkTest, AMissingTalkLeavesTheTextTiming)
{
    // The leading backslash makes no difference to the path: the check below finds a single
    // separator after voices.
    dialog.AddNonInteractiveReplic(nullptr, kText20, "\\demo\\missing", false, false);
    dialog.Start(0, &listener);
    // A load that found no file also ends as ready, so the wait finishes. No time is advanced in
    // the loop, which leaves the line its full 3 s.
    for (int i = 0; i < 5000 && !dialog.GetTalkSystem()->IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_STREQ(dialog.GetTalkSystem()->GetTalkSystemFile(), "sounds\\voices\\demo\\missing.qts");
    Advance(2.9f);
    EXPECT_TRUE(dialog.IsActive());
    Advance(0.2f);
    EXPECT_FALSE(dialog.IsActive());
}

TEST_F(DialogTalkTest, APausedWorldHoldsTheLoadedTalkAndTheLineTime)
{
    ObjectStatics statics;
    World world(true);
    world.Pause(true);
    dialog.AddNonInteractiveReplic(nullptr, kText20, "demo\\line", false, false);
    dialog.Start(0, &listener);
    // Waits for ready and not for playing, because a paused world keeps the talk from starting.
    for (int i = 0; i < 5000 && !dialog.GetTalkSystem()->IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Advance(10.0f);
    EXPECT_TRUE(dialog.IsActive());
    EXPECT_FALSE(dialog.GetTalkSystem()->IsPlaying());
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 3.0f);
    world.Pause(false);
    // A frame of no time is enough to start the held talk, and the line's time rises from 3 s to
    // 5.1 s.
    dialog.AdvanceTime(0.0f);
    EXPECT_TRUE(dialog.GetTalkSystem()->IsPlaying());
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 5.1f);
}

TEST_F(DialogTalkTest, ACheckpointThroughTheWorldResumesTheLineAndKeepsDestroyedTalks)
{
    ObjectStatics statics;
    RegisterPaddedObjectClass();
    World world(true);
    BuildCheckpointLevel(world, 3);
    // Has to come before the save, or the checkpoint would not carry this dialogue. The links are
    // given a member of the fixture, so the test removes them at its end.
    tvk::InstallDialogueLinks(&dialog);
    rig.WriteText("sounds/voices/demo/gone.qts", "#TalkSystem\n{\n}\n");
    TalkSystem::Destroy(TalkSystem::Create("sounds\\voices\\demo\\gone.qts", false, true));

    dialog.AddNonInteractiveReplic(nullptr, kTextTwoParts, "", false, false);
    dialog.AddNonInteractiveReplic(nullptr, kText20, "", true, false);
    dialog.Start(0, nullptr);
    Advance(2.5f);
    ASSERT_EQ(dialog.GetShownPart(), u"Quickly now.");
    const std::vector<uint8_t> image = SaveCheckpoint(world);
    ASSERT_FALSE(image.empty());

    // Play on, past the checkpoint's line; the level's script loads the destroyed talk again.
    Advance(3.0f);
    EXPECT_EQ(dialog.GetCurrentReplic(), 1);
    TalkSystem::DestroyAll();
    // Registered again before the load, so that the null found below is the checkpoint's doing.
    TalkSystem::Create("sounds\\voices\\demo\\gone.qts", false, true);

    ASSERT_TRUE(LoadCheckpoint(world, image));
    EXPECT_EQ(TalkSystem::Get("sounds\\voices\\demo\\gone.qts"), nullptr) << "destroyed again by the checkpoint";
    EXPECT_EQ(dialog.GetCurrentReplic(), 0);
    dialog.AdvanceTime(0.0f);
    EXPECT_EQ(dialog.GetShownPart(), u"Over here.") << "the line is shown again from its start";
    // The full 4.5 s, not the 2 s that were left when the checkpoint was made.
    EXPECT_FLOAT_EQ(dialog.GetReplicTimeLeft(), 4.5f);

    // A cut "DialogSystem" chunk fails the checkpoint.
    CheckpointChunks chunks = SplitCheckpoint(image);
    std::vector<uint8_t>& chunk = ChunkData(chunks, "DialogSystem");
    ASSERT_GT(chunk.size(), 4u);
    // The size check above keeps this subtraction from wrapping around.
    chunk.resize(chunk.size() - 4);
    EXPECT_FALSE(LoadCheckpoint(world, JoinCheckpoint(chunks)));
    tvk::RemoveDialogueLinks();
}
