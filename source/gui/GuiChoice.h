// GuiChoice.h: the spinner of option menus (`GuiChoice`): a button whose left part shows its
// caption and whose right part shows the current one of a list of items between a "previous" and
// a "next" arrow.
//
//   <choice name="difficulty" text_id="1010" split="0.5" on_change="changed">
//     <item text_id="1011" data="0"/> <item text_id="1012" data="1"/> <item text_id="1013" data="2"/>
//   </choice>
//
// Left and right keys, the mouse wheel and clicks on the arrows step the index (never past the
// ends); every change runs the change event, during which the index cannot change again. Items
// carry three data texts, through which events read ("data", "data1" .. "data3") and select
// (writing one selects the first item whose data matches) the current item. The arrows are areas
// that every choice shares (by default "$area_prev" and "$area_next" of "$globals"): each choice
// draws them in its own squares and keeps their highlight fade for itself. "count" limits the
// items that can be stepped to. Main thread.
#pragma once

#include <vector>

#include "gui/GuiButton.h"

class GuiChoice : public GuiButton {
public:
    static constexpr uint32_t KEY_INDEX = 0x7727A5B1;
    static constexpr uint32_t KEY_COUNT = 0x728D86D2;
    static constexpr uint32_t KEY_SPLIT = 0x46A158A1;
    static constexpr uint32_t KEY_DATA1 = 0x9BF0CEDE;
    static constexpr uint32_t KEY_DATA2 = 0x02F99F64;
    static constexpr uint32_t KEY_DATA3 = 0x75FEAFF2;
    static constexpr uint32_t KEY_ON_CHANGE = 0x0FC509FC;
    static constexpr uint32_t KEY_AREA_PREV = 0xFBA496A1;
    static constexpr uint32_t KEY_AREA_NEXT = 0x43690EC8;
    static constexpr uint32_t KEY_ON_AREA_PREV = 0xE8AE83CD;
    static constexpr uint32_t KEY_ON_AREA_NEXT = 0x50631BA4;
    // The menu sound of a step.
    static constexpr uint32_t kStepSound = 1;
    // Items are centred in the value rectangle.
    static constexpr uint32_t kItemAlign = 0x10001;

    explicit GuiChoice(GuiPage* page = nullptr, GuiArea* parent = nullptr);
    ~GuiChoice() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    bool GetAttributeVar(uint32_t key, GuiVariable& value) override;
    void AdvanceTime(float dt) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;
    void OnSetCurrentQuad() override;
    bool OnKeyDown(float x, float y, int32_t key) override;
    bool OnLButtonDown(float x, float y) override;
    bool OnMouseMove(float x, float y) override;
    bool OnMouseWheel(float x, float y, int32_t delta) override;
    // Lays the current item's text out in the value rectangle.
    virtual void OnSetTextCurrent();

    // An "item" element: "text" or "text_id", "data" (or "data1"), "data2", "data3".
    void InsertItem(XMLElement* item);
    void PushItem(const wchar16* text, const char* data1, const char* data2, const char* data3, bool safe);
    void PushItem(uint32_t text_id, const char* data1, const char* data2, const char* data3);
    void Reset();
    void SetIndex(int32_t index);
    int32_t GetIndex() const { return m_index; }
    void SetCount(int32_t count);
    int32_t GetCount() const { return m_count; }
    int32_t GetItemCount() const { return int32_t(m_items.size()); }
    const GUI_ITEM& GetItem(int32_t index) const { return m_items[size_t(index)]; }
    void OnAreaPrev();
    void OnAreaNext();
    bool OnEventChange();
    void Update();

    const VECTOR4& GetPrevRect() const { return m_prev_rect; }
    const VECTOR4& GetNextRect() const { return m_next_rect; }
    const VECTOR4& GetValueRect() const { return m_value_rect; }
    const std::vector<GUI_TEXT>& GetItemLines() const { return m_item_lines; }
    GuiArea* GetAreaPrev() const { return m_area_prev; }
    GuiArea* GetAreaNext() const { return m_area_next; }

private:
    // An arrow of the shared areas, for this choice: its fade restored, set, drawn, kept again.
    struct ArrowState {
        bool highlighted = false;
        float highlight_left = 0.0f;
    };
    void RenderArrow(GuiArea* area, ArrowState& state, const VECTOR4& rect, bool can_move, bool hovered, float opacity);
    bool CanStepBack() const { return m_index != -1 && m_index > 0; }
    bool CanStepForward() const { return m_index != -1 && m_index <= m_count - 2; }
    // Selects the first item whose data text `slot` equals `text`.
    bool SelectByData(int slot, const char* text);
    // A step with its sound.
    void Step(int32_t delta);

    float m_split = 0.5f;
    int32_t m_index = -1;
    int32_t m_count = 0;
    GuiArea* m_area_prev = nullptr;
    GuiArea* m_area_next = nullptr;
    GuiEvent* m_on_change = nullptr;
    std::vector<GUI_ITEM> m_items;
    std::vector<GUI_TEXT> m_item_lines;
    std::vector<GUI_ICON> m_item_icons;
    VECTOR4 m_prev_rect = kGuiUnsetRect, m_next_rect = kGuiUnsetRect, m_value_rect = kGuiUnsetRect;
    bool m_over_prev = false, m_over_next = false;
    ArrowState m_prev_state, m_next_state;
    bool m_changing = false;
};
