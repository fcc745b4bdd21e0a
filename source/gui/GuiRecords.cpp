/*
 * Fills and empties the small records in which the GUI keeps its attributes, commands, texts,
 * fonts and table parts. Strings passed in are copied by GuiCopy, so a record owns its text and
 * the caller's buffer may go away after Init. Release frees the owned buffers and leaves plain
 * fields such as hashes and kinds as they were. Init can run again on a used record, since
 * assigning a new copy frees the old one.
 */
#include "gui/GuiRecords.h"

#include <cstring>

#include "files/TextDatabase.h"
#include "foundation/Unicode.h"
#include "render/CharManager.h"

namespace tvk {

// Null stays null and so remains distinct from an empty text, which gets a buffer of one byte. The
// size includes the terminator ("play" takes 5 bytes), so memcpy fills the whole uninitialised
// buffer.
std::unique_ptr<char[]> GuiCopy(const char* text)
{
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto copy = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(copy.get(), text, size);
    return copy;
}

std::unique_ptr<wchar16[]> GuiCopy(const wchar16* text)
{
    return text ? GuiCopy(text, size_t(Unicode::StrLen(text))) : nullptr;
}

// Copies part of a longer text, so the source needs no terminator at `length` but must hold that
// many characters. For a length of 3 it allocates 4 and puts the 0 at index 3.
std::unique_ptr<wchar16[]> GuiCopy(const wchar16* text, size_t length)
{
    auto copy = std::make_unique_for_overwrite<wchar16[]>(length + 1);
    std::memcpy(copy.get(), text, length * sizeof(wchar16));
    copy[length] = 0;
    return copy;
}

}  // namespace tvk

using tvk::GuiCopy;

void GUI_ATTRIBUTE::Init(const char* name_, uint32_t hash, const char* value_)
{
    name = GuiCopy(name_);
    // Stored as given: the caller must pass the hash that belongs to the name.
    name_hash = hash;
    value = GuiCopy(value_);
}

void GUI_ATTRIBUTE::Release()
{
    name.reset();
    value.reset();
}

// Either side may lack an object, page or attribute; a null argument leaves that member null.
void GUI_COMMAND::Init(int32_t dest_kind, const char* dest_object, const char* dest_page, const char* dest_attribute,
                       bool negate_, int32_t src_kind, const char* src_object, const char* src_page,
                       const char* src_attribute)
{
    destination_kind = dest_kind;
    destination_object = GuiCopy(dest_object);
    destination_page = GuiCopy(dest_page);
    destination_attribute = GuiCopy(dest_attribute);
    negate = negate_;
    source_kind = src_kind;
    source_object = GuiCopy(src_object);
    source_page = GuiCopy(src_page);
    source_attribute = GuiCopy(src_attribute);
}

void GUI_COMMAND::Release()
{
    destination_object.reset();
    destination_page.reset();
    destination_attribute.reset();
    source_object.reset();
    source_page.reset();
    source_attribute.reset();
}

void GUI_TEXT_STRING::Init(const wchar16* text_, bool safe_)
{
    text = GuiCopy(text_);
    // Marks a literal, as opposed to the overload below, which keeps the id of its database text.
    text_id = kGuiNoTextId;
    safe = safe_;
}

void GUI_TEXT_STRING::Init(uint32_t id)
{
    // The text is fetched and copied once, here; a later change in the database shows only after
    // another Init.
    text = GuiCopy(TextDatabase::GetText(id));
    text_id = id;
    safe = true;
}

void GUI_TEXT::Init(const VECTOR4& rect_, const wchar16* text_, size_t length, float extra)
{
    rect = rect_;
    text = tvk::GuiCopy(text_, length);
    extra_space = extra;
}

void GUI_ICON::Init(const VECTOR4& rect_, uint32_t code_, float spaces)
{
    rect = rect_;
    code = code_;
    space_count = spaces;
}

void GUI_ITEM::Init(const wchar16* text_, const char* d1, const char* d2, const char* d3, bool safe_)
{
    text = GuiCopy(text_);
    text_id = kGuiNoTextId;
    safe = safe_;
    data[0] = GuiCopy(d1);
    data[1] = GuiCopy(d2);
    data[2] = GuiCopy(d3);
}

void GUI_ITEM::Release()
{
    text.reset();
    for (auto& d : data) d.reset();
}

// The texture pointer is stored as it is, and the inverse sizes come from the caller.
GUI_TEXTURE::GUI_TEXTURE(const char* name_, uint32_t hash, TEXTURE_STRUCT* texture_, uint32_t memory_class_,
                         float inv_w, float inv_h)
    : name(GuiCopy(name_)), name_hash(hash), texture(texture_), memory_class(memory_class_), inv_width(inv_w),
      inv_height(inv_h)
{
}

GUI_FONT::GUI_FONT(const char* name_, uint32_t hash, std::unique_ptr<CharManager> cache_, TEXTURE_STRUCT* texture_)
    : name(GuiCopy(name_)), name_hash(hash), cache(std::move(cache_)), texture(texture_)
{
}

// Defined here because a unique_ptr can delete a CharManager only where that type is complete.
GUI_FONT::~GUI_FONT() = default;

// Drops the cache alone; the name, hash and texture pointer remain.
void GUI_FONT::Release() { cache.reset(); }

void GUI_QUAD::Init(GuiArea* area_, uint32_t value_)
{
    area = area_;
    value = value_;
    // Reset along with the rectangle, so that a reused quad carries nothing over.
    value2 = 0.0f;
    rect = kGuiUnsetRect;
}

namespace {

// Works for any record with `text`, `lines` and `icons`; cells and columns share it. Swapping with
// an empty temporary gives the memory back, whereas clear() would keep the capacity.
template <class Record>
void ReleaseLayout(Record& record)
{
    record.text.reset();
    std::vector<GUI_TEXT>().swap(record.lines);
    std::vector<GUI_ICON>().swap(record.icons);
}

}  // namespace

void GUI_CELL::Init(const wchar16* text_, int32_t value_, bool safe_)
{
    text = GuiCopy(text_);
    text_id = kGuiNoTextId;
    value = value_;
    safe = safe_;
    // Only the rectangle is reset here; `lines` and `icons` keep their content until Release.
    rect = kGuiUnsetRect;
}

void GUI_CELL::Release() { ReleaseLayout(*this); }

void GUI_COL::Init(const wchar16* text_, float width_, uint32_t alignment_, int32_t sort_key_, bool safe_)
{
    text = GuiCopy(text_);
    text_id = kGuiNoTextId;
    width = width_;
    alignment = alignment_;
    sort_key = sort_key_;
    safe = safe_;
    rect = kGuiUnsetRect;
}

void GUI_COL::Release() { ReleaseLayout(*this); }

// Sets the row's own fields and leaves `cells` untouched.
void GUI_ROW::Init(uint32_t data_)
{
    data = data_;
    highlight_time = 0.0f;
    laid_out_size = 0.0f;
    rect = kGuiUnsetRect;
}

// The temporary takes the cells and destroys them at the end of the statement, and each cell frees
// its own text and layout.
void GUI_ROW::Release() { std::vector<std::unique_ptr<GUI_CELL>>().swap(cells); }
