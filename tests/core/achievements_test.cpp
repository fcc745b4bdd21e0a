#include "core/Achievements.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/AchievementPage.h"
#include "core/GameCore.h"
#include "core/PlayerData.h"
#include "support/FileRoots.h"
#include "support/PersistenceFixtures.h"

namespace {

// The unlock page's areas, recording what the achievements show on them.
class RecordingArea : public tvk::AchievementArea {
public:
    explicit RecordingArea(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    bool SetAttribute(const char* name, const char* value) override
    {
        m_log.push_back(m_name + " " + name + "=" + value);
        return true;
    }
    void SetTextID(uint32_t id) override { m_log.push_back(m_name + " text " + std::to_string(id)); }
    void SetHighlighted(bool on, bool) override { m_log.push_back(m_name + (on ? " on" : " off")); }
    // A fixed half second, which the banner timing below relies on: 4 s plus 0.5 s makes 4.5 s a
    // banner.
    float GetHighlightTime() const override { return 0.5f; }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Hands out areas by name alone and notes each page asked for. The areas all write to the one log,
// which keeps their calls in order across areas. Map nodes do not move, so a pointer from GetArea
// stays valid when more areas are added.
class RecordingPages : public tvk::AchievementPages {
public:
    tvk::AchievementArea* GetArea(const char* page, const char* area) override
    {
        // Noted before the lookup, so a request for an unknown area is recorded too. A null page
        // gets a printable name because a std::string cannot be built from null.
        pages.push_back(page ? page : "(hud)");
        auto it = areas.find(area);
        return it == areas.end() ? nullptr : &it->second;
    }
    void Add(const char* area) { areas.emplace(area, RecordingArea(log, area)); }

    std::vector<std::string> log;
    std::vector<std::string> pages;
    std::map<std::string, RecordingArea> areas;
};

// A progress set that records the "Achievement" positions stored in it.
class RecordingProgress : public ProgressData {
public:
    bool SetProgressParameter(const char* name, UserDataValue value, void*) override
    {
        stored.push_back(std::string(name) + " " + std::to_string(value.AsInt()) + " type " +
                         std::to_string(value.GetType()));
        return true;
    }
    std::vector<std::string> stored;
};

// Three elements count: the match ignores case, the note is skipped, and an element without
// attributes still takes a place, as number 3.
const char* kFile = R"(<?xml version="1.0"?>
<achievements>
  <achievement name_id="100" description_id="101" icon_texture="icons/first.dds"/>
  <note text="not an achievement"/>
  <ACHIEVEMENT name_id="200" description_id="201"/>
  <achievement/>
</achievements>)";

class AchievementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_roots.data().write("scripts/achievements.xml", kFile);
        PlayerData::Create();
        m_progress = new RecordingProgress;
        PDData set{nullptr, m_progress, nullptr};
        PlayerData::GetInstance()->Initialize(1, &set);
        m_pages.Add("achievement_unlocked");
        m_pages.Add("achievement_icon");
        m_pages.Add("achievement_name");
        m_pages.Add("achievement_description");
        // Must come before the load, which is when the achievements look up their areas.
        tvk::SetAchievementPages(&m_pages);
        ASSERT_TRUE(m_achievements.LoadAchievementsData());
    }
    // The registered pointer is global and m_pages belongs to the fixture, so it is cleared before
    // the fixture goes.
    void TearDown() override { tvk::SetAchievementPages(nullptr); }
    // Advances until the display is idle with an empty queue; the number of frames it took.
    int RunBanners(float dt)
    {
        int frames = 0;
        // Both conditions are needed, since a banner can be queued while none is showing. The
        // frame cap ends the loop if the display never becomes idle.
        while ((m_achievements.IsBannerShowing() || m_achievements.GetQueuedCount()) && frames < 10000) {
            m_achievements.AdvanceTime(dt);
            ++frames;
        }
        return frames;
    }

    tvk::test::FileRoots m_roots;
    tvk::test::PersistenceScope m_scope;
    RecordingPages m_pages;
    RecordingProgress* m_progress = nullptr;
    // Declared last and so destroyed first, while the pages whose areas it looked up still exist.
    AchievementsPC m_achievements;
};

TEST_F(AchievementsTest, TheListHoldsTheAchievementElementsInFileOrder)
{
    ASSERT_EQ(m_achievements.GetAchievementCount(), 3);
    const AchievementDetail* first = m_achievements.GetAchievementDetail(0);
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(first->GetNameTextID(), 100u);
    EXPECT_EQ(first->GetDescriptionTextID(), 101u);
    EXPECT_STREQ(first->GetIconTexture(), "icons/first.dds");
    EXPECT_EQ(m_achievements.GetAchievementDetail(1)->number, 2);
    EXPECT_EQ(m_achievements.GetAchievementDetail(1)->GetNameTextID(), 200u);
    EXPECT_EQ(m_achievements.GetAchievementDetail(2)->GetIconTexture(), nullptr);
    EXPECT_EQ(m_achievements.GetAchievementDetail(3), nullptr);
    EXPECT_TRUE(m_achievements.EnumerateAchievements());
    EXPECT_EQ(m_pages.pages.front(), "(hud)");

    // Loading again does not duplicate; a missing file leaves an empty list.
    ASSERT_TRUE(m_achievements.LoadAchievementsData());
    EXPECT_EQ(m_achievements.GetAchievementCount(), 3);
    m_roots.data().write("scripts/achievements.xml", "<broken");
    // Text that does not parse still loads with success. Only the count and EnumerateAchievements
    // tell that the list is empty.
    ASSERT_TRUE(m_achievements.LoadAchievementsData());
    EXPECT_EQ(m_achievements.GetAchievementCount(), 0);
    EXPECT_FALSE(m_achievements.EnumerateAchievements());
}

TEST_F(AchievementsTest, TheTitleWithItsOwnPageAnnouncesThere)
{
    m_scope.rules.game_name_id = 1;
    // SetUp's load has already recorded its own page, so the list is emptied to make front() the
    // page of the load below.
    m_pages.pages.clear();
    ASSERT_TRUE(m_achievements.LoadAchievementsData());
    EXPECT_EQ(m_pages.pages.front(), "achievement_unlock");
}

TEST_F(AchievementsTest, CompletingTwiceCountsOnceAndUnlocksInTheNextFrame)
{
    m_achievements.CompleteAchievement(2);
    m_achievements.CompleteAchievement(2);
    // Beyond the three achievements of the list, so it is ignored.
    m_achievements.CompleteAchievement(9);
    EXPECT_EQ(m_achievements.GetWaitingCount(), 1);
    EXPECT_FALSE(m_achievements.GetAchievementDetail(1)->unlocked);
    m_achievements.AdvanceTime(0.1f);
    EXPECT_TRUE(m_achievements.GetAchievementDetail(1)->unlocked);
    // Progress is stored by position from 0, while CompleteAchievement takes the number from 1:
    // number 2 is stored as 1.
    EXPECT_EQ(m_progress->stored, (std::vector<std::string>{"Achievement 1 type 4"}));
    m_achievements.CompleteAchievement(2);
    EXPECT_EQ(m_achievements.GetWaitingCount(), 0);
}

TEST_F(AchievementsTest, BannersFollowOneAnotherInListOrder)
{
    // Completed as 3 then 1, yet 1 is shown first: the banners follow the list, not the order of
    // completion.
    m_achievements.CompleteAchievement(3);
    m_achievements.CompleteAchievement(1);
    m_achievements.AdvanceTime(0.0f);  // unlocks both
    m_pages.log.clear();
    m_achievements.AdvanceTime(0.0f);  // shows the first
    EXPECT_EQ(m_pages.log, (std::vector<std::string>{"achievement_icon texture=icons/first.dds", "achievement_name text 100",
                                                     "achievement_description text 101", "achievement_unlocked on"}));
    // The first banner stays 4 seconds plus the banner's highlight time.
    m_pages.log.clear();
    // 44 frames of 0.1 s make 4.4 s, just short of the 4.5 s total. The highlight has already been
    // switched off by then, but the next banner has to wait for the rest.
    for (int i = 0; i < 44; ++i) m_achievements.AdvanceTime(0.1f);
    EXPECT_EQ(std::count(m_pages.log.begin(), m_pages.log.end(), "achievement_unlocked on"), 0) << "still the first";
    EXPECT_NE(std::find(m_pages.log.begin(), m_pages.log.end(), "achievement_unlocked off"), m_pages.log.end());
    m_pages.log.clear();
    // Two more frames reach 4.6 s, past the end of the first banner. The third element has no
    // name_id, so its name is set as text 0.
    for (int i = 0; i < 2; ++i) m_achievements.AdvanceTime(0.1f);
    EXPECT_NE(std::find(m_pages.log.begin(), m_pages.log.end(), "achievement_name text 0"), m_pages.log.end())
        << "the third achievement, shown once the first has finished";
    RunBanners(0.1f);
    EXPECT_FALSE(m_achievements.IsBannerShowing());
}

TEST_F(AchievementsTest, WithoutABannerUnlocksStillHappen)
{
    tvk::SetAchievementPages(nullptr);
    // Loading again makes the achievements drop the areas found in SetUp, now that no pages are
    // registered.
    ASSERT_TRUE(m_achievements.LoadAchievementsData());
    m_achievements.CompleteAchievement(1);
    m_achievements.AdvanceTime(0.1f);
    m_achievements.AdvanceTime(0.1f);
    EXPECT_TRUE(m_achievements.GetAchievementDetail(0)->unlocked);
    EXPECT_EQ(m_progress->stored, (std::vector<std::string>{"Achievement 0 type 4"}));
    EXPECT_FALSE(m_achievements.IsBannerShowing());
    EXPECT_EQ(m_achievements.GetQueuedCount(), 0u);
}

TEST_F(AchievementsTest, ChecksRunAtOnceOrInTheNextFrame)
{
    m_achievements.CheckAchievement(false);
    // Two deferred requests before a frame merge into one check, which runs even when the frame
    // has zero length.
    m_achievements.CheckAchievement(false);
    EXPECT_EQ(m_scope.rules.checks, 0);
    m_achievements.AdvanceTime(0.0f);
    EXPECT_EQ(m_scope.rules.checks, 1);
    m_achievements.CheckAchievement(true);
    EXPECT_EQ(m_scope.rules.checks, 2);
    // Runs at once like CheckAchievement(true), and leaves nothing pending for the next frame.
    m_achievements.CheckAllAchievements();
    EXPECT_EQ(m_scope.rules.checks, 3);
    EXPECT_FALSE(m_achievements.IsCheckPending());
    EXPECT_TRUE(m_achievements.Deinitialize());
    EXPECT_EQ(m_achievements.GetAchievementCount(), 0);
}

}  // namespace
