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
// other children in document order: "include", "area", "video", "progress", "text", "edit" and
// "credits" become areas, "button", "slider", "choice" and "table" buttons; other names are
// ignored. Only then are the element's own attributes applied, in document order. A widget's own
// children come first: a choice's "item"s, a table's "col"s and then "row"s (and `Update` after
// the attributes), a credits element's "area" and "text" lines; an animation's "key"s. A child
// whose "platform" or "version" rejects it is deleted.
//
// An "include" reads the area file named by its "name" attribute through the file system;
// includes nest at most 16 deep, and a file already open in the chain of includes is refused (a
// file including itself would otherwise recurse without end). A missing file, a parse error or a
// root other than "area" adds nothing. A page holds at most `Gui::kMaxPageAreas` areas and widgets
// and reads at most `Gui::kMaxPageIncludes` included files, however they nest (files including
// each other several times multiply); past either bound the builder builds nothing more and the
// manager refuses the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GuiAnimation;
class GuiArea;
class GuiButton;
class GuiElement;
class GuiPage;
class GuiSkin;
class GuiStyle;
class XMLElement;

namespace tvk {

class GuiPageBuilder {
public:
    explicit GuiPageBuilder(GuiPage& page) : m_page(page) {}

    // Fills the page from its root element ("page").
    void ReadPage(XMLElement* root);
    // Whether the page passed its bound of areas or included files (what it holds is partial).
    bool IsOverBound() const { return m_over_bound; }
    // Page resources: the new one, or none when rejected.
    GuiStyle* InsertStyle(XMLElement* element);
    GuiSkin* InsertSkin(XMLElement* element);
    GuiAnimation* InsertAnimation(XMLElement* element);
    // The new child of `parent` (none: a top-level child of the page), or none when rejected.
    GuiArea* InsertArea(GuiArea* parent, XMLElement* element);
    GuiArea* InsertText(GuiArea* parent, XMLElement* element);
    GuiArea* InsertEdit(GuiArea* parent, XMLElement* element);
    GuiArea* InsertProgress(GuiArea* parent, XMLElement* element);
    GuiArea* InsertVideo(GuiArea* parent, XMLElement* element);
    GuiArea* InsertCredits(GuiArea* parent, XMLElement* element);
    GuiButton* InsertButton(GuiArea* parent, XMLElement* element);
    GuiButton* InsertSlider(GuiArea* parent, XMLElement* element);
    GuiButton* InsertChoice(GuiArea* parent, XMLElement* element);
    GuiButton* InsertTable(GuiArea* parent, XMLElement* element);
    GuiArea* InsertInclude(GuiArea* parent, XMLElement* element);

private:
    // The page resources of the element's children: styles, events, actions, skins, animations.
    void ReadResources(XMLElement* element);
    // The area and button children, in document order.
    void ReadChildren(GuiArea* parent, XMLElement* element);
    // Applies the element's attributes in order.
    static void ApplyAttributes(GuiElement& target, XMLElement* element);
    // Attaches an accepted child to its parent's (or the page's) areas or buttons by its kind.
    template <class T>
    T* Attach(GuiArea* parent, std::unique_ptr<T> child);
    // A widget without children of its own: made, its attributes applied, attached.
    template <class T>
    T* InsertLeaf(GuiArea* parent, XMLElement* element);

    // Counts one more against the bound; false, from then on, once the page passed a bound.
    bool Admit(int32_t& count, int32_t bound);
    bool AdmitArea();

    GuiPage& m_page;
    int32_t m_areas = 0;
    int32_t m_included_files = 0;
    bool m_over_bound = false;
    // Normalised names of the included files open now, outermost first.
    std::vector<std::string> m_includes;
};

}  // namespace tvk
