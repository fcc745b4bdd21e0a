// GuiPageFile.h: the page file: building a page, its areas and included area files from XML.
//
//   <page name="mainmenu" cursor="1" on_show="shown">
//     <event name="shown">$GUI.page = "mainmenu";</event>
//     <action name="back" on_action="shown"/>
//     <area name="frame" position="0c,0c" size="50%,50%" color="ff202020">
//       <text name="title" text_id="100" font="dejavu" align="cc"/>
//       <button name="play" text_id="101" on_accept="play"/>
//     </area>
//     <include name="gui\common\footer.xml"/>
//   </page>
//
// A page, an area and the root "area" of an included file are read in six passes over the
// element's children, so that what later elements name already exists: "style", "event",
// "action", "skin" and "animation" children go to the owning page (names are page-wide), then the
// other children in document order: "include", "area" and "text" become areas, "button" a button.
// Only then are the element's own attributes applied, in document order. A child whose "platform"
// or "version" rejects it is deleted. Element kinds whose classes are not built ("style", "skin",
// "animation", "video", "progress", "edit", "credits", "slider", "choice", "table") are skipped,
// each logged once.
//
// An "include" reads the area file named by its "name" attribute through the file system;
// includes nest at most 16 deep, and a file already open in the chain of includes is refused (a
// file including itself would otherwise recurse without end). A missing file, a parse error or a
// root other than "area" adds nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

class GuiArea;
class GuiButton;
class GuiElement;
class GuiPage;
class XMLElement;

namespace tvk {

class GuiPageBuilder {
public:
    explicit GuiPageBuilder(GuiPage& page) : m_page(page) {}

    // Fills the page from its root element ("page").
    void ReadPage(XMLElement* root);
    // The new child of `parent` (none: a top-level child of the page), or none when rejected.
    GuiArea* InsertArea(GuiArea* parent, XMLElement* element);
    GuiArea* InsertText(GuiArea* parent, XMLElement* element);
    GuiButton* InsertButton(GuiArea* parent, XMLElement* element);
    GuiArea* InsertInclude(GuiArea* parent, XMLElement* element);

    // The kinds skipped so far (each logged once per program), for tests.
    static void ResetSkippedKinds();

private:
    // The page resources of the element's children (events, actions; the rest is skipped).
    void ReadResources(XMLElement* element);
    // The area and button children, in document order.
    void ReadChildren(GuiArea* parent, XMLElement* element);
    // Applies the element's attributes in order.
    static void ApplyAttributes(GuiElement& target, XMLElement* element);
    template <class T>
    T* Attach(GuiArea* parent, std::unique_ptr<T> child, bool button);

    GuiPage& m_page;
    // Normalised names of the included files open now, outermost first.
    std::vector<std::string> m_includes;
};

}  // namespace tvk
