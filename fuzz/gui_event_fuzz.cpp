// Fuzz target: event command texts, parsed and run on pages that address each other. The input's
// parts (cut at "\n--8<--\n") are the events "e", "e1", "e2" and "e3" of each of four pages, the
// show, hide, back and time events of every page, so events may run events and switch pages. "e"
// runs first on a button and on its page; then the pages are switched, shown, hidden and left by
// the manager's page commands (a ring of pages among them), the game's side recorded. A hang is a
// failure: `make fuzz` gives each input a time-out.
#include <string>
#include <string_view>
#include <vector>

#include "gui/GuiButton.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kCut = "\n--8<--\n";
    const char* const kEvents[] = {"e", "e1", "e2", "e3"};
    std::string texts[4];
    size_t at = 0;
    for (size_t i = 0; i < 4 && at != std::string_view::npos; ++i) {
        const size_t cut = i < 3 ? input.find(kCut, at) : std::string_view::npos;
        texts[i] = input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at);
        at = cut == std::string_view::npos ? cut : cut + kCut.size();
    }
    tvk::test::GuiFixture f;
    f.host.values["core state"] = "MainMenu";
    f.host.values["options -1.x"] = "1";
    std::vector<GuiPage*> pages;
    for (const char* name : {"p", "q", "r", "s"}) {
        GuiPage* page = f.AddPage(std::string("<page name=\"") + name + R"(" cursor="1" blur_time="0.2"
            on_show="e1" on_hide="e2" on_back="e3" on_time="e" time="0.1">
            <event name="e"/><event name="e1"/><event name="e2"/><event name="e3"/>
            <action name="accept" on_action="e"/><area name="a" data="1"/><text name="t" text="x"/>
            <button name="b" position="0,0" size="100,40"/></page>)");
        if (!page) __builtin_trap();
        for (size_t i = 0; i < 4; ++i) page->GetEvent(kEvents[i], false)->SetContent(texts[i].c_str());
        pages.push_back(page);
    }
    GuiPage* page = pages.front();
    f.gui->SetCurrentPage(page, true, true);
    GuiEvent* event = page->GetEvent("e", false);
    event->Run(page->GetButton("b", false));
    event->Run(page);
    f.WalkPages(pages);
    f.gui->HideVisiblePages();
    return 0;
}
