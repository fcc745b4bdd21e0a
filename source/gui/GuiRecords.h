// GuiRecords.h: the plain records the GUI passes between the manager and its elements.
//
// Each record has `Init` (fill, copying every text it is given) and `Release` (free what it
// owns); the owning fields are owning types, so a record also frees its texts when it goes, and
// records move but are never copied. A text pointer may be null; an unset rectangle holds the
// largest float in every component (`kGuiUnsetRect`).
#pragma once

#include <cfloat>
#include <memory>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "input/GuiMessage.h"

class CharManager;
class GuiArea;
struct TEXTURE_STRUCT;

inline constexpr float kGuiUnset = FLT_MAX;
inline constexpr VECTOR4 kGuiUnsetRect{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
// The id of a text that did not come from the text library.
inline constexpr uint32_t kGuiNoTextId = 0xFFFFFFFFu;

namespace tvk {
// Owned copies of texts (null stays null).
std::unique_ptr<char[]> GuiCopy(const char* text);
std::unique_ptr<wchar16[]> GuiCopy(const wchar16* text);
// The first `length` units of a text, terminated.
std::unique_ptr<wchar16[]> GuiCopy(const wchar16* text, size_t length);
}  // namespace tvk

// A stored attribute of a style.
struct GUI_ATTRIBUTE {
    std::unique_ptr<char[]> name;
    uint32_t name_hash = 0;
    std::unique_ptr<char[]> value;

    void Init(const char* name_, uint32_t hash, const char* value_);
    void Release();
};

// One command of an event (see GuiEvent.h for the kinds).
struct GUI_COMMAND {
    int32_t destination_kind = 0;
    std::unique_ptr<char[]> destination_object;
    std::unique_ptr<char[]> destination_page;
    std::unique_ptr<char[]> destination_attribute;
    bool negate = false;
    int32_t source_kind = 0;
    std::unique_ptr<char[]> source_object;
    std::unique_ptr<char[]> source_page;
    std::unique_ptr<char[]> source_attribute;  // or the literal

    void Init(int32_t dest_kind, const char* dest_object, const char* dest_page, const char* dest_attribute,
              bool negate_, int32_t src_kind, const char* src_object, const char* src_page, const char* src_attribute);
    void Release();
};

// The text of a text element, a tooltip or a caption, with the library id it came from.
struct GUI_TEXT_STRING {
    std::unique_ptr<wchar16[]> text;
    uint32_t text_id = kGuiNoTextId;
    // False marks a text drawn in the unsafe-text colour while that highlight is on.
    bool safe = true;

    void Init(const wchar16* text_, bool safe_);
    // The text library's text of the id; safe.
    void Init(uint32_t id);
    void Release() { text.reset(); }
    bool HasText() const { return text && text[0]; }
};

// One laid-out line: its rectangle relative to the text rectangle's top-left corner, its text
// (may hold colour codes) and the width added at every space when drawn.
struct GUI_TEXT {
    VECTOR4 rect = kGuiUnsetRect;
    std::unique_ptr<wchar16[]> text;
    float extra_space = 0.0f;

    // Takes the first `length` units of `text_`.
    void Init(const VECTOR4& rect_, const wchar16* text_, size_t length, float extra);
    void Release() { text.reset(); }
};

// One inline icon of a laid-out text.
struct GUI_ICON {
    VECTOR4 rect = kGuiUnsetRect;
    uint32_t code = 0xFFFFFFFFu;  // draws nothing
    float space_count = 0.0f;

    void Init(const VECTOR4& rect_, uint32_t code_, float spaces);
};

// One item of a choice.
struct GUI_ITEM {
    std::unique_ptr<wchar16[]> text;
    uint32_t text_id = kGuiNoTextId;
    bool safe = true;
    std::unique_ptr<char[]> data[3];

    void Init(const wchar16* text_, const char* d1, const char* d2, const char* d3, bool safe_);
    void Release();
};

// One entry of the GUI texture list: the normalised name, its hash, the renderer texture (null
// while not loaded), its memory classes and 1 / its size in texels.
struct GUI_TEXTURE {
    std::unique_ptr<char[]> name;
    uint32_t name_hash = 0;
    TEXTURE_STRUCT* texture = nullptr;
    uint32_t memory_class = 0;
    float inv_width = 1.0f;
    float inv_height = 1.0f;

    GUI_TEXTURE(const char* name_, uint32_t hash, TEXTURE_STRUCT* texture_, uint32_t memory_class_, float inv_w,
                float inv_h);
};

// One loaded font: its name as given to `Gui::LoadFont`, the name's hash, its glyph cache (null
// after `Gui::ForgetFont`) and the cache's texture, which the cache only borrows: the GUI
// releases it with the cache.
struct GUI_FONT {
    std::unique_ptr<char[]> name;
    uint32_t name_hash = 0;
    std::unique_ptr<CharManager> cache;
    TEXTURE_STRUCT* texture = nullptr;

    GUI_FONT(const char* name_, uint32_t hash, std::unique_ptr<CharManager> cache_, TEXTURE_STRUCT* texture_);
    ~GUI_FONT();
    // Drops the cache; the record stays.
    void Release();
};

// An element rectangle record of the interface (nothing in the GUI makes one).
struct GUI_QUAD {
    GuiArea* area = nullptr;
    uint32_t value = 0xFFFFFFFFu;
    float value2 = 0.0f;
    VECTOR4 rect = kGuiUnsetRect;

    void Init(GuiArea* area_, uint32_t value_);
};

// A table's cell and column header: a text, its layout and rectangle.
struct GUI_CELL {
    std::unique_ptr<wchar16[]> text;
    uint32_t text_id = kGuiNoTextId;
    bool safe = true;
    int32_t value = 0;
    std::vector<GUI_TEXT> lines;
    std::vector<GUI_ICON> icons;
    VECTOR4 rect = kGuiUnsetRect;

    void Init(const wchar16* text_, int32_t value_, bool safe_);
    // Frees the text and the lines' texts and empties both lists with their storage.
    void Release();
};

struct GUI_COL {
    std::unique_ptr<wchar16[]> text;
    uint32_t text_id = kGuiNoTextId;
    bool safe = true;
    float width = 0.0f;
    uint32_t alignment = 0;
    int32_t sort_key = 0;
    std::vector<GUI_TEXT> lines;
    std::vector<GUI_ICON> icons;
    VECTOR4 rect = kGuiUnsetRect;

    void Init(const wchar16* text_, float width_, uint32_t alignment_, int32_t sort_key_, bool safe_);
    void Release();
};

struct GUI_ROW {
    std::vector<std::unique_ptr<GUI_CELL>> cells;
    uint32_t data = 0;
    float highlight_time = 0.0f;
    VECTOR4 rect = kGuiUnsetRect;
    float laid_out_size = 0.0f;

    void Init(uint32_t data_);
    // Deletes every cell and frees the list.
    void Release();
};
