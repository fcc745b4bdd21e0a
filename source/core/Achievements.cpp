/*
 * Carries achievements from the rules' verdict to the banner. The rules mark a detail completed
 * and m_waiting counts it; the base AdvanceTime runs a pending check and then has the waiting
 * details unlocked, which queues them for the PC class to announce one at a time. The queue holds
 * raw pointers into m_details, so both must be emptied together.
 */
#include "core/Achievements.h"

#include <strings.h>

#include "core/AchievementPage.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/PlayerData.h"
#include "files/XMLElement.h"
#include "files/XMLFileObject.h"

namespace tvk {

namespace {

AchievementPages* g_achievement_pages = nullptr;

}  // namespace

void SetAchievementPages(AchievementPages* pages) { g_achievement_pages = pages; }
AchievementPages* GetAchievementPages() { return g_achievement_pages; }

}  // namespace tvk

namespace {

constexpr const char* kAchievementElement = "achievement";
constexpr const char* kProgressParameter = "Achievement";

}  // namespace

bool Achievements::Deinitialize()
{
    m_details.clear();
    m_count = 0;
    m_waiting = 0;
    m_check_pending = false;
    return true;
}

AchievementDetail* Achievements::GetAchievementDetail(int index) const
{
    return index >= 0 && size_t(index) < m_details.size() ? m_details[size_t(index)].get() : nullptr;
}

void Achievements::CompleteAchievement(int number)
{
    for (const std::unique_ptr<AchievementDetail>& detail : m_details) {
        if (detail->number != number || detail->unlocked) continue;
        // A second report before the unlock finds the flag set, so m_waiting is not raised twice
        // for one achievement.
        if (!detail->completed) {
            detail->completed = true;
            ++m_waiting;
        }
        return;
    }
}

void Achievements::RunCheck()
{
    if (GameCore::gdiface) GameCore::gdiface->CheckAchievements();
    // Cleared after the rules have run: a deferred request made during the check causes no further
    // one, and an immediate check also uses up a pending one.
    m_check_pending = false;
}

void Achievements::CheckAchievement(bool now)
{
    if (now)
        RunCheck();
    else
        m_check_pending = true;
}

void Achievements::CheckAllAchievements() { RunCheck(); }

void Achievements::AdvanceTime(float)
{
    // The check precedes the unlock, so an achievement the rules complete here is unlocked in the
    // same call.
    if (m_check_pending) RunCheck();
    if (m_waiting > 0) UnlockAchievements();
}

bool AchievementsPC::Deinitialize()
{
    // The queue is emptied before the base class deletes the details it points to.
    m_queue.clear();
    m_banner_timer = -1.0f;
    return Achievements::Deinitialize();
}

bool AchievementsPC::LoadAchievementsData()
{
    Deinitialize();
    XMLFileObject file(FILE_NAME, false);
    // Without a root element the list stays empty, yet the areas are still looked up and the call
    // returns true.
    if (const XMLElement* root = file.GetXML()) {
        for (const XMLElement* element = root->GetFirstElement(); element; element = element->GetNextElement()) {
            if (!element->GetName() || ::strcasecmp(element->GetName(), kAchievementElement) != 0) continue;
            auto detail = std::make_unique<AchievementDetailPC>();
            // Taken before the push, so the first achievement gets 0 + 1 = 1; elements of other
            // names use up no number.
            detail->number = int(m_details.size()) + 1;
            element->GetAttributeValue("name_id", detail->m_name_id);
            element->GetAttributeValue("description_id", detail->m_description_id);
            if (const XMLAttribute* icon = element->GetAttribute("icon_texture"))
                detail->m_icon = icon->GetValue() ? icon->GetValue() : "";
            m_details.push_back(std::move(detail));
        }
    }
    m_count = int(m_details.size());
    tvk::AchievementPages* pages = tvk::GetAchievementPages();
    // The title with game identifier 1 has a page of its own; the others announce on the HUD.
    const char* page = GameCore::gdiface && GameCore::gdiface->GetGameNameID() == 1 ? UNLOCK_PAGE : nullptr;
    m_banner = pages ? pages->GetArea(page, "achievement_unlocked") : nullptr;
    m_icon = pages ? pages->GetArea(page, "achievement_icon") : nullptr;
    m_name = pages ? pages->GetArea(page, "achievement_name") : nullptr;
    m_description = pages ? pages->GetArea(page, "achievement_description") : nullptr;
    return true;
}

void AchievementsPC::UnlockAchievements()
{
    if (m_waiting < 1) return;
    for (size_t i = 0; i < m_details.size(); ++i) {
        AchievementDetail* detail = m_details[i].get();
        if (!detail->completed) continue;
        // Inserting at the front and taking from the back keeps list order: if the second and
        // fifth complete together, the queue is [5, 2] and 2 shows first. The cast holds because
        // LoadAchievementsData fills the list with AchievementDetailPC objects.
        m_queue.insert(m_queue.begin(), static_cast<AchievementDetailPC*>(detail));
        // The value is the zero-based index, one less than number: achievement 3 is recorded as 2.
        if (PlayerData* data = PlayerData::GetInstance()) data->SetProgressParameter(0, kProgressParameter, int32_t(i));
        detail->completed = false;
        detail->unlocked = true;
    }
    m_waiting = 0;
}

void AchievementsPC::ShowUnlockedAchievement(AchievementDetailPC* detail)
{
    if (!m_banner || !detail) return;
    if (m_icon && detail->GetIconTexture()) m_icon->SetAttribute("texture", detail->GetIconTexture());
    if (m_name) m_name->SetTextID(detail->GetNameTextID());
    if (m_description) m_description->SetTextID(detail->GetDescriptionTextID());
    m_banner->SetHighlighted(true, true);
    m_banner_timer = 0.0f;
}

void AchievementsPC::AdvanceTime(float dt)
{
    if (m_banner_timer >= 0.0f) {
        m_banner_timer += dt;
        // With a highlight time of 0.5, the banner is told to leave its highlight from 4.0 seconds
        // on, and at 4.5 the timer returns to -1, which lets the next one start in this same call.
        if (m_banner_timer >= BANNER_SECONDS && m_banner) {
            if (m_banner_timer >= BANNER_SECONDS + m_banner->GetHighlightTime())
                m_banner_timer = -1.0f;
            else
                m_banner->SetHighlighted(false, true);
        }
    }
    // Without a banner area the timer stays negative, so the queue drains by one entry per call
    // with nothing shown.
    if (m_banner_timer < 0.0f && !m_queue.empty()) {
        AchievementDetailPC* detail = m_queue.back();
        m_queue.pop_back();
        ShowUnlockedAchievement(detail);
    }
    // Runs last, so an achievement unlocked in this call is announced in the next one at the
    // earliest.
    Achievements::AdvanceTime(dt);
}
