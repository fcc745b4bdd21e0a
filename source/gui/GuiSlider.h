// GuiSlider.h: a horizontal slider for a value from 0 to 1 (`GuiSlider`): volume, sensitivity.
//
//   <slider name="volume" text_id="1020" split="0.4" value="0.5" on_change="volume_changed"/>
//
// A caption on the left, then a "previous" arrow, a track with a thumb and a "next" arrow, drawn
// with four areas that sliders and tables share (by default "$area_prev", "$area_next",
// "$area_back" and "$area_fore" of "$globals"). Left and right keys, the wheel and the arrows step
// the value by a tenth; dragging the thumb sets it to the nearest tenth along the track. Every
// change runs the change event, during which the value cannot change again. A slider too narrow
// for its track (no room between the arrows for a thumb) ignores drags. Main thread.
#pragma once

#include "gui/GuiButton.h"
#include "gui/GuiScrollParts.h"

class GuiSlider : public GuiButton {
public:
    static constexpr uint32_t KEY_SPLIT = GuiKey("split");
    static constexpr uint32_t KEY_VALUE = GuiKey("value");
    static constexpr uint32_t KEY_ON_CHANGE = GuiKey("on_change");
    static constexpr uint32_t KEY_ON_AREA_PREV = GuiKey("on_area_prev");
    static constexpr uint32_t KEY_ON_AREA_NEXT = GuiKey("on_area_next");
    // One step, a little over a tenth so that ten steps surely reach the end.
    static constexpr float kStep = 0.100001f;
    static constexpr uint32_t kStepSound = 1;

    explicit GuiSlider(GuiPage* page = nullptr, GuiArea* parent = nullptr);

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    bool GetAttributeVar(uint32_t key, GuiVariable& value) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;
    void OnSetCurrentQuad() override;
    bool OnKeyDown(float x, float y, int32_t key) override;
    bool OnLButtonDown(float x, float y) override;
    bool OnLButtonUp(float x, float y) override;
    bool OnMouseMove(float x, float y) override;
    bool OnMouseWheel(float x, float y, int32_t delta) override;
    // Places the thumb for the value.
    virtual void OnSetValue();

    // Clamped to 0 .. 1; a change places the thumb and runs the change event.
    void SetValue(float value);
    float GetValue() const { return m_value; }
    bool OnEventChange();
    void OnAreaPrev();
    void OnAreaNext();
    // The value a drag to `x` gives (the nearest tenth along the track); false when the track
    // leaves no room for the thumb.
    bool DragValue(float x, float& value) const;

    const GuiScrollParts& GetParts() const { return m_parts; }
    const VECTOR4& GetThumbRect() const { return m_parts.thumb_rect; }

private:
    float m_split = 0.5f;
    float m_value = 0.0f;
    GuiScrollParts m_parts;
    GuiEvent* m_on_change = nullptr;
    bool m_changing = false;
};
