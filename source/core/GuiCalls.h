// GuiCalls.h: the GUI as the game core and its states use it: pages by name, with nothing done
// (and false answered) before the GUI exists or for a page it does not have.
#pragma once

#include "base/Types.h"

namespace tvk::ui {

bool SetCurrentPage(const char* page);
bool ShowPage(const char* page);
bool HidePage(const char* page);
bool BackPage();
void HideHistoryPages();
bool IsCurrentPage(const char* page);
bool IsHistoryPage(const char* page);
bool IsVisiblePage(const char* page);
// Going back from `page` shows `back`.
void SetBackPage(const char* page, const char* back);
// The named button becomes the current button of the page (null: the current page).
void SetPageCurrentButton(const char* page, const char* button);
// The characters typed into the current page's edit field of that name; -1 without one.
int32_t CurrentPageEditCount(const char* edit);
// Runs the named event of the current page with the page; false when it has none.
bool RunCurrentPageEvent(const char* event);
// Sets an attribute of an area of a page; false when either is missing or the area refuses.
bool SetAreaAttribute(const char* page, const char* area, const char* attribute, const char* value);
// The same on the background page, or on the in-game background page.
bool SetBackgroundAreaAttribute(bool ingame, const char* area, const char* attribute, const char* value);
// A message box of a text id whose answer runs an event of the page underneath (either may be
// null); false when it cannot be shown.
bool ShowMessage(uint32_t text_id, uint32_t style, const char* accept_event, const char* back_event, int32_t priority);
void UpdateResources(uint32_t event);
void SetMenuMouseEnabled(bool on);
void SetMenuSoundEnabled(bool on);
void PlayMenuSound(uint32_t bits);

}  // namespace tvk::ui
