// Achievements.h: the game's achievements and their unlock state.
//
// The list comes from "scripts\achievements.xml" (one "achievement" element each, numbered from 1
// in file order); the game rules decide when one is earned. An achievement moves from locked to
// completed (`CompleteAchievement`, by the rules) to unlocked (in the next `AdvanceTime`), and
// never back within a run. The unlocked flags are not stored here: each unlock is recorded in
// player 0's progress as "Achievement" with the achievement's list position, which the game keeps
// in the profile. When statistics change the rules' own check is deferred to the next frame, so
// several changes in one frame cost one check.
//
// `AchievementsPC` reads the list from XML and announces every unlocked achievement with a banner
// on the unlock page, one after another (see AchievementPage.h). One instance exists, created by
// the PC game core and reached through `GameCore::GetAchievements`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"

namespace tvk {
class AchievementArea;
}

class AchievementDetail {
public:
    AchievementDetail() = default;
    virtual ~AchievementDetail() = default;
    virtual const char* GetIconTexture() const { return nullptr; }
    virtual uint32_t GetNameTextID() const { return 0; }
    virtual uint32_t GetDescriptionTextID() const { return 0; }

    int number = 0;  // 1-based position in the file
    bool unlocked = false;
    bool completed = false;  // completed and waiting to be unlocked
};

class AchievementDetailPC : public AchievementDetail {
public:
    const char* GetIconTexture() const override { return m_icon.empty() ? nullptr : m_icon.c_str(); }
    uint32_t GetNameTextID() const override { return m_name_id; }
    uint32_t GetDescriptionTextID() const override { return m_description_id; }

    uint32_t m_name_id = 0;
    uint32_t m_description_id = 0;
    std::string m_icon;
};

class Achievements {
public:
    Achievements() = default;
    virtual ~Achievements() = default;

    virtual bool Initialize() { return true; }
    // Deletes every detail and clears the counts and the check flag.
    virtual bool Deinitialize();
    virtual bool LoadAchievementsData() { return true; }
    // Platforms without a list of their own have nothing to enumerate.
    virtual bool EnumerateAchievements() { return false; }
    // Runs a requested check of the rules, then unlocks the completed achievements.
    virtual void AdvanceTime(float dt);
    virtual int getRequiredSpace() const { return 0; }

    int GetAchievementCount() const { return m_count; }
    // Null outside the list.
    AchievementDetail* GetAchievementDetail(int index) const;
    // The first achievement of that number that is not unlocked becomes completed (counted once).
    void CompleteAchievement(int number);
    // With true the rules' check runs at once; with false it runs in the next AdvanceTime.
    void CheckAchievement(bool now);
    void CheckAllAchievements();
    bool IsCheckPending() const { return m_check_pending; }
    int GetWaitingCount() const { return m_waiting; }

protected:
    virtual void UnlockAchievements() {}
    void RunCheck();

    bool m_check_pending = false;
    int m_count = 0;
    int m_waiting = 0;
    std::vector<std::unique_ptr<AchievementDetail>> m_details;
};

class AchievementsPC : public Achievements {
public:
    static constexpr const char* FILE_NAME = "scripts\\achievements.xml";
    static constexpr const char* UNLOCK_PAGE = "achievement_unlock";
    // A banner shows this long before it starts leaving its highlight.
    static constexpr float BANNER_SECONDS = 4.0f;

    bool Deinitialize() override;
    // Reads the list (an unreadable file leaves it empty) and looks up the unlock page's areas.
    bool LoadAchievementsData() override;
    // True when at least one achievement is loaded.
    bool EnumerateAchievements() override { return !m_details.empty(); }
    // The banner display first, then the base.
    void AdvanceTime(float dt) override;

    bool IsBannerShowing() const { return m_banner_timer >= 0.0f; }
    size_t GetQueuedCount() const { return m_queue.size(); }

protected:
    // Queues every completed achievement (front), records it in player 0's progress and marks
    // it unlocked.
    void UnlockAchievements() override;

private:
    void ShowUnlockedAchievement(AchievementDetailPC* detail);

    tvk::AchievementArea* m_banner = nullptr;
    tvk::AchievementArea* m_icon = nullptr;
    tvk::AchievementArea* m_name = nullptr;
    tvk::AchievementArea* m_description = nullptr;
    std::vector<AchievementDetailPC*> m_queue;  // not owned; newest at the front
    float m_banner_timer = -1.0f;
};
