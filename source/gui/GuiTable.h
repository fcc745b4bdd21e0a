// GuiTable.h: rows of text cells under a header of columns (`GuiTable`): saved games, profiles,
// maps, leaderboards.
//
//   <table name="scores" height="0.1" height_d="40" width_s="24" count="8" on_change="picked">
//     <col text_id="2001" width="0.1" sort="counter"/>
//     <col text_id="2002" width="0.5" sort="1"/>
//     <col text_id="2003" width="0.3" align="right" sort="-2"/>
//     <row data="7"><counter/><text>Ann</text><text>1200</text></row>
//   </table>
//
// The table has a selected row (-1 only while it has none), a window of `count` visible rows from
// `start` that scrolls to keep the selection in view, and a scroll bar of four shared areas
// ("$area_prev", "$area_next", "$area_back" as the track, "$area_fore" as the thumb) when its
// scroll width is not 0. `Update` sorts the rows by up to three columns (sort keys 1, 2, 3
// ascending and -1, -2, -3 descending; 1 is the primary key), numbers the counter columns' cells
// and lays everything out. Cells pushed with a value sort by it, others by their text without
// regard to case; a column whose cells all have values, or all lack them, is sorted stably, and a
// column that mixes them by passes over adjacent rows (at most one pass per row, since such
// comparisons need not be consistent). Cell i of a row belongs to the i-th column that is not an
// "empty" column. Sizes up to 2 are fractions of the table's width or height, larger ones pixels.
// Rows and cells are filled by the game at run time (push operations, then `Update`) or by the
// page file. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "gui/GuiButton.h"
#include "gui/GuiScrollParts.h"

class GuiTable : public GuiButton {
public:
    // Sort keys beyond the priorities.
    static constexpr int32_t kSortEmpty = 0x11111111;
    static constexpr int32_t kSortCounter = 0x22222222;
    static constexpr int32_t kSortScroll = 0x33333333;
    // The value of a cell that has none.
    static constexpr int32_t kNoValue = int32_t(0xCDCDCDCD);
    // The pointer within this distance of the scroll bar works the bar, not the rows.
    static constexpr float kScrollMargin = 5.0f;
    static constexpr uint32_t kStepSound = 1;
    // Columns and cells are centred vertically.
    static constexpr uint32_t kVerticalCentre = 0x10000;

    explicit GuiTable(GuiPage* page = nullptr, GuiArea* parent = nullptr);
    ~GuiTable() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    bool GetAttributeVar(uint32_t key, GuiVariable& value) override;
    void OnDestroyText() override;
    void SetCurrentQuad(float pass, const VECTOR4& parent) override;
    void AdvanceTime(float dt) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;
    void OnSetCurrentQuad() override;
    bool OnKeyDown(float x, float y, int32_t key) override;
    bool OnLButtonDown(float x, float y) override;
    bool OnLButtonUp(float x, float y) override;
    bool OnLButtonDblClk(float x, float y) override;
    bool OnMouseMove(float x, float y) override;
    bool OnMouseWheel(float x, float y, int32_t delta) override;
    virtual void OnSetTextCol();
    // Lays out the cells of a row (-1: of every visible row).
    virtual void OnSetTextRow(int32_t row);
    // Places the scroll thumb for the window's start.
    virtual void OnSetStart();

    // ---- Rows and columns (GuiTableRows.cpp).
    // A "col" element: "text"/"text_id", "width", "align", "sort".
    void InsertCol(XMLElement* element);
    // A "row" element: "data" and "text", "text_id" and "counter" children.
    void InsertRow(XMLElement* element);
    void PushCol(const wchar16* text, float width, uint32_t align, int32_t sort, bool safe);
    void PushRow(uint32_t data);
    // Cells of the last row; nothing without a row.
    void PushTextASCII(const char* text, bool safe);
    void PushTextUNICODE(const wchar16* text, bool safe);
    void PushTextID(uint32_t id);
    void PushValue(int32_t value);
    void PushCounter();
    // Sorts, numbers the counter columns and lays everything out.
    void Update();
    void Reset();

    // ---- Selection and window.
    void SetIndex(int32_t index);
    int32_t GetIndex() const { return m_index; }
    void SetStart(int32_t start) { m_start = start; }
    int32_t GetStart() const { return m_start; }
    void SetCount(int32_t count) { m_count = count; }
    int32_t GetCount() const { return m_count; }
    int32_t GetRowCount() const { return int32_t(m_rows.size()); }
    int32_t GetColCount() const { return int32_t(m_cols.size()); }
    // The rows' blend ("blend_h"): -1 transparent, 1 normal.
    int32_t GetRowBlend() const { return m_row_blend; }
    void SetData(int32_t row, uint32_t value);
    uint32_t GetData(int32_t row) const;
    const GUI_ROW& GetRow(int32_t row) const { return *m_rows[size_t(row)]; }
    const GUI_COL& GetCol(int32_t col) const { return *m_cols[size_t(col)]; }
    bool OnEventChange();
    void OnAreaPrev();
    void OnAreaNext();
    // The window's start a drag of the thumb to `y` gives; false when the track leaves the thumb
    // no room to move.
    bool DragStart(float y, int32_t& start) const;

    const VECTOR4& GetHeaderRect() const { return m_header_rect; }
    const VECTOR4& GetScrollRect() const { return m_scroll_rect; }
    const GuiScrollParts& GetParts() const { return m_parts; }
    const VECTOR4& GetThumbRect() const { return m_parts.thumb_rect; }

private:
    // Sorts the rows by one cell position (bubble passes, or a stable sort when the column's
    // cells compare consistently).
    void SortBy(size_t cell, bool ascending);
    // The cell position of each column (-1 for empty columns).
    int32_t CellOfColumn(size_t column) const;
    // Runs the layout again after the window moved.
    void Relayout();
    // The visible row under the point; -1 for none.
    int32_t RowAt(float x, float y) const;
    bool NearScrollBar(float x, float y) const;
    const CharManager* Glyphs(GUI_FONT* font) const;
    // A size up to 2 is a fraction of `extent`, else pixels.
    static float Resolve(float size, float extent) { return size <= 2.0f ? size * extent : size; }

    bool m_interactive = true;
    int32_t m_index = -1;
    int32_t m_start = 0;
    int32_t m_count = 9;
    GUI_FONT* m_header_font = nullptr;
    float m_header_font_size = 0.0f;
    float m_width = 0.0f;
    float m_row_height = 0.1f;
    float m_header_width = 0.0f;
    float m_header_height = 0.0f;
    float m_scroll_width = 0.0f;
    float m_scroll_height = 0.0f;
    int32_t m_row_blend = 1;
    int32_t m_header_blend = -1;
    int32_t m_scroll_blend = -1;
    GuiScrollParts m_parts;
    GuiEvent* m_on_change = nullptr;
    std::vector<std::unique_ptr<GUI_ROW>> m_rows;
    std::vector<std::unique_ptr<GUI_COL>> m_cols;
    // The keys of one sort beside the rows' places, kept from sort to sort.
    struct SortEntry {
        int32_t value;
        const wchar16* text;
        uint32_t row;
    };
    std::vector<SortEntry> m_sort_scratch;
    float m_header_line_height = 0.0f;
    // The text heights of cells, of the selected row's cells.
    float m_cell_size = 0.0f, m_cell_size_h = 0.0f;
    VECTOR4 m_header_rect = kGuiUnsetRect, m_scroll_rect = kGuiUnsetRect;
    bool m_changing = false;
};
