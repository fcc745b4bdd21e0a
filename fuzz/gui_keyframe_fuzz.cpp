// Fuzz target: the keys of a GUI animation from arbitrary attribute values. Each input line is
// "time attribute value" (the value is the rest of the line); the keys are read as a page file's
// "key" elements are, and the animation plays on a text area of a shown page (looping when the
// first byte is odd), which sets every value it interpolates, for 24 drawn frames.
#include <string>
#include <string_view>

#include "files/XMLElement.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    tvk::test::GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p" visible="1"><event name="e">$GAME.e = "1";</event>
        <text name="t" position="10,10" size="200,40" text="x"/></page>)");
    if (!page) __builtin_trap();
    auto animation = std::make_unique<GuiAnimation>(page);
    animation->BeginKeyframeParsing();
    size_t at = 0;
    for (int line = 0; line < 64 && at < input.size(); ++line) {
        const size_t end = std::min(input.find('\n', at), input.size());
        const std::string text(input.substr(at, end - at));
        at = end + 1;
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? std::string::npos : text.find(' ', first + 1);
        if (second == std::string::npos) continue;
        XMLElement key("key");
        key.InsertAttribute(new XMLAttribute("time", text.substr(0, first).c_str()));
        key.InsertAttribute(new XMLAttribute(text.substr(first + 1, second - first - 1).c_str(),
                                             text.substr(second + 1).c_str()));
        if (line % 3 == 0) key.InsertAttribute(new XMLAttribute("on_keyframe_event", "e"));
        animation->InsertKeyframe(&key);
    }
    animation->EndKeyframeParsing();
    animation->SetAttribute("name", "fuzz");
    animation->SetAttribute("on_eof", "e");
    if (size > 0 && (data[0] & 1)) animation->SetAttribute("looping", "1");
    page->GetAnimationArray().push_back(std::move(animation));
    GuiArea* area = page->GetArea("t", false);
    if (!area->SetAttribute("play_animation", "fuzz")) __builtin_trap();
    f.Frames(24, 0.137f);
    return 0;
}
