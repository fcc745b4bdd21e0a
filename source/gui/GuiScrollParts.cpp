/*
 * Chooses the four areas of a scroll bar, first the GUI's shared ones and then those named by
 * attributes, and tests the pointer against the rectangles the owning widget has laid out.
 */
#include "gui/GuiScrollParts.h"

#include "gui/Gui.h"
#include "gui/GuiLayout.h"
#include "gui/GuiPage.h"

GuiScrollParts::GuiScrollParts()
{
    if (!g_gui) return;
    prev = g_gui->GetAreaPrev();
    next = g_gui->GetAreaNext();
    back = g_gui->GetAreaBack();
    fore = g_gui->GetAreaFore();
}

bool GuiScrollParts::SetArea(GuiPage* page, uint32_t key, const char* name, bool& handled)
{
    GuiArea** slot = key == KEY_AREA_PREV   ? &prev
                     : key == KEY_AREA_NEXT ? &next
                     : key == KEY_AREA_BACK ? &back
                     : key == KEY_AREA_FORE ? &fore
                                            : nullptr;
    // Set before the name is looked at, so an area key with a null name still counts as handled
    // and the widget does not pass it on to its base class.
    handled = slot != nullptr;
    if (!slot || !name) return false;
    if (GuiArea* area = page ? page->GetArea(name, true) : nullptr) *slot = area;
    return true;
}

void GuiScrollParts::Hover(float x, float y)
{
    over_prev = guiInside(prev_rect, x, y);
    over_next = guiInside(next_rect, x, y);
    over_track = guiInside(track_rect, x, y);
    over_thumb = guiInside(thumb_rect, x, y);
}
