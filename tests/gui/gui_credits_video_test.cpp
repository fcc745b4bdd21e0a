// Credits (lines that scroll one after another at a speed above 0, the end event once the last
// has gone) and videos (played by the PC media player from Theora clips written by the test; a
// file that cannot be opened runs the end event once).
#include <gtest/gtest.h>

#include <string>

#include "core/pc/ObjectCreatorPC.h"
#include "foundation/MediaPlayer.h"
#include "gui/GuiCredits.h"
#include "gui/GuiPage.h"
#include "gui/GuiVideo.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"
#include "support/GuiWidgetPage.h"
#include "support/TheoraClip.h"

namespace {

using tvk::test::GuiFixture;

// Steps credits and videos through time and checks when their end events reach the host trace. The
// credits tests mostly call AdvanceTime on the widget directly, so the seconds are exact, and they
// read a line's scroll from its area: highlighted means scrolling, and the highlight time is how
// long the scroll lasts. The video tests run whole GUI frames instead, because a film opens by
// itself during a frame, and follow the media player until it is gone. In both, one "done" or
// "eof" entry in the trace stands for one run of the end event.
class GuiCreditsTest : public ::testing::Test {
protected:
    GuiCreditsTest()
    {
        page = f.AddPage(tvk::test::WidgetTestPage());
        credits = page->GetCredits("credits");
        page->SetVisible(true, false, false);
        f.Frames(1);
        f.host.trace.clear();
    }
    // The small margin keeps rounding in the summed steps from adding an extra one: 1.75 s at 0.25
    // s is seven steps.
    void Advance(float seconds, float step = 0.25f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) credits->AdvanceTime(step);
    }
    GuiFixture f;
    GuiPage* page = nullptr;
    GuiCredits* credits = nullptr;
};

TEST_F(GuiCreditsTest, AtSpeed48LinesScrollFor45SecondsOneAfterAnother)
{
    ASSERT_NE(credits, nullptr);
    ASSERT_EQ(credits->GetAreaArray().size(), 2u);
    GuiArea* first = credits->GetAreaArray()[0].get();
    GuiArea* second = credits->GetAreaArray()[1].get();
    ASSERT_TRUE(credits->SetAttribute("play", ""));
    EXPECT_FLOAT_EQ(first->GetHighlitedTime(), 45.0f) << "three screen heights at 48 a second";
    credits->AdvanceTime(0.01f);
    EXPECT_TRUE(first->IsHighlited()) << "the first line starts after the start delay of 0";
    EXPECT_FALSE(second->IsHighlited());
    // The next line follows after (40 high + 48 gap) / 48 = 1.83 s.
    EXPECT_NEAR(credits->GetTimeToNextLine(), 88.0f / 48.0f - 0.01f, 1e-4f);
    // 1.76 s have passed now, just short of the 1.83 s at which the second line starts; the next
    // quarter second brings it to 2.01 s.
    Advance(1.75f);
    EXPECT_FALSE(second->IsHighlited());
    Advance(0.25f);
    EXPECT_TRUE(second->IsHighlited());

    // Stopping puts every line back at once.
    credits->SetAttribute("stop", "");
    EXPECT_FALSE(first->IsHighlited());
    EXPECT_EQ(first->GetCurrentHighlitedTime(), 0.0f);
    EXPECT_FALSE(credits->IsRunning());
}

TEST_F(GuiCreditsTest, WithoutLinesTheEndEventRunsOnceAfterAScreenHeightAndTheEndDelay)
{
    GuiPage* empty = f.AddPage(R"(<page name="e" visible="1">
        <event name="done">$GAME.done = "1";</event>
        <credits name="c" speed="72" delay_begin="1" delay_end="2" on_eof="done"/>
    </page>)");
    GuiCredits* c = empty->GetCredits("c");
    c->SetAttribute("play", "");
    // 1 s of start delay, then 720 / 72 + 2 = 12 s.
    for (float t = 0.0f; t < 12.9f; t += 0.1f) c->AdvanceTime(0.1f);
    // About 12.9 s have been advanced, still under the 1 + 12 = 13 s, and the 0.2 s that follow
    // cross that point.
    EXPECT_TRUE(f.host.trace.empty());
    for (float t = 0.0f; t < 0.2f; t += 0.1f) c->AdvanceTime(0.1f);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game done=1"});
    // Another 30 s would fit two more runs of 13 s, so credits that started over would show up as
    // extra entries.
    for (float t = 0.0f; t < 30.0f; t += 0.1f) c->AdvanceTime(0.1f);
    EXPECT_EQ(f.host.trace.size(), 1u) << "once";
}

TEST_F(GuiCreditsTest, TheSpeedIsAboveZeroAndGuiTimeDrivesTheScroll)
{
    // The accepted range ends at 192: 193 is refused and 192 is taken.
    EXPECT_FALSE(credits->SetAttribute("speed", "0")) << "a speed of 0 would divide by zero";
    EXPECT_FALSE(credits->SetAttribute("speed", "193"));
    EXPECT_TRUE(credits->SetAttribute("speed", "192"));
    EXPECT_FLOAT_EQ(credits->GetSpeed(), 192.0f);
    credits->SetAttribute("play", "");
    // Time is stopped after "play", so the credits are running but their start delay of 0 is not
    // acted on until time goes on again.
    f.gui->SetTimeEnabled(false);
    Advance(5.0f);
    EXPECT_FALSE(credits->GetAreaArray()[0]->IsHighlited()) << "frozen while GUI time stands";
    f.gui->SetTimeEnabled(true);
    credits->AdvanceTime(0.1f);
    EXPECT_TRUE(credits->GetAreaArray()[0]->IsHighlited());
}

// Writes a short clip under the test's data root and installs the object creator before a test
// builds its page, so the first frame that opens the film finds both.
class GuiVideoTest : public ::testing::Test {
protected:
    GuiVideoTest()
    {
        g_object_creator = &creator;
        tvk::test::TheoraClipSpec spec;  // 12 frames at 10 a second
        roots.data().write("videos/clip.ogv", tvk::test::TheoraClip(spec));
    }
    // The global points at a member of this object, so it is reset before that member is
    // destroyed.
    ~GuiVideoTest() override { g_object_creator = nullptr; }
    // Shows the page but runs no frame. The film has not been opened on return, which leaves a
    // test time to change attributes first. The file name is given with a backslash and without an
    // extension: "videos\clip" opens videos/clip.ogv.
    GuiPage* Page(const char* file)
    {
        GuiPage* page = f.AddPage(std::string(R"(<page name="v">
            <event name="eof">$GAME.eof = "1";</event>
            <video name="video" size="320,240" file_name=")") + file + R"(" on_eof="eof"/></page>)");
        f.gui->SetMenuSoundEnabled(true);
        f.gui->SetCurrentPage(page, false, true);
        return page;
    }
    // Members are destroyed in reverse order, so the GUI in f goes first, while the creator and
    // the file roots still exist.
    ObjectCreatorPC creator;
    tvk::test::FileRoots roots;
    GuiFixture f;
};

TEST_F(GuiVideoTest, AFileThatDoesNotOpenRunsTheEndEventOnce)
{
    GuiPage* page = Page("videos\\missing");
    f.Frames(30);
    // After 30 frames there is one entry, so a failed open is not tried again in each frame.
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game eof=1"});
    EXPECT_EQ(page->GetVideo("video")->GetMediaPlayer(), nullptr);
    // Hidden and shown again, it tries again and tells again.
    page->SetVisible(false, false, false);
    f.Frames(2);
    page->SetVisible(true, false, false);
    f.Frames(5);
    EXPECT_EQ(f.host.trace.size(), 2u);
}

TEST_F(GuiVideoTest, AClipPlaysToItsEndAndClosesItself)
{
    GuiPage* page = Page("videos\\clip");
    GuiVideo* video = page->GetVideo("video");
    f.Frames(1, 0.05f);
    MediaPlayer* player = video->GetMediaPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(f.gui->GetLastMenuSound(), nullptr) << "a film mutes the menu sounds";
    EXPECT_EQ(player->GetFrameCount(), 12);
    int32_t last = -1;
    // Twelve frames at 10 a second last 1.2 s, or 24 steps of 0.05 s, so the limit of 40 only
    // stops a film that never ends. The condition asks the video for its player on every pass,
    // because the saved pointer must not be used once the video has closed it. The trace has to
    // stay empty up to the step that does so.
    for (int frame = 0; frame < 40 && video->GetMediaPlayer(); ++frame) {
        EXPECT_GE(player->GetFrame(), last);
        last = player->GetFrame();
        EXPECT_TRUE(f.host.trace.empty()) << frame;
        f.Frames(1, 0.05f);
    }
    EXPECT_EQ(last, 11);
    EXPECT_EQ(video->GetMediaPlayer(), nullptr) << "auto-play closes the ended film";
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game eof=1"});
}

TEST_F(GuiVideoTest, AttributesDriveThePlayerByHand)
{
    GuiPage* page = Page("videos\\clip");
    GuiVideo* video = page->GetVideo("video");
    // Set before the first frame, as that frame would otherwise open the film by itself.
    ASSERT_TRUE(video->SetAttribute("playing", "0"));
    EXPECT_FALSE(video->SetAttribute("play", "")) << "no player yet";
    EXPECT_FALSE(video->SetAttribute("stop", ""));
    EXPECT_FALSE(video->SetAttribute("close_video_file", ""));
    f.Frames(2);
    EXPECT_EQ(video->GetMediaPlayer(), nullptr) << "no auto-play";
    EXPECT_TRUE(video->SetAttribute("open_video_file", ""));
    ASSERT_NE(video->GetMediaPlayer(), nullptr);
    EXPECT_FALSE(video->SetAttribute("open_video_file", "")) << "already open";
    EXPECT_TRUE(video->SetAttribute("stop", ""));
    f.gui->HideHistoryPages();
    EXPECT_EQ(video->GetMediaPlayer(), nullptr) << "hiding the history pages closes the video";
    EXPECT_TRUE(video->SetAttribute("file_name", "videos\\missing"));
    page->SetVisible(true, false, false);
    f.host.trace.clear();
    // True means that the command was accepted, not that the file opened: the name is missing
    // here, and the failure shows only in the end event.
    EXPECT_TRUE(video->SetAttribute("open_video_file", ""));
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game eof=1"}) << "a failed open runs the end event";
}

}  // namespace
