// The rows and columns of GuiTable: the page file's "col" and "row" elements, the push
// operations, and `Update` (sorting and counter columns).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/TextDatabase.h"
#include "files/XMLElement.h"
#include "foundation/StringUtils.h"
#include "foundation/Unicode.h"
#include "gui/GuiParsers.h"
#include "gui/GuiTable.h"

namespace {

// The width of a column whose element has no "width" attribute.
constexpr float kDefaultColumnWidth = 0.1f;

const char* AttributeText(const XMLElement* element, const char* name)
{
    const XMLAttribute* attribute = element->GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

// A missing attribute arrives as null and matches neither word, so InsertCol keeps its default for
// it.
bool Is(const char* text, const char* a, const char* b)
{
    return text && (std::strcmp(text, a) == 0 || std::strcmp(text, b) == 0);
}

// Only a to z are folded; accented and other letters compare by their plain codes, so their case
// still counts.
wchar16 Fold(wchar16 c) { return c >= 'a' && c <= 'z' ? wchar16(c - 'a' + 'A') : c; }

// Texts without regard to case; a missing text first.
int CompareTexts(const wchar16* a, const wchar16* b)
{
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    for (;; ++a, ++b) {
        const wchar16 x = Fold(*a), y = Fold(*b);
        if (x != y) return x < y ? -1 : 1;
        // Both texts ended together. A shorter text has already come out smaller, since its
        // terminator is below every other code: "ab" comes before "ABC".
        if (!x) return 0;
    }
}

// Rows may hold different numbers of cells. A cell past the end of its row reads as null and is
// ordered like a missing text.
const GUI_CELL* CellAt(const GUI_ROW& row, size_t cell)
{
    return cell < row.cells.size() ? row.cells[cell].get() : nullptr;
}

// kNoValue marks a cell that holds text alone, so a number equal to it is compared by its text as
// well.
bool HasValue(const GUI_CELL* cell) { return cell && cell->value != GuiTable::kNoValue; }

// Ascending order of two rows by one cell: values when both have one, else texts.
int CompareCells(const GUI_CELL* a, const GUI_CELL* b)
{
    if (!HasValue(a) || !HasValue(b)) return CompareTexts(a ? a->text.get() : nullptr, b ? b->text.get() : nullptr);
    return a->value < b->value ? -1 : a->value > b->value ? 1 : 0;
}

}  // namespace

// ---- The page file -----------------------------------------------------------------------------

void GuiTable::InsertCol(XMLElement* element)
{
    if (!element) return;
    float width = kDefaultColumnWidth;
    if (const char* text = AttributeText(element, "width")) guiParseFontSize(text, width);
    uint32_t align = 0;
    const char* align_text = AttributeText(element, "align");
    if (Is(align_text, "c", "center")) align = 1;
    else if (Is(align_text, "r", "right")) align = 2;
    int32_t sort = 0;
    const char* sort_text = AttributeText(element, "sort");
    // Words are tried before numbers. In a number the size is the priority, 1 being the strongest,
    // and the sign is the direction: "-2" is the second key, descending. Zero, or a text that does
    // not parse, leaves the column unsorted.
    if (Is(sort_text, "e", "empty")) sort = kSortEmpty;
    else if (Is(sort_text, "c", "counter")) sort = kSortCounter;
    else if (Is(sort_text, "s", "scroll")) sort = kSortScroll;
    else if (sort_text && !guiParseIntRange(sort_text, -3, 3, sort)) sort = 0;
    uint32_t id = 0;
    // An id in range wins over the "text" attribute; a missing or bad one falls through to the
    // literal text below.
    if (const char* text_id = AttributeText(element, "text_id"); text_id && guiParseUIntRange(text_id, 1, kMaxTextId, id)) {
        PushCol(TextDatabase::GetText(id), width, align, sort, true);
        return;
    }
    const char* text = AttributeText(element, "text");
    PushCol(text ? ConvertString(text) : nullptr, width, align, sort, guiIsSafeText(text));
}

void GuiTable::InsertRow(XMLElement* element)
{
    if (!element) return;
    uint32_t data = 0xFFFFFFFFu;
    if (const char* text = AttributeText(element, "data")) guiParseUIntRange(text, 0, 0xFFFFFFFFu, data);
    PushRow(data);
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        if (std::strcmp(name, "text") == 0) {
            PushTextASCII(GetSafeString(child->GetValue()), guiIsSafeText(child->GetValue()));
        } else if (std::strcmp(name, "text_id") == 0) {
            uint32_t id = 0;
            // A bad id still pushes an empty cell. Cells are matched to columns by position, so
            // leaving one out would shift the rest of the row to the left.
            if (child->GetValue() && guiParseUIntRange(child->GetValue(), 1, kMaxTextId, id)) PushTextID(id);
            else PushTextASCII("", true);
        } else if (std::strcmp(name, "counter") == 0) {
            // The cell is only a place holder here; Update writes its number once the rows are in
            // order.
            PushCounter();
        }
    }
}

// ---- Push operations ---------------------------------------------------------------------------

void GuiTable::PushCol(const wchar16* text, float width, uint32_t align, int32_t sort, bool safe)
{
    auto col = std::make_unique<GUI_COL>();
    col->Init(text, width, align, sort, safe);
    m_cols.push_back(std::move(col));
}

void GuiTable::PushRow(uint32_t data)
{
    auto row = std::make_unique<GUI_ROW>();
    row->Init(data);
    m_rows.push_back(std::move(row));
    // Each push sets the index to the first row and the start to the top, while Reset leaves the
    // index at -1 because no row exists.
    m_index = 0;
    m_start = 0;
}

void GuiTable::PushTextUNICODE(const wchar16* text, bool safe)
{
    // A cell goes into the last row pushed, so PushRow must come first; without a row the text is
    // dropped.
    if (m_rows.empty()) return;
    auto cell = std::make_unique<GUI_CELL>();
    cell->Init(text, kNoValue, safe);
    m_rows.back()->cells.push_back(std::move(cell));
}

void GuiTable::PushTextASCII(const char* text, bool safe) { PushTextUNICODE(text ? ConvertString(text) : nullptr, safe); }

void GuiTable::PushTextID(uint32_t id) { PushTextUNICODE(TextDatabase::GetText(id), true); }

void GuiTable::PushValue(int32_t value)
{
    if (m_rows.empty()) return;
    // The longest result, "-2147483648", takes 12 characters with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    auto cell = std::make_unique<GUI_CELL>();
    // The cell keeps the number beside its text, so that 9 sorts before 10; as texts "10" would
    // come first.
    cell->Init(ConvertString(text), value, true);
    m_rows.back()->cells.push_back(std::move(cell));
}

void GuiTable::PushCounter() { PushTextUNICODE(nullptr, true); }

void GuiTable::Reset()
{
    // The columns stay, so a table can be refilled with PushRow and the cell pushes, followed by
    // Update.
    m_rows.clear();
    m_index = -1;
    m_start = 0;
}

// ---- Update ------------------------------------------------------------------------------------

int32_t GuiTable::CellOfColumn(size_t column) const
{
    // Columns marked kSortEmpty own no cell in the rows, so cell numbers skip them. With the
    // columns empty, plain, counter, the plain one maps to cell 0 and the counter to cell 1; the
    // empty one answers -1.
    if (m_cols[column]->sort_key == kSortEmpty) return -1;
    int32_t cell = 0;
    for (size_t c = 0; c < column; ++c)
        if (m_cols[c]->sort_key != kSortEmpty) ++cell;
    return cell;
}

void GuiTable::SortBy(size_t cell, bool ascending)
{
    // Values throughout, or texts throughout, compare consistently: a stable sort gives the order
    // the passes would. It sorts the keys beside the rows' places, then moves the rows once.
    size_t with_value = 0;
    // Counts the rows that have a number in this cell, to tell a uniform column from a mixed one.
    for (const auto& row : m_rows) with_value += HasValue(CellAt(*row, cell));
    if (with_value == m_rows.size() || with_value == 0) {
        std::vector<SortEntry>& order = m_sort_scratch;
        order.resize(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const GUI_CELL* c = CellAt(*m_rows[i], cell);
            // The cell may be null only when no row has a value, hence the test before reading its
            // text. The text pointers hold during the sort because only row pointers move, not the
            // cells.
            order[i] = {with_value ? c->value : 0, c ? c->text.get() : nullptr, uint32_t(i)};
        }
        const auto rising = [](const SortEntry& a, const SortEntry& b) { return a.value < b.value; };
        const auto falling = [](const SortEntry& a, const SortEntry& b) { return a.value > b.value; };
        if (with_value) {
            if (ascending) std::stable_sort(order.begin(), order.end(), rising);
            else std::stable_sort(order.begin(), order.end(), falling);
        } else {
            // The comparison must be strict in both directions: equal rows answer false, and the
            // stable sort then keeps the order left by weaker keys.
            std::stable_sort(order.begin(), order.end(), [ascending](const SortEntry& a, const SortEntry& b) {
                const int compared = CompareTexts(a.text, b.text);
                return ascending ? compared < 0 : compared > 0;
            });
        }
        std::vector<std::unique_ptr<GUI_ROW>> sorted(m_rows.size());
        // The entry's row is the old place: entries with rows 2, 0, 1 put old row 2 first. Each
        // old place occurs once, so no row is moved from twice.
        for (size_t i = 0; i < order.size(); ++i) sorted[i] = std::move(m_rows[order[i].row]);
        m_rows.swap(sorted);
        return;
    }
    // Mixed cells may compare in a circle: the passes are bounded, one per row.
    const auto before = [cell, ascending](const std::unique_ptr<GUI_ROW>& a, const std::unique_ptr<GUI_ROW>& b) {
        // An example of such a circle: the numbers 9 and 10 and the text "5x". 9 is below 10 by
        // value, "10" below "5x" by text, and "5x" below "9" by text.
        const int order = CompareCells(CellAt(*a, cell), CellAt(*b, cell));
        return ascending ? order < 0 : order > 0;
    };
    for (size_t pass = 0; pass + 1 < m_rows.size(); ++pass) {
        bool swapped = false;
        for (size_t j = 0; j + 1 < m_rows.size(); ++j) {
            // Only a strictly misplaced pair is swapped, so equal rows keep their order here too.
            if (!before(m_rows[j + 1], m_rows[j])) continue;
            std::swap(m_rows[j], m_rows[j + 1]);
            swapped = true;
        }
        if (!swapped) break;
    }
}

void GuiTable::Update()
{
    if (!m_rows.empty()) {
        // The first row's cell count decides which columns can be sorted; a shorter row further
        // down counts as having a missing cell.
        const size_t cells = m_rows.front()->cells.size();
        // The weakest key is sorted first and the strongest last. As SortBy keeps equal rows in
        // place, rows that tie on priority 1 stay ordered by 2, then by 3. Of two columns with the
        // same priority, the one further right decides.
        for (int32_t priority = 3; priority >= 1; --priority)
            for (size_t column = 0; column < m_cols.size(); ++column) {
                const int32_t key = m_cols[column]->sort_key;
                const int32_t cell = CellOfColumn(column);
                if ((key != priority && key != -priority) || cell < 0 || size_t(cell) >= cells) continue;
                SortBy(size_t(cell), key > 0);
            }
    }
    // Counters are written after sorting so that they number the final order from 1, whatever
    // order the rows were pushed in.
    for (size_t column = 0; column < m_cols.size(); ++column) {
        const int32_t cell = CellOfColumn(column);
        if (m_cols[column]->sort_key != kSortCounter || cell < 0) continue;
        for (size_t row = 0; row < m_rows.size(); ++row) {
            if (size_t(cell) >= m_rows[row]->cells.size()) continue;
            char number[16];
            std::snprintf(number, sizeof number, "%d", int(row + 1));
            // The old text is released before the cell is filled again, since every Update
            // rewrites the counters.
            m_rows[row]->cells[size_t(cell)]->Release();
            m_rows[row]->cells[size_t(cell)]->Init(ConvertString(number), kNoValue, false);
        }
    }
    // The layout hooks come last because they must see the sorted rows and the new counter texts;
    // they run for an empty table too.
    OnSetCurrentQuad();
    OnSetTextCol();
    OnSetTextRow(-1);
    OnSetStart();
}
