// GuiProgress.h: a bar that shows a fraction from 0 to 1 (`GuiProgress`): loading progress,
// health, timers.
//
//   <progress name="bar" position="0c,-120b" size="600,24" color="ff2a3a5a"
//             color_h="ffc89b3c" size_h="-8,-8" position_h="4,4" direction="ltr" value="0.5"/>
//
// The area's normal position, size, texture rectangle, colour and border describe the whole bar;
// the highlighted ones describe the fill (each falling back to the normal value), which is cut to
// the value along one of four directions: the fill's quad and its texture region are cut alike,
// so the texture is cut, not squeezed. A rotated area turns both about its pivot. Main thread.
#pragma once

#include "gui/GuiArea.h"

class GuiProgress : public GuiArea {
public:
    static constexpr uint32_t KEY_VALUE = GuiKey("value");
    static constexpr uint32_t KEY_DIRECTION = GuiKey("direction");
    enum Direction : uint32_t { LEFT_TO_RIGHT, RIGHT_TO_LEFT, TOP_TO_BOTTOM, BOTTOM_TO_TOP };

    explicit GuiProgress(GuiPage* page = nullptr, GuiArea* parent = nullptr) : GuiArea(page, parent) {}

    // "value" (0 .. 1, else refused) and "direction" (ltr, rtl, ttb, btt or their long names).
    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    void SetCurrentQuad(float pass, const VECTOR4& parent) override;
    void AdvanceTime(float dt) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;

    // Any number is stored as it is; the next draw shows it.
    void SetValue(float value) { m_value = value; }
    float GetValue() const { return m_value; }
    uint32_t GetDirection() const { return m_direction; }

    // The fill's quad and texture coordinates cut to `value` along `direction`.
    static void CutFill(uint32_t direction, float value, VECTOR4& quad, VECTOR4& uv);

private:
    float m_value = 0.0f;
    uint32_t m_direction = LEFT_TO_RIGHT;
};
