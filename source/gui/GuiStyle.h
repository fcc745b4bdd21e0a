// GuiStyle.h: a named, reusable set of attribute values (`GuiStyle`).
//
//   <style name="menu_button" font="dejavu" font_size="34" align="cc" color="ff2a3a5a"/>
//   <button name="play" style="menu_button" text_id="1003"/>
//
// A style keeps every attribute written on it (other than its own "name", "platform" and
// "version") by its exact name, in the order first written; writing a name again replaces the
// value in place. Applying the style (`Run`, through an element's "style" attribute) sets each
// stored attribute on the element in that order, as if written there at that point: attributes
// written after "style" on the element win. A style may name another style ("style" is just a
// stored attribute); style runs nest at most `kMaxNesting` deep, so a style that names itself,
// directly or through others, ends there instead of recursing without end. Styles belong to the
// page that declares them. Main thread (and the page's builder).
#pragma once

#include <vector>

#include "gui/GuiElement.h"
#include "gui/GuiRecords.h"

class GuiPage;

class GuiStyle : public GuiElement {
public:
    static constexpr int32_t kMaxNesting = 8;

    explicit GuiStyle(GuiPage* page = nullptr) : m_page(page) {}

    // Stores the attribute (always true), or takes "name", "platform" and "version" itself.
    bool SetAttribute(const char* name, const char* value) override;
    // The element's own attributes, then the stored value of exactly that name.
    bool GetAttribute(const char* name, char* buffer, size_t size = kGuiValueSize) override;
    // Sets every stored attribute on the element, in order; answers are ignored.
    void Run(GuiElement* element) const;

    const std::vector<GUI_ATTRIBUTE>& GetAttributes() const { return m_attributes; }
    GuiPage* GetParentPage() const { return m_page; }
    void SetParentPage(GuiPage* page) { m_page = page; }

    // The depth of style runs on this thread (0 outside any), for tests.
    static int32_t GetRunDepth();

private:
    std::vector<GUI_ATTRIBUTE> m_attributes;
    GuiPage* m_page = nullptr;
};
