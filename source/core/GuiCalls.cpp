/*
 * Forwards page, area, message and sound calls to the global GUI object. Each function tests
 * `g_gui` itself, directly or through `Page`, so callers may call at any time. The price is that a
 * false answer does not tell a missing GUI from a page, area or event that was not found or a call
 * that was refused.
 */
#include "core/GuiCalls.h"

#include "gui/Gui.h"
#include "gui/GuiArea.h"
#include "gui/GuiEdit.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"

namespace tvk::ui {

namespace {

// Null stands for both no GUI and no such page, so callers need a single test.
GuiPage* Page(const char* name) { return g_gui ? g_gui->GetPage(name) : nullptr; }

}  // namespace

bool SetCurrentPage(const char* page) { return g_gui && g_gui->SetCurrentPage(page, true, true); }
bool ShowPage(const char* page) { return g_gui && g_gui->ShowPage(page); }
bool HidePage(const char* page) { return g_gui && g_gui->HidePage(page); }
bool BackPage() { return g_gui && g_gui->BackPage(); }

void HideHistoryPages()
{
    if (g_gui) g_gui->HideHistoryPages();
}

bool IsCurrentPage(const char* page) { return g_gui && g_gui->IsCurrentPage(page); }
bool IsHistoryPage(const char* page) { return g_gui && g_gui->IsHistoryPage(page); }
bool IsVisiblePage(const char* page) { return g_gui && g_gui->IsVisiblePage(page); }

void SetBackPage(const char* page, const char* back)
{
    // Only an unknown `page` makes this do nothing. An unknown `back` still reaches
    // `SetHistoryPage`, as null.
    if (GuiPage* p = Page(page)) p->SetHistoryPage(Page(back));
}

void SetPageCurrentButton(const char* page, const char* button)
{
    // The current page is used only when `page` is null; a name that is not found does not fall
    // back to it.
    GuiPage* p = page ? Page(page) : g_gui ? g_gui->GetCurrentPage() : nullptr;
    if (p) p->SetCurrentButton(button, 1);
}

int32_t CurrentPageEditCount(const char* edit)
{
    GuiPage* page = g_gui ? g_gui->GetCurrentPage() : nullptr;
    GuiEdit* field = page ? page->GetEdit(edit) : nullptr;
    // -1 keeps a missing page or field apart from a count of 0.
    return field ? field->GetCharCountEx() : -1;
}

bool RunCurrentPageEvent(const char* event)
{
    GuiPage* page = g_gui ? g_gui->GetCurrentPage() : nullptr;
    GuiEvent* e = page ? page->GetEvent(event, false) : nullptr;
    if (!e) return false;
    e->Run(page);
    // True means that the event was found and run; it says nothing about what the event achieved.
    return true;
}

bool SetAreaAttribute(const char* page, const char* area, const char* attribute, const char* value)
{
    GuiPage* p = Page(page);
    GuiArea* a = p ? p->GetArea(area, false) : nullptr;
    return a && a->SetAttribute(attribute, value);
}

bool SetBackgroundAreaAttribute(bool ingame, const char* area, const char* attribute, const char* value)
{
    // The GUI is tested before `ingame` picks the page, so neither getter is called without one.
    GuiPage* page = !g_gui ? nullptr : ingame ? g_gui->GetPageBackgroundIngame() : g_gui->GetPageBackground();
    GuiArea* a = page ? page->GetArea(area, false) : nullptr;
    return a && a->SetAttribute(attribute, value);
}

bool ShowMessage(uint32_t text_id, uint32_t style, const char* accept_event, const char* back_event, int32_t priority)
{
    return g_gui && g_gui->ShowErrorMessage(text_id, style, accept_event, back_event, priority);
}

void UpdateResources(uint32_t event)
{
    if (g_gui) g_gui->UpdateResources(event);
}

void SetMenuMouseEnabled(bool on)
{
    if (g_gui) g_gui->SetMenuMouseEnabled(on);
}

void SetMenuSoundEnabled(bool on)
{
    if (g_gui) g_gui->SetMenuSoundEnabled(on);
}

void PlayMenuSound(uint32_t bits)
{
    if (g_gui) g_gui->PlayMenuSound(bits);
}

}  // namespace tvk::ui
