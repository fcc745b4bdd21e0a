/*
 * Turns a parsed XML tree into the resources, areas and buttons of one page. ReadPage starts the
 * walk, ReadChildren picks an Insert method by tag name, and InsertArea and InsertInclude lead
 * back into ReadChildren for nested content. Areas and widgets are built under a unique_ptr and
 * reach their owner through Attach, which drops those that are not accepted. The two counters, the
 * over-bound flag and the chain of open includes are shared by the whole walk. ReadPage returns
 * nothing, so its caller has to ask IsOverBound afterwards.
 */
#include "gui/GuiPageFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "files/XMLClass.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiButton.h"
#include "gui/GuiChoice.h"
#include "gui/GuiCredits.h"
#include "gui/GuiEdit.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiSkin.h"
#include "gui/GuiSlider.h"
#include "gui/GuiStyle.h"
#include "gui/GuiTable.h"
#include "gui/GuiText.h"
#include "gui/GuiVideo.h"

namespace tvk {

namespace {

// An element may have no name, so the null test has to come before strcmp. The comparison is
// exact, with case.
bool Is(const XMLElement* element, const char* name)
{
    return element->GetName() && std::strcmp(element->GetName(), name) == 0;
}

}  // namespace

// Nothing is reported back, so one attribute that does not fit does not stop those after it.
// Attributes without a name are skipped.
void GuiPageBuilder::ApplyAttributes(GuiElement& target, XMLElement* element)
{
    for (XMLAttribute* a = element->GetFirstAttribute(); a; a = a->GetNextAttribute())
        if (a->GetName()) target.SetAttribute(a->GetName(), a->GetValue());
}

// The flag latches and serves both counters. With a bound of 2 the first two calls return true,
// the third raises the count to 3, sets the flag and returns false, and later calls stop at the
// first test without counting. Passing the include bound therefore also ends the making of areas,
// and the other way round.
bool GuiPageBuilder::Admit(int32_t& count, int32_t bound)
{
    if (m_over_bound) return false;
    if (++count > bound) m_over_bound = true;
    return !m_over_bound;
}

bool GuiPageBuilder::AdmitArea() { return Admit(m_areas, Gui::kMaxPageAreas); }

void GuiPageBuilder::ReadPage(XMLElement* root)
{
    ReadResources(root);
    // A null parent makes Attach use the page's own lists.
    ReadChildren(nullptr, root);
    ApplyAttributes(m_page, root);
}

// There is one loop per kind, because a single loop would make the result depend on document
// order: a skin written above the style it names would be read first. InsertArea calls this too,
// and the results still go to the page.
void GuiPageBuilder::ReadResources(XMLElement* element)
{
    // Passes in order: styles, events, actions, skins, animations.
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "style")) InsertStyle(child);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "event")) m_page.InsertEvent(child);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "action")) m_page.InsertAction(child);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "skin")) InsertSkin(child);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "animation")) InsertAnimation(child);
}

// Results are ignored, so a rejected child does not stop its siblings. Resource tags match nothing
// here and are passed over, since ReadResources has already taken them.
void GuiPageBuilder::ReadChildren(GuiArea* parent, XMLElement* element)
{
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        if (Is(child, "include")) InsertInclude(parent, child);
        else if (Is(child, "area")) InsertArea(parent, child);
        else if (Is(child, "video")) InsertVideo(parent, child);
        else if (Is(child, "progress")) InsertProgress(parent, child);
        else if (Is(child, "text")) InsertText(parent, child);
        else if (Is(child, "edit")) InsertEdit(parent, child);
        else if (Is(child, "credits")) InsertCredits(parent, child);
        else if (Is(child, "button")) InsertButton(parent, child);
        else if (Is(child, "slider")) InsertSlider(parent, child);
        else if (Is(child, "choice")) InsertChoice(parent, child);
        else if (Is(child, "table")) InsertTable(parent, child);
    }
}

// Acceptance is known only once the attributes are applied, so the test follows them. The page
// owns the style and the returned pointer is borrowed; growth of the array moves the owning
// pointers, not the style itself.
GuiStyle* GuiPageBuilder::InsertStyle(XMLElement* element)
{
    auto style = std::make_unique<GuiStyle>(&m_page);
    ApplyAttributes(*style, element);
    if (!style->IsAccepted()) return nullptr;
    m_page.GetStyleArray().push_back(std::move(style));
    return m_page.GetStyleArray().back().get();
}

GuiSkin* GuiPageBuilder::InsertSkin(XMLElement* element)
{
    auto skin = std::make_unique<GuiSkin>(&m_page);
    ApplyAttributes(*skin, element);
    if (!skin->IsAccepted()) return nullptr;
    m_page.GetSkinArray().push_back(std::move(skin));
    return m_page.GetSkinArray().back().get();
}

// Keyframes may be inserted only between the Begin and End calls, and the animation's own
// attributes follow. A rejected animation is destroyed together with its keyframes.
GuiAnimation* GuiPageBuilder::InsertAnimation(XMLElement* element)
{
    auto animation = std::make_unique<GuiAnimation>(&m_page);
    animation->BeginKeyframeParsing();
    for (XMLElement* key = element->GetFirstElement(); key; key = key->GetNextElement())
        if (Is(key, "key")) animation->InsertKeyframe(key);
    animation->EndKeyframeParsing();
    ApplyAttributes(*animation, element);
    if (!animation->IsAccepted()) return nullptr;
    m_page.GetAnimationArray().push_back(std::move(animation));
    return m_page.GetAnimationArray().back().get();
}

// Takes ownership: a rejected child is deleted on return, with all it owns. The list is chosen
// from the static type T, and `if constexpr` discards the other branch, which could not compile
// for a type that is no GuiButton.
template <class T>
T* GuiPageBuilder::Attach(GuiArea* parent, std::unique_ptr<T> child)
{
    if (!child->IsAccepted()) return nullptr;
    // Taken before release() empties the unique_ptr.
    T* attached = child.get();
    // Buttons (and the widgets made from them) go to the button list, other areas to the areas.
    if constexpr (std::is_base_of_v<GuiButton, T>) {
        auto& list = parent ? parent->GetButtonArray() : m_page.GetButtonArray();
        list.emplace_back(child.release());
    } else {
        auto& list = parent ? parent->GetAreaArray() : m_page.GetAreaArray();
        list.emplace_back(child.release());
    }
    return attached;
}

// The area is counted before it is made, so a rejected one still uses up the bound. Its children
// are attached to it before it joins its own parent. Its resources belong to the page and stay
// there even if the area is then rejected.
GuiArea* GuiPageBuilder::InsertArea(GuiArea* parent, XMLElement* element)
{
    if (!AdmitArea()) return nullptr;
    auto area = std::make_unique<GuiArea>(&m_page, parent);
    ReadResources(element);
    ReadChildren(area.get(), element);
    ApplyAttributes(*area, element);
    return Attach(parent, std::move(area));
}

// Child elements of such a widget are not read at all.
template <class T>
T* GuiPageBuilder::InsertLeaf(GuiArea* parent, XMLElement* element)
{
    if (!AdmitArea()) return nullptr;
    auto widget = std::make_unique<T>(&m_page, parent);
    ApplyAttributes(*widget, element);
    return Attach(parent, std::move(widget));
}

GuiArea* GuiPageBuilder::InsertText(GuiArea* parent, XMLElement* element)
{
    return InsertLeaf<GuiText>(parent, element);
}

GuiArea* GuiPageBuilder::InsertEdit(GuiArea* parent, XMLElement* element)
{
    return InsertLeaf<GuiEdit>(parent, element);
}

GuiArea* GuiPageBuilder::InsertProgress(GuiArea* parent, XMLElement* element)
{
    return InsertLeaf<GuiProgress>(parent, element);
}

GuiArea* GuiPageBuilder::InsertVideo(GuiArea* parent, XMLElement* element)
{
    return InsertLeaf<GuiVideo>(parent, element);
}

GuiButton* GuiPageBuilder::InsertButton(GuiArea* parent, XMLElement* element)
{
    return InsertLeaf<GuiButton>(parent, element);
}

// The return converts only because GuiSlider derives from GuiButton, and the same relation makes
// Attach choose the button list.
GuiButton* GuiPageBuilder::InsertSlider(GuiArea* parent, XMLElement* element)
{
    return InsertLeaf<GuiSlider>(parent, element);
}

// Each line is counted like any other area, so a credits element with three texts uses four places
// of the bound.
GuiArea* GuiPageBuilder::InsertCredits(GuiArea* parent, XMLElement* element)
{
    if (!AdmitArea()) return nullptr;
    auto credits = std::make_unique<GuiCredits>(&m_page, parent);
    // The lines, in document order.
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        if (Is(child, "area")) InsertArea(credits.get(), child);
        else if (Is(child, "text")) InsertText(credits.get(), child);
    }
    ApplyAttributes(*credits, element);
    return Attach(parent, std::move(credits));
}

// Items are not counted: a choice takes one place however many it has.
GuiButton* GuiPageBuilder::InsertChoice(GuiArea* parent, XMLElement* element)
{
    if (!AdmitArea()) return nullptr;
    auto choice = std::make_unique<GuiChoice>(&m_page, parent);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "item")) choice->InsertItem(child);
    ApplyAttributes(*choice, element);
    return Attach(parent, std::move(choice));
}

GuiButton* GuiPageBuilder::InsertTable(GuiArea* parent, XMLElement* element)
{
    if (!AdmitArea()) return nullptr;
    auto table = std::make_unique<GuiTable>(&m_page, parent);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "col")) table->InsertCol(child);
    // A second loop, so that all columns exist before the first row even where the document mixes
    // them.
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
        if (Is(child, "row")) table->InsertRow(child);
    ApplyAttributes(*table, element);
    table->Update();
    return Attach(parent, std::move(table));
}

GuiArea* GuiPageBuilder::InsertInclude(GuiArea* parent, XMLElement* element)
{
    // A bare element that only collects the name and the acceptance of the include tag; its
    // attributes do not reach the included area. It also has to outlive `path`, which comes from
    // it.
    GuiElement include;
    ApplyAttributes(include, element);
    const char* path = include.GetName();
    if (!include.IsAccepted() || !path) return nullptr;
    char normal[260] = {};
    CopyTruncated(normal, sizeof normal, path);
    // The normalised form serves only the comparison with the chain; the file is opened and logged
    // under the path as written.
    NormalizePath(normal);
    // If a includes b and b includes a, the chain is {a, b} when a turns up again, and it is
    // refused. Two sibling includes of one file are fine, as the first has left the chain by then.
    if (int32_t(m_includes.size()) >= Gui::kMaxIncludeDepth ||
        std::find(m_includes.begin(), m_includes.end(), normal) != m_includes.end()) {
        LOG("GUI: include refused, nested too deep or including itself (%s)", path);
        return nullptr;
    }
    // Counted after the chain test and before opening, so a refused include costs nothing but a
    // missing file does.
    if (!Admit(m_included_files, Gui::kMaxPageIncludes)) return nullptr;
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
    // The name stays in the chain just while InsertArea reads the file's content, nested includes
    // among it. The failures above return before the push, which keeps push and pop paired.
    m_includes.push_back(normal);
    GuiArea* area = InsertArea(parent, &xml);
    m_includes.pop_back();
    return area;
}

}  // namespace tvk
