// AchievementPage.h: the GUI areas on which unlocked achievements are announced.
//
// The GUI installs a lookup of its pages' areas; the achievements find the banner
// ("achievement_unlocked"), the icon ("achievement_icon") and the two texts ("achievement_name",
// "achievement_description") of the unlock page through it when they load. Without a lookup (or
// without the banner area) achievements still unlock and are stored; no banner shows.
#pragma once

#include "base/Types.h"

namespace tvk {

class AchievementArea {
public:
    virtual ~AchievementArea() = default;
    // Sets an attribute from text (the icon's "texture").
    virtual bool SetAttribute(const char* name, const char* value) = 0;
    // Shows the text of a text-library id.
    virtual void SetTextID(uint32_t id) = 0;
    virtual void SetHighlighted(bool on, bool immediately) = 0;
    // Seconds the area takes to highlight (and to leave it).
    virtual float GetHighlightTime() const = 0;
};

class AchievementPages {
public:
    virtual ~AchievementPages() = default;
    // An area of a page, or null when the page or the area is missing; a null page names the
    // HUD page.
    virtual AchievementArea* GetArea(const char* page, const char* area) = 0;
};

void SetAchievementPages(AchievementPages* pages);
// Null when none is installed.
AchievementPages* GetAchievementPages();

}  // namespace tvk
