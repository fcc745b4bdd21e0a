// GuiCredits.h: a list of lines that scroll through the screen one after another (`GuiCredits`).
//
//   <credits name="credits" speed="48" delay_begin="1" delay_end="2" on_eof="done">
//     <text position="0c,720" position_h="0c,-1440" size="800,40" credits_text="#Talvek"/>
//     <text position="0c,720" position_h="0c,-1440" size="800,40" credits_text="Programming"/>
//   </credits>
//
// The lines are the credits' child areas; each line's position is its place before it scrolls and
// its highlighted position its place after, and the scrolling is the line's highlight transition
// (three screen heights at the speed, so linear). "play" starts the lines one after another, each
// once the one before has moved by its height and gap; once the last has gone a screen height
// (and the end delay has passed) the credits stop and the end event runs. The speed is more than
// 0 (at most 192) pixels a second. The credits stand still while GUI time does. Main thread.
#pragma once

#include "gui/GuiArea.h"

class GuiCredits : public GuiArea {
public:
    static constexpr uint32_t KEY_PLAY = 0x681C330E;
    static constexpr uint32_t KEY_STOP = 0x8FC3FB02;
    static constexpr uint32_t KEY_SPEED = 0xF8723C46;
    static constexpr uint32_t KEY_DELAY_BEGIN = 0xA87293FB;
    static constexpr uint32_t KEY_DELAY_END = 0x8CD2568F;
    static constexpr uint32_t KEY_ON_EOF = 0xA56E1882;
    // "Not running".
    static constexpr float kStopped = 666.0f;
    static constexpr float kMaxSpeed = 192.0f;

    explicit GuiCredits(GuiPage* page = nullptr, GuiArea* parent = nullptr) : GuiArea(page, parent) {}

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    void SetCurrentQuad(float pass, const VECTOR4& parent) override;
    void AdvanceTime(float dt) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;

    // Every line back to its start place; the first starts after the start delay.
    void DoPlay();
    // Every line back to its start place; stopped.
    void DoStop();
    bool OnEventEOF();

    float GetSpeed() const { return m_speed; }
    float GetTimeToNextLine() const { return m_next_time; }
    int32_t GetNextLine() const { return m_next_line; }
    bool IsRunning() const { return m_next_time != kStopped; }

private:
    void ResetLines(float scroll_time);

    float m_speed = 48.0f;
    float m_delay_begin = 0.0f;
    float m_delay_end = 0.0f;
    GuiEvent* m_on_eof = nullptr;
    float m_next_time = kStopped;
    int32_t m_next_line = 0;
};
