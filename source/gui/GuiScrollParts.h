// GuiScrollParts.h: the parts of a slider's or a table's scroll bar: the four areas they borrow
// (by default "$area_prev", "$area_next", "$area_back" and "$area_fore" of "$globals"; several
// widgets share them and each sets their state right before it draws them), the rectangles the
// widget lays them out in, and whether the pointer is over each.
#pragma once

#include "foundation/math/Vector.h"
#include "gui/GuiElement.h"
#include "gui/GuiRecords.h"

class GuiArea;
class GuiPage;

struct GuiScrollParts {
    static constexpr uint32_t KEY_AREA_PREV = GuiKey("area_prev");
    static constexpr uint32_t KEY_AREA_NEXT = GuiKey("area_next");
    static constexpr uint32_t KEY_AREA_BACK = GuiKey("area_back");
    static constexpr uint32_t KEY_AREA_FORE = GuiKey("area_fore");

    GuiArea* prev = nullptr;
    GuiArea* next = nullptr;
    GuiArea* back = nullptr;
    GuiArea* fore = nullptr;
    VECTOR4 prev_rect = kGuiUnsetRect, next_rect = kGuiUnsetRect, track_rect = kGuiUnsetRect,
            thumb_rect = kGuiUnsetRect;
    bool over_prev = false, over_next = false, over_track = false, over_thumb = false;

    // The GUI's shared areas.
    GuiScrollParts();
    // The attributes naming the areas: an area of that name in the page (then "$globals")
    // replaces the part's; an unknown name keeps it. False for other keys (`handled` false too).
    bool SetArea(GuiPage* page, uint32_t key, const char* name, bool& handled);
    // The hover flags for the pointer.
    void Hover(float x, float y);
};
