// Fuzz target: a page file through `Gui::InsertPage`, with up to three area files it may include
// (the input's parts after "\n--8<--\n" become gui\fuzz\inc1.xml .. inc3.xml of a run folder); the
// page is fitted, shown, driven with every key and mouse message, advanced and drawn.
#include <string>
#include <string_view>

#include "files/XMLClass.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kCut = "\n--8<--\n";
    std::string_view parts[4];
    size_t count = 0, at = 0;
    while (count < 4) {
        const size_t cut = count < 3 ? input.find(kCut, at) : std::string_view::npos;
        parts[count++] = input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at);
        if (cut == std::string_view::npos) break;
        at = cut + kCut.size();
    }
    tvk::test::FuzzRunFolder("gui_page");
    for (size_t i = 1; i < 4; ++i) {
        const std::string name = "gui/fuzz/inc" + std::to_string(i) + ".xml";
        tvk::test::WriteFuzzInput("gui_page", name.c_str(), reinterpret_cast<const uint8_t*>(parts[i].data()),
                                  i < count ? parts[i].size() : 0);
    }
    XMLClass document;
    if (document.Read(parts[0], 0) != 0 || !document.GetName()) return 0;
    tvk::test::GuiFixture f;
    GuiPage* page = f.gui->InsertPage(&document);
    if (!page) return 0;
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
    page->OnDestroyText();
    f.gui->HideVisiblePages();
    return 0;
}
