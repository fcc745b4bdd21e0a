// Fuzz target: a page file through `Gui::InsertPage`, with up to seven more files (the input's
// parts after "\n--8<--\n" become gui\fuzz\inc1.xml .. inc7.xml of a run folder in memory) that the
// pages may include, any number of times; a part whose root is "page" is a page of its own too.
// The first page is fitted, shown, driven with every key and mouse message, advanced and drawn,
// and every widget of it is worked by its own operations (typing, drags, scrolling, credits,
// videos); then all the pages run their events and are switched, shown, hidden and left by the
// manager's page commands. A hang is a failure: `make fuzz` gives each input a time-out.
#include <string>
#include <string_view>
#include <vector>

#include "core/pc/ObjectCreatorPC.h"
#include "files/XMLClass.h"
#include "gui/Gui.h"
#include "gui/GuiChoice.h"
#include "gui/GuiCredits.h"
#include "gui/GuiEdit.h"
#include "gui/GuiPage.h"
#include "gui/GuiSlider.h"
#include "gui/GuiTable.h"
#include "gui/GuiVideo.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

namespace {

// Works a widget by its own operations, then its children.
void Work(Gui& gui, GuiArea* area)
{
    if (auto* edit = dynamic_cast<GuiEdit*>(area)) {
        gui.SetCurrentEdit(edit);
        for (const char* word : {"a", "space", "Z", "caps", "q", "backspace", "7"}) edit->SetAttribute("char", word);
        Gui::EditKeyEventCallback(30, true);
        Gui::EditKeyEventCallback(55, true);
        gui.SetCurrentEdit(static_cast<GuiEdit*>(nullptr));
    } else if (auto* credits = dynamic_cast<GuiCredits*>(area)) {
        credits->SetAttribute("play", "");
        for (int i = 0; i < 8; ++i) credits->AdvanceTime(1.5f);
    } else if (auto* video = dynamic_cast<GuiVideo*>(area)) {
        video->SetAttribute("open_video_file", "");
        video->AdvanceTime(0.1f);
        video->SetAttribute("close_video_file", "");
    } else if (auto* choice = dynamic_cast<GuiChoice*>(area)) {
        choice->OnAreaNext();
        choice->OnMouseWheel(choice->GetCurrentQuad().x + 1, choice->GetCurrentQuad().y + 1, -120);
        choice->SetAttribute("count", "2");
    } else if (auto* slider = dynamic_cast<GuiSlider*>(area)) {
        const VECTOR4 thumb = slider->GetThumbRect();
        slider->OnLButtonDown(thumb.x + 1, thumb.y + 1);
        slider->OnMouseMove(thumb.z + 100, thumb.y);
        slider->OnLButtonUp(0, 0);
    } else if (auto* table = dynamic_cast<GuiTable*>(area)) {
        table->PushRow(7);
        table->PushValue(3);
        table->PushTextASCII("fuzz", false);
        table->Update();
        const VECTOR4 thumb = table->GetThumbRect();
        table->OnLButtonDown(thumb.x + 1, thumb.y + 1);
        table->OnMouseMove(thumb.x, thumb.w + 50);
        table->OnLButtonUp(0, 0);
        table->SetIndex(99);
    }
    for (size_t i = 0; i < area->GetAreaArray().size(); ++i) Work(gui, area->GetAreaArray()[i].get());
    for (size_t i = 0; i < area->GetButtonArray().size(); ++i) Work(gui, area->GetButtonArray()[i].get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kCut = "\n--8<--\n";
    constexpr size_t kParts = 8;
    std::string_view parts[kParts];
    size_t count = 0, at = 0;
    while (count < kParts) {
        const size_t cut = count + 1 < kParts ? input.find(kCut, at) : std::string_view::npos;
        parts[count++] = input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at);
        if (cut == std::string_view::npos) break;
        at = cut + kCut.size();
    }
    tvk::test::FuzzRunFolder("gui_page");
    for (size_t i = 1; i < kParts; ++i) {
        const std::string name = "gui/fuzz/inc" + std::to_string(i) + ".xml";
        tvk::test::WriteFuzzInput("gui_page", name.c_str(), reinterpret_cast<const uint8_t*>(parts[i].data()),
                                  i < count ? parts[i].size() : 0);
    }
    XMLClass document;
    if (document.Read(parts[0], 0) != 0 || !document.GetName()) return 0;
    tvk::test::GuiFixture f;
    GuiPage* page = f.gui->InsertPage(&document);
    if (!page) return 0;
    std::vector<GuiPage*> pages = {page};
    for (size_t i = 1; i < count; ++i) {
        XMLClass other;
        if (other.Read(parts[i], 0) != 0 || !other.GetName() || std::string_view(other.GetName()) != "page") continue;
        if (GuiPage* more = f.gui->InsertPage(&other)) pages.push_back(more);
    }
    // Videos open their files through the PC media player.
    ObjectCreatorPC creator;
    g_object_creator = &creator;
    f.gui->SetCurrentQuad();
    f.gui->SetCurrentPage(page, true, true);
    for (int frame = 0; frame < 12; ++frame) {
        float x = 0.0f, y = 0.0f;
        f.gui->GetVirtualMousePosition(x, y);
        page->OnKeyDown(x, y, frame % 16);
        page->OnMouseMove(float(frame * 97 % 1280), float(frame * 53 % 720));
        page->OnLButtonDown(x, y);
        page->OnLButtonUp(x, y);
        page->OnRButtonDown(x, y);
        page->OnMouseWheel(x, y, 1);
        f.Frames(1, 0.1f);
    }
    for (size_t i = 0; i < page->GetAreaArray().size(); ++i) Work(*f.gui, page->GetAreaArray()[i].get());
    for (size_t i = 0; i < page->GetButtonArray().size(); ++i) Work(*f.gui, page->GetButtonArray()[i].get());
    f.Frames(2, 0.1f);
    f.WalkPages(pages);
    page->OnDestroyText();
    f.gui->HideVisiblePages();
    g_object_creator = nullptr;
    return 0;
}
