// Fuzz target: an event's command text, parsed and run on a page with an area, a button and an
// action to address, the game's side recorded.
#include <string>

#include "gui/GuiButton.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tvk::test::GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p" cursor="1"><event name="e">time = "5";</event>
        <action name="accept" on_action="e"/><area name="a" data="1"/><text name="t" text="x"/>
        <button name="b" position="0,0" size="100,40"/></page>)");
    if (!page) __builtin_trap();
    f.gui->SetCurrentPage(page, true, true);
    f.host.values["core state"] = "MainMenu";
    f.host.values["options -1.x"] = "1";
    GuiEvent event(page);
    event.SetContent(text.c_str());
    event.Run(page->GetButton("b", false));
    event.Run(page);
    return 0;
}
