// ControllerSections: hands every "controller" element of a template-like document (the root
// itself, or within the sections below it) to a controller, as an actor template's reader does.
#pragma once

#include <string_view>

#include "files/XMLElement.h"
#include "input/BaseController.h"

namespace tvk::test {

// Template sections nest a few levels ("ai", "player", "singleplayer" ...); deeper elements are not
// read.
inline void ParseControllerSections(csBaseController& controller, XMLElement& element, int depth = 0)
{
    constexpr int kMaxSectionDepth = 4;
    const char* name = element.GetName();
    if (name && std::string_view(name) == "controller") {
        controller.ParseXMLElement(&element);
        return;
    }
    if (depth >= kMaxSectionDepth) return;
    for (XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement())
        ParseControllerSections(controller, *child, depth + 1);
}

}  // namespace tvk::test
