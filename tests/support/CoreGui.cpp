/*
 * Builds the pages as markup strings handed one by one to AddPage, and a text library written and
 * loaded in memory; the queries then report what the GUI shows. They read the global GUI afresh on
 * each call and answer false or an empty string when there is none.
 */
#include "support/CoreGui.h"

#include <string>
#include <vector>

#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "gui/GuiButton.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"

namespace tvk::test {

namespace {

constexpr const char* kPages[] = {
    "startup",   "mainmenu",     "loading",      "loading2",       "score",   "score_gallery", "credits",
    "maplist",   "shooting_gallery", "video_intro", "video_intro_2", "video_outro", "video_final",
    "video_intro_ingame", "video_attract_demo", "sp_ingame", "sp_ingame_dead", "lb_table", "hud",
    "select_device", "$background", "$background_ingame"};
// Each of these gets the same text area and all four buttons, whatever its name says, so Message
// has to go by which buttons are visible.
constexpr const char* kMessagePages[] = {"$confirm_1", "$confirm_1_wide", "$confirm_2",
                                         "$confirm_2_wide", "$confirm_3", "$confirm_3_wide"};
// This order sets both the buttons' rows on the page and the order in which Message lists them.
constexpr const char* kButtons[] = {"$confirm_yes", "$confirm_no", "$confirm_accept", "$confirm_back"};

}  // namespace

CoreGui::CoreGui(std::initializer_list<uint32_t> text_ids)
{
    for (const char* name : kPages) AddPage(std::string("<page name=\"") + name + "\"><area name=\"video\"/></page>");
    AddPage(R"(<page name="newgame"><button name="EASY"/><button name="NORMAL"/><button name="HARD"/></page>)");
    AddPage(R"(<page name="mbox_nobutton"><text name="$msg"/></page>)");
    for (const char* name : kMessagePages) {
        std::string page = std::string("<page name=\"") + name + "\"><text name=\"$confirm\"/>";
        int row = 0;
        // Rows are 40 apart and buttons 20 high, so they do not overlap: the four start at 0, 40,
        // 80 and 120.
        for (const char* button : kButtons)
            page += std::string("<button name=\"") + button + "\" position=\"0," + std::to_string(40 * row++) +
                    "\" size=\"100,20\"/>";
        AddPage(page + "</page>");
    }
    std::vector<TextLibraryEntry> entries;
    for (uint32_t id : text_ids) {
        // Id 4711 gets the text "#4711" and the name "t4711"; copying char by char into UTF-16
        // works because the text is plain ASCII.
        const std::string text = "#" + std::to_string(id);
        entries.push_back({id, "t" + std::to_string(id), std::u16string(text.begin(), text.end())});
    }
    // Without ids no library is loaded and the text database is left as it was.
    if (!entries.empty()) {
        const std::vector<uint8_t> library = WriteTextLibrary(entries, 0);
        if (!g_textdatabase) g_textdatabase = new TextDatabase;
        g_textdatabase->LoadFromMemory(library.data(), uint32_t(library.size()), 0, false);
    }
}

CoreGui::~CoreGui() { TextDatabase_FreeTextLibrary(); }

bool CoreGui::Visible(const char* page) const { return g_gui && g_gui->IsVisiblePage(page); }

bool CoreGui::Current(const char* page) const { return g_gui && g_gui->IsCurrentPage(page); }

std::string CoreGui::Back(const char* page) const
{
    GuiPage* p = g_gui ? g_gui->GetPage(page) : nullptr;
    GuiPage* back = p ? p->GetHistoryPage() : nullptr;
    // A missing GUI, page, history page or name all end in the empty string.
    return back && back->GetName() ? back->GetName() : "";
}

std::string CoreGui::Message() const
{
    GuiPage* page = g_gui ? g_gui->GetCurrentPage() : nullptr;
    if (!page || !g_gui->IsMessagePage(page)) return "";
    std::string out;
    // Cutting each character down to char keeps its value only for ASCII, which the "#<id>" texts
    // are.
    if (GuiText* text = dynamic_cast<GuiText*>(page->GetArea("$confirm", false)))
        for (const wchar16* c = text->GetText().text.get(); c && *c; ++c) out += char(*c);
    for (const char* name : kButtons) {
        GuiButton* button = page->GetButton(name, false);
        // Adding 9 skips "$confirm_", so a visible "$confirm_accept" appends " accept".
        if (button && button->IsVisible()) out += std::string(" ") + (name + 9);
    }
    return out;
}

}  // namespace tvk::test
