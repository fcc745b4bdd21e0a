#include "gui/GuiPageFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "files/XMLClass.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiButton.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"

namespace tvk {

namespace {

// Element kinds whose classes come with the GUI widgets.
constexpr const char* kUnbuiltKinds[] = {"style",    "skin",   "animation", "video",  "progress",
                                         "edit",     "credits", "slider",   "choice", "table"};

std::mutex& SkippedLock()
{
    static std::mutex lock;
    return lock;
}
std::set<std::string>& SkippedKinds()
{
    static std::set<std::string> kinds;
    return kinds;
}

bool Is(const XMLElement* element, const char* name)
{
    return element->GetName() && std::strcmp(element->GetName(), name) == 0;
}

// Logs the first element of a kind whose class is not built; true for such kinds.
bool SkipUnbuilt(const XMLElement* element)
{
    for (const char* kind : kUnbuiltKinds) {
        if (!Is(element, kind)) continue;
        std::lock_guard<std::mutex> lock(SkippedLock());
        if (SkippedKinds().insert(kind).second) LOG("GUI: \"%s\" elements are skipped (not built yet)", kind);
        return true;
    }
    return false;
}

}  // namespace

void GuiPageBuilder::ResetSkippedKinds()
{
    std::lock_guard<std::mutex> lock(SkippedLock());
    SkippedKinds().clear();
}

void GuiPageBuilder::ApplyAttributes(GuiElement& target, XMLElement* element)
{
    for (XMLAttribute* a = element->GetFirstAttribute(); a; a = a->GetNextAttribute())
        if (a->GetName()) target.SetAttribute(a->GetName(), a->GetValue());
}

void GuiPageBuilder::ReadPage(XMLElement* root)
{
    ReadResources(root);
    ReadChildren(nullptr, root);
    ApplyAttributes(m_page, root);
}

void GuiPageBuilder::ReadResources(XMLElement* element)
{
    // Passes in order: styles, events, actions, skins, animations.
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "style")) SkipUnbuilt(child);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "event")) m_page.InsertEvent(child);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "action")) m_page.InsertAction(child);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "skin") || Is(child, "animation")) SkipUnbuilt(child);
}

void GuiPageBuilder::ReadChildren(GuiArea* parent, XMLElement* element)
{
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        if (!child->GetName()) continue;  // a comment
        if (Is(child, "include")) InsertInclude(parent, child);
        else if (Is(child, "area")) InsertArea(parent, child);
        else if (Is(child, "text")) InsertText(parent, child);
        else if (Is(child, "button")) InsertButton(parent, child);
        else if (!Is(child, "style") && !Is(child, "skin") && !Is(child, "animation")) SkipUnbuilt(child);
    }
}

template <class T>
T* GuiPageBuilder::Attach(GuiArea* parent, std::unique_ptr<T> child, bool button)
{
    if (!child->IsAccepted()) return nullptr;
    T* attached = child.get();
    if (button) {
        auto& list = parent ? parent->GetButtonArray() : m_page.GetButtonArray();
        list.emplace_back(static_cast<GuiButton*>(child.release()));
    } else {
        auto& list = parent ? parent->GetAreaArray() : m_page.GetAreaArray();
        list.emplace_back(static_cast<GuiArea*>(child.release()));
    }
    return attached;
}

GuiArea* GuiPageBuilder::InsertArea(GuiArea* parent, XMLElement* element)
{
    auto area = std::make_unique<GuiArea>(&m_page, parent);
    ReadResources(element);
    ReadChildren(area.get(), element);
    ApplyAttributes(*area, element);
    return Attach(parent, std::move(area), false);
}

GuiArea* GuiPageBuilder::InsertText(GuiArea* parent, XMLElement* element)
{
    auto text = std::make_unique<GuiText>(&m_page, parent);
    ApplyAttributes(*text, element);
    return Attach(parent, std::move(text), false);
}

GuiButton* GuiPageBuilder::InsertButton(GuiArea* parent, XMLElement* element)
{
    auto button = std::make_unique<GuiButton>(&m_page, parent);
    ApplyAttributes(*button, element);
    return Attach(parent, std::move(button), true);
}

GuiArea* GuiPageBuilder::InsertInclude(GuiArea* parent, XMLElement* element)
{
    GuiElement include;
    ApplyAttributes(include, element);
    const char* path = include.GetName();
    if (!include.IsAccepted() || !path) return nullptr;
    char normal[260] = {};
    CopyTruncated(normal, sizeof normal, path);
    NormalizePath(normal);
    if (int32_t(m_includes.size()) >= Gui::kMaxIncludeDepth ||
        std::find(m_includes.begin(), m_includes.end(), normal) != m_includes.end()) {
        LOG("GUI: include refused, nested too deep or including itself (%s)", path);
        return nullptr;
    }
    FileObject file(path, FOM_READ);
    if (!file.IsValid()) return nullptr;
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    XMLClass xml;
    if (xml.Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0) != 0) {
        LOG("XML syntax error (%s)", path);
        return nullptr;
    }
    if (!xml.GetName() || std::strcmp(xml.GetName(), "area") != 0) {
        LOG("XML file does not start with <area> tag (%s)", path);
        return nullptr;
    }
    m_includes.push_back(normal);
    GuiArea* area = InsertArea(parent, &xml);
    m_includes.pop_back();
    return area;
}

}  // namespace tvk
