/*
 * Owns the GUI's pages and decides which one is current, what lies behind it and which message
 * boxes are open. Pages are built from XML and registered, and those with special names take on
 * roles such as cursor, background or message box. Each switch links the new page to the one it
 * replaced, and going back follows that link. A frame advances time first, which delivers queued
 * input to the current page, updates all pages and plays at most one menu sound, and then draws
 * the pages layer by layer. The page lock keeps registering a page apart from a loading frame.
 */
#include "gui/Gui.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "files/TextDatabase.h"
#include "files/XMLFileObject.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "foundation/Unicode.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiButton.h"
#include "gui/GuiEdit.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiPageFile.h"
#include "gui/GuiParsers.h"
#include "gui/GuiText.h"
#include "gui/GuiTextLayout.h"
#include "input/GuiController.h"
#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "scene/Camera.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "world/WorldResourceLoader.h"

// Set by Init and cleared by Release; null outside that span.
Gui* g_gui = nullptr;
// When set, the legal screen is still registered as a page but is not made current.
bool Gui::s_skip_legal_screen = false;
// Remembers that the boot video was asked for during a stream capture; AdvanceTime shows it once
// the capture is over.
bool Gui::s_pending_boot_video = false;

namespace {

constexpr const char* kConfigFile = "gui\\gui_config.xml";
constexpr const char* kPageLists = "gui\\gui.def";
constexpr const char* kPressSound = "sounds\\menu\\press.xbw";
constexpr const char* kSelectionSound = "sounds\\menu\\selection.xbw";
constexpr uint32_t kMenuSoundCategory = 64;
constexpr float kMenuSoundVolume = 100.0f;
constexpr int32_t kForcedTimeFrames = 15;

// The first index is the message level, the second is 0 for the normal page and 1 for the wide
// one. TakeRoles and MessagePage use the same layout.
constexpr const char* kMessagePageNames[Gui::kMessageLevels][2] = {
    {"$confirm_1", "$confirm_1_wide"}, {"$confirm_2", "$confirm_2_wide"}, {"$confirm_3", "$confirm_3_wide"}};
// The position in this list is the index into m_icon_areas, so reordering it changes which icon
// each index finds.
constexpr const char* kIconAreaNames[Gui::kIconAreas] = {
    "$area_a",  "$area_b",  "$area_x",  "$area_y",   "$area_bk",  "$area_st",  "$area_p",   "$area_m",
    "$area_lb", "$area_rb", "$area_du", "$area_dd",  "$area_dl",  "$area_dr",  "$area_dud", "$area_dlr",
    "$area_lth", "$area_rth", "$area_ls", "$area_rs", "$area_lt", "$area_rt", "$area_mb", "$area_mt"};

// The buttons of a message page and the texts they show (by the message's button bits).
struct MessageButton {
    const char* name;
    uint32_t bits;         // shown when any of these is set
    uint32_t own_bit;      // with this bit the button shows `own_text`, else 22
    uint32_t own_text;
};
constexpr uint32_t kTextOk = 22;
// For a yes/no box the first two rows show texts 23 and 24. For an OK/cancel box neither has its
// own bit, so "$confirm_yes" shows 22 and "$confirm_no" is switched to 30 in OpenMessage.
constexpr MessageButton kMessageButtons[] = {
    {"$confirm_yes", GUI_MSG_YES_NO | GUI_MSG_OK_CANCEL, GUI_MSG_YES_NO, 23},
    {"$confirm_no", GUI_MSG_YES_NO | GUI_MSG_OK_CANCEL, GUI_MSG_YES_NO, 24},
    {"$confirm_accept", GUI_MSG_ACCEPT | GUI_MSG_OK, GUI_MSG_ACCEPT, 31},
    {"$confirm_back", GUI_MSG_BACK | GUI_MSG_CANCEL, GUI_MSG_BACK, 32},
};
// "no" without yes/no reads "cancel" (30), not "ok".
constexpr uint32_t kTextCancel = 30;

bool SameText(const wchar16* a, const wchar16* b)
{
    // Two nulls count as the same text, a null and a real text don't.
    if (!a || !b) return a == b;
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a text. For "ab" and "abc" it stops
    // with the terminator against "c", which differ.
    return *a == *b;
}

}  // namespace

// ---- Life cycle --------------------------------------------------------------------------------

Gui::Gui()
{
    // The raw ratio until the first `SetPhysicalViewport` snaps it.
    uint32_t width = 0, height = 0;
    // Both sizes are checked before the division, so a screen that reports zero leaves the default
    // viewport. A 1920 by 1080 screen gives a ratio of 0.5625.
    if (m_canvas->GetScreenSize(width, height) && width && height) SetViewport(width, height, float(height) / float(width));
    m_virtual_mouse_x = m_virtual_width / 2.0f;
    m_virtual_mouse_y = kVirtualHeight / 2.0f;
    m_transformed_mouse_x = m_virtual_mouse_x;
    m_transformed_mouse_y = m_virtual_mouse_y;
    m_controller = std::make_unique<csGuiController>(*this);
    // The key-binding sections by index: actor, then weapon, of the single-player and
    // multiplayer files, then the GUI sections of the single-player files.
    static constexpr const char* kSingle[] = {"config\\key_binding.txt", "config\\key_binding2.txt",
                                              "config\\key_binding3.txt"};
    static constexpr const char* kMulti[] = {"config\\key_binding_mp.txt", "config\\key_binding_mp2.txt",
                                             "config\\key_binding_mp3.txt"};
    // Each group takes three slots. The second multiplayer file's weapon section, for example,
    // lands in slot 9 + 1 = 10.
    for (int i = 0; i < 3; ++i) {
        m_key_bindings[i] = csKeyBindings::Get(kSingle[i], "actor");
        m_key_bindings[3 + i] = csKeyBindings::Get(kMulti[i], "actor");
        m_key_bindings[6 + i] = csKeyBindings::Get(kSingle[i], "weapon");
        m_key_bindings[9 + i] = csKeyBindings::Get(kMulti[i], "weapon");
        m_key_bindings[12 + i] = csKeyBindings::Get(kSingle[i], "gui");
    }
    // Scripts get the object only after its members are filled, and the destructor withdraws it
    // before anything is taken down.
    PublishScriptGlobal(true);
}

Gui::~Gui()
{
    PublishScriptGlobal(false);
    // The camera animation borrows a page's animation and video.
    StopCameraAnimation();
    // The page list owns its pages through plain pointers, so removing a page from the list
    // anywhere else must not lose it.
    for (GuiPage* page : m_pages) delete page;
    m_pages.clear();
    // The fonts' caches only borrow their textures.
    for (const auto& font : m_fonts) {
        // The font lets go first, then the texture is destroyed and the pointer cleared so the
        // font isn't left with a dead one.
        font->Release();
        m_canvas->DestroyTexture(font->texture);
        font->texture = nullptr;
    }
}

void Gui::ResetStatics()
{
    // These two outlive the Gui object, so without this call a new Gui would start with the old
    // one's values.
    s_skip_legal_screen = false;
    s_pending_boot_video = false;
}

void Gui::Init(tvk::GuiCanvas* canvas)
{
    // A second call does nothing at all; its canvas is ignored as well.
    if (g_gui) return;
    Gui* gui = new Gui();
    gui->SetCanvas(canvas);
    g_gui = gui;
    gui->ReadConfig();
    gui->LoadTexturesXml();
    gui->UpdateResources(1);
    {
        // The lock is held for the flag only. InsertPage locks the same non-recursive mutex, so
        // keeping it across the list load would hang on a page inserted by this thread.
        std::lock_guard<std::mutex> lock(gui->m_page_lock);
        gui->SetTimeEnabled(false);
    }
    gui->LoadINIList(kPageLists);
    {
        std::lock_guard<std::mutex> lock(gui->m_page_lock);
        // Both flags are written directly, so time runs again even if forced frames are still
        // being counted.
        gui->m_time_requested = gui->m_time_enabled = true;
    }
    gui->UpdateResources(g_is_editor_version ? 4 : 3);
    {
        // The renderer's viewport is the main thread's: the pages take the virtual screen known
        // now; every element lays itself out again when its rectangle changes as it is drawn.
        std::lock_guard<std::mutex> lock(gui->m_page_lock);
        gui->FitPages();
    }
    if (WorldResourceLoader* loader = WorldResourceLoader::GetInstance()) {
        // Loaded ahead of time because PlayPendingSounds only looks sounds up and stays silent
        // when one isn't there.
        loader->LoadGlobalSound(kPressSound, kMenuSoundCategory);
        loader->LoadGlobalSound(kSelectionSound, kMenuSoundCategory);
    }
}

void Gui::Release()
{
    if (!g_gui) return;
    g_gui->SetTimeEnabled(false);
    // Hiding the pages also stops their videos and closes the video files before the pages are
    // deleted. g_gui stays valid while the destructor runs and is cleared after it.
    g_gui->HideVisiblePages();
    g_gui->m_time_requested = g_gui->m_time_enabled = true;
    delete g_gui;
    g_gui = nullptr;
}

void Gui::ReadConfig()
{
    XMLFileObject file(kConfigFile, false);
    XMLClass* xml = file.GetXML();
    // Without a root named exactly "config" the setting keeps its current value. With one, a
    // missing attribute turns highlighting off.
    if (!xml || !xml->GetName() || std::strcmp(xml->GetName(), "config") != 0) return;
    const XMLAttribute* attribute = xml->GetAttribute("highlight_unsafe_text");
    m_highlight_unsafe = attribute && attribute->GetValue() && strcasecmp(attribute->GetValue(), "true") == 0;
}

// ---- Page registry -----------------------------------------------------------------------------

GuiPage* Gui::InsertPage(XMLElement* root)
{
    if (!root) return nullptr;
    // Held by a unique_ptr until the page is accepted, so each refusal below deletes it just by
    // returning.
    auto page = std::make_unique<GuiPage>();
    tvk::GuiPageBuilder builder(*page);
    builder.ReadPage(root);
    const char* name = page->GetName();
    const bool legal = !g_is_editor_version && name && std::strcmp(name, "legal_screen") == 0;
    // The host is told as soon as the legal screen has been read, even if the page is then
    // refused.
    if (legal) tvk::GuiHost::Get().SetGuiInitialized();
    if (builder.IsOverBound()) {
        LOG("GUI: page \"%s\" refused, more than %d areas or %d included files", name ? name : "", kMaxPageAreas,
            kMaxPageIncludes);
        return nullptr;
    }
    if (!page->IsAccepted()) return nullptr;
    // Taken only after the page is fully built, so loading frames can keep running during the slow
    // reading and never meet a half-read page.
    std::lock_guard<std::mutex> lock(m_page_lock);
    GuiPage* published = page.release();
    TakeRoles(published);
    // The legal screen appears at once instead of waiting for the pages that load after it.
    if (legal && !s_skip_legal_screen) SetCurrentPage(published, true, true);
    m_pages.push_back(published);
    LOG("GUI: page \"%s\"", name ? name : "");
    return published;
}

// Called with the page lock held. Names are compared with case, and a later page of the same name
// takes the role over from the earlier one.
void Gui::TakeRoles(GuiPage* page)
{
    const char* name = page->GetName();
    if (!name) return;
    if (std::strcmp(name, "$globals") == 0) {
        m_system_page = page;
        m_cursor_area = page->GetArea("$cursor", false);
        for (int32_t i = 0; i < kIconAreas; ++i) m_icon_areas[i] = page->GetArea(kIconAreaNames[i], false);
        m_area_prev = page->GetArea("$area_prev", false);
        m_area_next = page->GetArea("$area_next", false);
        m_area_back = page->GetArea("$area_back", false);
        m_area_fore = page->GetArea("$area_fore", false);
        m_tooltip_area = page->GetArea("$area_tooltip", false);
        m_tooltip_text = nullptr;
        if (m_tooltip_area) {
            m_tooltip_text = dynamic_cast<GuiText*>(m_tooltip_area->GetArea("text"));
            const VECTOR4& quad = m_tooltip_area->GetCurrentQuad();
            // First the width from the placement rules, measured against the whole virtual screen.
            // If the area has already been laid out, its real width replaces it: a quad from x =
            // 100 to x = 420 gives 320.
            m_tooltip_wrap = guiResolveWidth(VECTOR4(0.0f, 0.0f, m_virtual_width, kVirtualHeight),
                                             m_tooltip_area->Placement().size.x, m_tooltip_area->Placement().size_mask);
            if (quad.x != kGuiUnset) m_tooltip_wrap = quad.z - quad.x;
            m_tooltip_area->SetVisible(false, false);
        }
    } else if (std::strcmp(name, "hud") == 0) {
        m_hud_page = page;
    } else if (std::strcmp(name, "keyboard") == 0) {
        m_keyboard_page = page;
    } else if (std::strcmp(name, "$background") == 0) {
        m_background_page = page;
    } else if (std::strcmp(name, "$background_ingame") == 0) {
        m_background_ingame_page = page;
    } else {
        for (int32_t level = 0; level < kMessageLevels; ++level)
            for (int32_t wide = 0; wide < 2; ++wide)
                if (std::strcmp(name, kMessagePageNames[level][wide]) == 0) m_message_pages[level][wide] = page;
    }
}

GuiPage* Gui::GetPage(const char* name) const
{
    if (!name) return nullptr;
    // Names are matched by a checksum that ignores case. If two pages share a name, the one
    // earlier in the list is found, and PrioritizePage can change that order.
    const uint32_t key = CRC32NoCase(name);
    for (GuiPage* page : m_pages)
        if (page->GetNameCRC() == key) return page;
    return nullptr;
}

bool Gui::IsCurrentPage(const char* name) const
{
    return m_current && name && m_current->GetName() && strcasecmp(m_current->GetName(), name) == 0;
}

bool Gui::IsHistoryPage(const GuiPage* page) const
{
    if (!page) return false;
    // The walk starts at the current page, so the current page counts as part of its own history.
    for (const GuiPage* p = m_current; p; p = p->GetHistoryPage())
        if (p == page) return true;
    return false;
}

bool Gui::IsVisiblePage(const GuiPage* page) const { return page && page->IsVisible(); }

bool Gui::IsMessagePage(const GuiPage* page) const
{
    // Null has to be refused first, because a message page that was not defined is a null slot and
    // would match.
    if (!page) return false;
    for (const auto& level : m_message_pages)
        if (level[0] == page || level[1] == page) return true;
    return false;
}

// ---- Page switching ----------------------------------------------------------------------------

bool Gui::ShowPage(GuiPage* page)
{
    if (!page) return false;
    // Only makes the page visible; the current page and the history stay as they are.
    page->SetVisible(true, true, false);
    return true;
}

bool Gui::SetCurrentPage(const char* name, bool hide_old, bool show_new)
{
    if (name && std::strcmp(name, "video_boot") == 0 && tvk::GuiHost::Get().IsStreamCapture()) {
        // Put off, not refused: the caller gets false, and AdvanceTime makes the switch later.
        s_pending_boot_video = true;
        return false;
    }
    GuiPage* page = GetPage(name);
    return page && SetCurrentPage(page, hide_old, show_new);
}

// A null page means that no page is current any more. Returns false if the switch is blocked or
// the page is already current. The order inside matters: history first, then leaving the old page,
// then the new page's cursor, backgrounds and focus, and showing it last.
bool Gui::SetCurrentPage(GuiPage* page, bool hide_old, bool show_new)
{
    GuiPage* cur = m_current;
    const bool going_back = cur && cur->GetHistoryPage() == page;
    // While a message box is current, the only ways on are back to the page behind it or to
    // another message box.
    if (cur && IsMessagePage(cur) && !going_back && !IsMessagePage(page)) return false;
    if (page == cur) return false;
    if (cur) {
        // Going back writes no link, so the older page keeps its own history. Opening A again from
        // the chain C, B, A first cuts A out and then puts it in front, which gives A, C, B.
        if (page && !going_back) {
            // A page already further back leaves its old place, so the chain never closes a ring.
            UnlinkFromHistory(page);
            page->SetHistoryPage(cur);
        }
        if (GuiButton* button = cur->GetCurrentButton()) button->OnEventLeave();
        if (hide_old) cur->SetVisible(false, true, false);
    } else if (page) {
        // With nothing current this page starts a new chain, so a link left from an earlier visit
        // is dropped.
        page->SetHistoryPage(nullptr);
    }
    // Set before the focus calls below, so handlers run by a button's enter event already see the
    // new page as current.
    m_current = page;
    LOG("GUI: current page \"%s\"", page && page->GetName() ? page->GetName() : "");
    if (!page) {
        if (m_cursor_area) m_cursor_area->SetVisible(false, true);
        if (m_background_page) m_background_page->SetVisible(false, true, false);
        if (m_background_ingame_page) m_background_ingame_page->SetVisible(false, true, false);
        return true;
    }
    if (m_cursor_area) m_cursor_area->SetVisible(page->IsCursor(), true);
    // A message box leaves the backgrounds alone, so the page it covers keeps its look.
    if (!IsMessagePage(page)) {
        if (m_background_page) m_background_page->SetVisible(page->IsBackground(), true, false);
        if (m_background_ingame_page) m_background_ingame_page->SetVisible(page->IsBackgroundIngame(), true, false);
    }
    // A remembered button gets its enter event if it can be used. If its parent area is hidden the
    // focus goes to the page's first button, and if the button itself is hidden or disabled, to
    // the next one. With no remembered button only a page with a cursor picks one.
    if (GuiButton* button = page->GetCurrentButton()) {
        GuiArea* parent = button->GetParentArea();
        if (parent && !parent->IsVisible()) page->SetCurrentButton(page->GetFirstButton(), 1);
        else if (button->IsVisible() && !button->IsDisabled()) button->OnEventEnter();
        else page->SetCurrentButton(page->GetNextButton(button, 1), 1);
    } else if (page->IsCursor()) {
        page->SetCurrentButton(page->GetFirstButton(), 1);
    }
    if (show_new) page->SetVisible(true, true, going_back);
    return true;
}

bool Gui::BackPage()
{
    if (!m_current) return false;
    // Leaving a message box this way drops its level without running its answer; AnswerMessage is
    // the path that runs it.
    if (m_message_level >= 0) {
        GuiPage* top = m_message_pages[m_message_level][0];
        GuiPage* top_wide = m_message_pages[m_message_level][1];
        if (m_current == top || m_current == top_wide) {
            m_levels[m_message_level] = MessageLevel();
            --m_message_level;
        }
    }
    // On the last page of the chain the history is null, so going back leaves no current page and
    // still returns true.
    return SetCurrentPage(m_current->GetHistoryPage(), true, true);
}

bool Gui::HidePage(GuiPage* page)
{
    if (!page) return false;
    // The current page can't just be hidden, since something must take its place; any other page
    // is cut out of the chain and its neighbours are joined.
    if (page == m_current) return BackPage();
    UnlinkFromHistory(page);
    page->SetVisible(false, true, false);
    return true;
}

// Looks for the page that links to this one and makes it skip over it. The page's own link isn't
// changed, and neither is anything when the page isn't in the chain or is the current one.
void Gui::UnlinkFromHistory(const GuiPage* page)
{
    for (GuiPage* p = m_current; p; p = p->GetHistoryPage()) {
        if (p->GetHistoryPage() != page) continue;
        p->SetHistoryPage(page->GetHistoryPage());
        return;
    }
}

// Clears the state directly instead of going through SetCurrentPage, so no button gets a leave
// event and no older page appears. Open message boxes are dropped unanswered.
void Gui::HidePages(const std::vector<GuiPage*>& pages)
{
    for (GuiPage* page : pages) {
        page->SetVisible(false, true, false);
        if (GuiArea* video = page->GetArea("video", false)) {
            video->SetAttribute("stop", nullptr);
            video->SetAttribute("close_video_file", nullptr);
        }
    }
    if (m_cursor_area) m_cursor_area->SetVisible(false, true);
    m_current = nullptr;
    // Forgotten, not ended: the key capture stays registered and finds no edit.
    m_current_edit = nullptr;
    for (MessageLevel& level : m_levels) level = MessageLevel();
    m_message_level = -1;
}

void Gui::HideHistoryPages()
{
    std::vector<GuiPage*> chain;
    // The chain is collected before anything is hidden, and the search for repeats ends the walk
    // even if the links form a ring.
    for (GuiPage* p = m_current; p && std::find(chain.begin(), chain.end(), p) == chain.end(); p = p->GetHistoryPage())
        chain.push_back(p);
    HidePages(chain);
}

// Passes the whole page list, so pages that are already hidden are handled too.
void Gui::HideVisiblePages() { HidePages(m_pages); }

void Gui::HideMessagePages()
{
    // Each round drops one message level and steps back one page, until an ordinary page or none
    // is current.
    while (m_current && IsMessagePage(m_current) && BackPage()) {
    }
}

// Keeps the list sorted by rising priority, which is also the drawing order within a layer. Among
// equals the moved page goes last and so on top: with 0, 5, 5, 9 a page of priority 5 lands just
// before the 9.
void Gui::PrioritizePage(GuiPage* page, int32_t priority)
{
    if (!page) return;
    auto at = std::find(m_pages.begin(), m_pages.end(), page);
    if (at != m_pages.end()) m_pages.erase(at);
    // Taken after the erase, which invalidates iterators from the removed page on.
    auto after = m_pages.end();
    while (after != m_pages.begin() && (*(after - 1))->GetPriority() > priority) --after;
    m_pages.insert(after, page);
    page->SetPriority(priority);
}

// ---- Message boxes -----------------------------------------------------------------------------

GuiPage* Gui::MessagePage(int32_t level, bool wide) const { return m_message_pages[level][wide ? 1 : 0]; }

// Shared by all ShowErrorMessage forms. False means nothing opened and the answer will never run:
// the levels are used up, the top box already shows the same text, or the page for the next level
// is missing.
bool Gui::OpenMessage(const wchar16* text, uint32_t flags, const MessageLevel& answer, bool safe, int32_t priority)
{
    // The level is -1 with no box open, so the last usable one is kMessageLevels - 1.
    if (m_message_level >= kMessageLevels - 1) return false;
    // Stops an error that is reported again and again from stacking copies of itself. Only the top
    // box is compared.
    if (m_message_level >= 0 && SameText(m_levels[m_message_level].text, text)) return false;
    GuiPage* page = MessagePage(m_message_level + 1, flags & kMessageWide);
    // The page files are expected to define all six pages; without one nothing opens.
    if (!page) return false;
    ++m_message_level;
    m_levels[m_message_level] = answer;
    m_levels[m_message_level].text = text;
    if (GuiText* body = dynamic_cast<GuiText*>(page->GetArea("$confirm", false))) body->SetTextUNICODE(text, safe);
    for (const MessageButton& b : kMessageButtons) {
        GuiButton* button = page->GetButton(b.name, false);
        if (!button) continue;
        const bool own = flags & b.own_bit;
        uint32_t id = own ? b.own_text : kTextOk;
        if (!own && std::strcmp(b.name, "$confirm_no") == 0) id = kTextCancel;
        button->SetTextID(id);
        button->SetVisible((flags & b.bits) != 0, false);
    }
    // The low 16 bits name the kind of buttons and decide the focus. For yes/no and OK/cancel the
    // focus starts on "$confirm_no" unless kMessageYesFirst is given.
    const uint32_t kind = flags & 0xFFFF;
    const char* focus = nullptr;
    if (kind & (GUI_MSG_YES_NO | GUI_MSG_OK_CANCEL)) focus = (flags & kMessageYesFirst) ? "$confirm_yes" : "$confirm_no";
    else if (kind & (GUI_MSG_ACCEPT | GUI_MSG_OK)) focus = "$confirm_accept";
    else if (kind & (GUI_MSG_BACK | GUI_MSG_CANCEL)) focus = "$confirm_back";
    // A box without buttons gets neither cursor nor focus.
    page->SetCursor(focus != nullptr);
    if (focus) page->SetCurrentButton(focus, 1);
    else page->SetCurrentButton(static_cast<GuiButton*>(nullptr), 1);
    PrioritizePage(page, priority);
    // The old page isn't hidden, so it stays visible behind the box; raising the priority just
    // before puts the box over it within the same layer.
    SetCurrentPage(page, false, true);
    if (m_menu_sound) m_pending_sounds |= kSoundSelection;
    return true;
}

// Each of the three forms fills in one kind of answer (a button, a pair of event names or a
// callback) and leaves the rest empty. AnswerMessage tests each kind in turn.
bool Gui::ShowErrorMessage(const wchar16* text, uint32_t flags, GuiButton* button, bool safe, int32_t priority)
{
    MessageLevel answer;
    answer.button = button;
    return OpenMessage(text, flags, answer, safe, priority);
}

bool Gui::ShowErrorMessage(const wchar16* text, uint32_t flags, const char* accept_event, const char* back_event,
                           bool safe, int32_t priority)
{
    MessageLevel answer;
    answer.accept_event = accept_event;
    answer.back_event = back_event;
    return OpenMessage(text, flags, answer, safe, priority);
}

bool Gui::ShowErrorMessage(const wchar16* text, uint32_t flags, MessageCallback callback, bool safe, int32_t priority)
{
    MessageLevel answer;
    answer.callback = callback;
    return OpenMessage(text, flags, answer, safe, priority);
}

bool Gui::ShowErrorMessage(uint32_t text_id, uint32_t flags, GuiButton* button, int32_t priority)
{
    // Texts from the database are always passed with the safe flag set; only the forms that take a
    // text let the caller choose.
    return ShowErrorMessage(TextDatabase::GetText(text_id), flags, button, true, priority);
}

bool Gui::ShowErrorMessage(uint32_t text_id, uint32_t flags, const char* accept_event, const char* back_event,
                           int32_t priority)
{
    return ShowErrorMessage(TextDatabase::GetText(text_id), flags, accept_event, back_event, true, priority);
}

bool Gui::ShowErrorMessage(uint32_t text_id, uint32_t flags, MessageCallback callback, int32_t priority)
{
    return ShowErrorMessage(TextDatabase::GetText(text_id), flags, callback, true, priority);
}

// Closes the top box and then tells whoever opened it. With no box open it does nothing and
// returns true.
bool Gui::AnswerMessage(bool accepted)
{
    if (m_message_level < 0) return true;
    // Copied before the level is cleared, because a handler below may open a new box that reuses
    // the same slot.
    const MessageLevel answer = m_levels[m_message_level];
    m_levels[m_message_level] = MessageLevel();
    --m_message_level;
    // The page behind the box becomes current before any handler runs, so event names are looked
    // up on that page and a new box opens on top of it.
    SetCurrentPage(m_current ? m_current->GetHistoryPage() : nullptr, true, true);
    if (answer.button) {
        if (accepted) answer.button->OnEventAccept();
        else answer.button->OnEventBack();
    }
    const char* event_name = accepted ? answer.accept_event : answer.back_event;
    if (event_name && m_current) {
        if (GuiEvent* event = m_current->GetEvent(event_name, false)) event->Run(m_current);
    }
    if (answer.callback) answer.callback(accepted);
    return true;
}

// Only queues the input; it reaches a page in DeliverMessages during AdvanceTime.
void Gui::PushMessageArray(uint32_t type, int32_t a, int32_t b)
{
    GUI_MESSAGE message;
    message.Init(type, a, b);
    m_messages.push_back(message);
}

// ---- Commands ----------------------------------------------------------------------------------

bool Gui::SetAttribute(const char* word, const char* value)
{
    if (!word) return false;
    const auto is = [word](const char* w) { return std::strcmp(word, w) == 0; };
    bool flag = false;
    if (is("show")) return ShowPage(GetPage(value));
    if (is("hide")) return HidePage(GetPage(value));
    if (is("back")) return BackPage();
    if (is("page")) return SetCurrentPage(value, true, true);
    if (is("edit")) return SetCurrentEdit(value);
    if (is("keyboard_done")) {
        // The keyboard page is left first, even if no edit is waiting. The edit's pointer is kept
        // aside because ending the edit clears the member, and the accept event runs last, when
        // the text is already in place.
        BackPage();
        GuiEdit* edit = m_current_edit;
        if (!edit) return false;
        edit->SetTextASCII(value, false);
        SetCurrentEdit(static_cast<GuiEdit*>(nullptr));
        edit->OnEventAccept();
        return true;
    }
    if (is("keyboard_back")) {
        BackPage();
        GuiEdit* edit = m_current_edit;
        if (!edit) return false;
        SetCurrentEdit(static_cast<GuiEdit*>(nullptr));
        edit->OnEventBack();
        return true;
    }
    if (is("hide_message_pages")) return HideMessagePages(), true;
    if (is("hide_history_pages")) return HideHistoryPages(), true;
    if (is("hide_visible_pages")) return HideVisiblePages(), true;
    // Moves the focus to the button remembered by the focused button's parent area. Returns true
    // even when there is nothing to go back to.
    if (is("return")) {
        GuiButton* button = m_current ? m_current->GetCurrentButton() : nullptr;
        GuiArea* parent = button ? button->GetParentArea() : nullptr;
        if (parent && parent->GetHistoryButton()) m_current->SetCurrentButton(parent->GetHistoryButton(), 1);
        return true;
    }
    for (const auto& [w, direction] : {std::pair{"button", 1}, std::pair{"button_left", 2}, std::pair{"button_right", 3}})
        if (is(w)) return m_current && m_current->SetCurrentButton(value, direction);
    // An unreadable value leaves the box open and returns false.
    if (is("confirm")) return guiParseBool(value, flag) && AnswerMessage(flag);
    // The result says whether the value could be read, not what it was: "false" turns the switch
    // off and returns true.
    if (is("menu_mouse_enabled")) return guiParseBool(value, flag) && (m_menu_mouse = flag, true);
    if (is("menu_stick_enabled")) return guiParseBool(value, flag) && (m_menu_stick = flag, true);
    if (is("menu_input_enabled")) return guiParseBool(value, flag) && (m_menu_input = flag, true);
    if (is("menu_sound_enabled")) return guiParseBool(value, flag) && (m_menu_sound = flag, true);
    if (is("forget_texture")) return ForgetTexture(value);
    if (is("reload_texture")) return ReloadTexture(value, false, 0);
    if (is("forget_font")) return ForgetFont(value);
    if (is("reload_font")) return ReloadFont(value);
    if (is("play_camera_animation")) {
        char buffer[kGuiValueSize] = {};
        tvk::CopyTruncated(buffer, sizeof buffer, value);
        // Splits the value at the first space or comma. "intro, menu" gives the animation "intro"
        // and the page "menu"; "intro" alone passes null for the page.
        char* page = std::strpbrk(buffer, " ,");
        if (page) *page++ = 0;
        while (page && (*page == ' ' || *page == ',')) ++page;
        PlayCameraAnimation(buffer, page && *page ? page : nullptr);
        return true;
    }
    if (is("stop_camera_animation")) return StopCameraAnimation(), true;
    return false;
}

// ---- Flags -------------------------------------------------------------------------------------

void Gui::SetTimeEnabled(bool on)
{
    // The wish is always remembered, but while forced frames are running it takes effect only when
    // they end.
    m_time_requested = on;
    if (m_forced_time_frames == 0) m_time_enabled = on;
}

void Gui::ForceEnableFor15Frames()
{
    // Calling it again starts the count over at 15.
    m_forced_time_frames = kForcedTimeFrames;
    m_time_enabled = true;
}

void Gui::PlayMenuSound(uint32_t bits)
{
    // Only collects bits; the sound is chosen at the end of the frame.
    if (m_menu_sound) m_pending_sounds |= bits;
}

// ---- Per frame ---------------------------------------------------------------------------------

void Gui::AdvanceTime(float dt)
{
    RunQueuedCalls();
    // The fifteenth frame after forcing brings the count to zero and puts back the state last
    // requested, including a request made in the meantime.
    if (m_forced_time_frames > 0 && --m_forced_time_frames == 0) m_time_enabled = m_time_requested;
    if (s_pending_boot_video && !tvk::GuiHost::Get().IsStreamCapture()) {
        s_pending_boot_video = false;
        SetCurrentPage("video_boot", true, true);
    }
    m_controller->AdvanceTime(dt);
    UpdateCameraAnimation(dt);
    if (m_menu_input && m_message_processing) DeliverMessages();
    // Set again in every frame, so clearing the flag holds delivery back for one frame only.
    m_message_processing = true;
    // Goes by index because opening a message box from a page moves entries in this list, which
    // would break iterators.
    for (size_t i = 0; i < m_pages.size(); ++i) m_pages[i]->AdvanceTime(dt);
    UpdateTooltip(dt);
    if (m_cursor_area) m_cursor_area->AdvanceTime(dt);
    // Comes last so that the sounds asked for by input and pages in this frame are all taken into
    // account.
    PlayPendingSounds();
}

void Gui::DeliverMessages()
{
    for (const GUI_MESSAGE& message : m_messages) {
        // Read again for each message, because an earlier one may have switched pages. Without a
        // current page the rest of the messages are not delivered.
        GuiPage* page = m_current;
        if (!page) return;
        float x = 0.0f, y = 0.0f;
        GetVirtualMousePosition(x, y);
        // Keys are handled before the mouse switch is tested, so turning the menu mouse off
        // doesn't stop them.
        if (message.type == GUI_MESSAGE::KEY) {
            page->OnKeyDown(x, y, message.a);
            continue;
        }
        if (!m_menu_mouse) continue;
        switch (message.type) {
        case GUI_MESSAGE::LBUTTON_DOWN: page->OnLButtonDown(x, y); break;
        case GUI_MESSAGE::LBUTTON_UP: page->OnLButtonUp(x, y); break;
        case GUI_MESSAGE::LBUTTON_DBLCLK: page->OnLButtonDblClk(x, y); break;
        case GUI_MESSAGE::RBUTTON_DOWN: page->OnRButtonDown(x, y); break;
        case GUI_MESSAGE::RBUTTON_UP: page->OnRButtonUp(x, y); break;
        case GUI_MESSAGE::RBUTTON_DBLCLK: page->OnRButtonDblClk(x, y); break;
        case GUI_MESSAGE::MOUSE_MOVE:
            SetPhysicalMousePosition(message.a, message.b);
            page->OnMouseMove(x, y);
            break;
        case GUI_MESSAGE::MOUSE_WHEEL: page->OnMouseWheel(x, y, message.a); break;
        default: break;
        }
    }
}

void Gui::PlayPendingSounds()
{
    const uint32_t pending = m_pending_sounds;
    // Cleared before the tests, so a muted or suppressed sound is dropped and doesn't play in a
    // later frame.
    m_pending_sounds = 0;
    m_last_menu_sound = nullptr;
    if (!m_menu_sound || (pending & kSoundSuppress)) return;
    // One sound per frame at most: if both bits are set, selection wins over press.
    const char* path = (pending & kSoundSelection) ? kSelectionSound : (pending & kSoundPress) ? kPressSound : nullptr;
    m_last_menu_sound = path;
    Sound* sound = path ? Sound::GetGlobal(path) : nullptr;
    if (sound)
        if (SoundController* controller = SoundController::GetInstance())
            controller->Play2DSound(sound, kMenuSoundVolume, 0.0f);
}

void Gui::Render()
{
    tvk::GuiCanvas& canvas = *m_canvas;
    uint32_t width = 0, height = 0;
    // Done before any page is drawn, so a changed screen size already counts in this frame.
    if (canvas.GetScreenSize(width, height)) SetPhysicalViewport(width, height);
    canvas.SetGuiMode(tvk::GuiCanvas::kModePlain);
    RenderBlurScreenshot();
    canvas.SetGuiMode(tvk::GuiCanvas::kModePlain);
    const VECTOR4 screen(0.0f, 0.0f, m_virtual_width, kVirtualHeight);
    // The standard pages (layer 1) and the tooltip go on the camera animation's plane.
    const auto camera_space = [this, &canvas] {
        if (!m_camera_playing) return;
        canvas.SetGuiMode(tvk::GuiCanvas::kModeCamera);
        canvas.SetViewProjMatrix(m_page_view_matrix, m_projection_matrix);
    };
    // One pass over the list per layer, so a page's layer outweighs its priority; priority orders
    // pages only within the same layer.
    for (uint32_t layer = 0; layer < 3; ++layer) {
        // Needed in every pass, because layer 1 may leave the canvas in camera mode and layer 2
        // must be drawn plain.
        canvas.SetGuiMode(tvk::GuiCanvas::kModePlain);
        if (layer == 1) camera_space();
        for (size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i]->GetLayer() == layer) m_pages[i]->Render(1.0f, screen);
    }
    // The last pass went back to plain mode, so the camera's plane is set once more for the
    // tooltip.
    camera_space();
    if (m_tooltip_area) m_tooltip_area->Render(1.0f, screen);
    canvas.SetGuiMode(tvk::GuiCanvas::kModePlain);
    // Drawn last and in plain mode, so the cursor lies over everything and isn't moved by the
    // camera animation.
    RenderCursor();
}

void Gui::LoadingFrame(float dt)
{
    // Held for the whole frame so that a page being registered on another thread can't change the
    // list halfway. The mutex isn't recursive, so nothing run by this frame may call InsertPage.
    std::lock_guard<std::mutex> lock(m_page_lock);
    AdvanceTime(dt);
    Render();
}
