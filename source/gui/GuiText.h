// GuiText.h: the area that shows a text (`GuiText`): a caption, a label, a number.
//
// It holds the text (a literal, a text-library id or a number, with its safe flag), the font (none:
// the renderer's default glyph set), the font size and its highlighted form, the alignment and its
// offset, text and shadow colours for the normal, highlighted and disabled states, and the text
// laid out as positioned lines (gui/GuiTextLayout.h) in the text rectangle, the current rectangle
// less 5 units on the left and right. With "parse_text" set, action names in braces ("{Accept}")
// become the names of their keys before every layout. A text is laid out again whenever its text,
// rectangle or font size changes. Buttons derive from it. Main thread.
#pragma once

#include <vector>

#include "gui/GuiArea.h"
#include "gui/GuiRecords.h"

class GuiText : public GuiArea {
public:
    static constexpr uint32_t KEY_TEXT = GuiKey("text");
    static constexpr uint32_t KEY_TEXT_ID = GuiKey("text_id");
    static constexpr uint32_t KEY_ALIGN = GuiKey("align");
    static constexpr uint32_t KEY_ALIGN_OFFSET = GuiKey("align_offset");
    static constexpr uint32_t KEY_TEXT_COLOR = GuiKey("text_color");
    static constexpr uint32_t KEY_TEXT_COLOR_H = GuiKey("text_color_h");
    static constexpr uint32_t KEY_TEXT_COLOR_D = GuiKey("text_color_d");
    static constexpr uint32_t KEY_TEXT_SHADOW = GuiKey("text_shadow");
    static constexpr uint32_t KEY_TEXT_SHADOW_H = GuiKey("text_shadow_h");
    static constexpr uint32_t KEY_TEXT_SHADOW_D = GuiKey("text_shadow_d");
    static constexpr uint32_t KEY_FONT = GuiKey("font");
    static constexpr uint32_t KEY_FONT_SIZE = GuiKey("font_size");
    static constexpr uint32_t KEY_FONT_SIZE_H = GuiKey("font_size_h");
    static constexpr uint32_t KEY_PARSE_TEXT = GuiKey("parse_text");
    static constexpr uint32_t KEY_DESTROY_TEXT = GuiKey("destroy_text");
    static constexpr uint32_t KEY_CREDITS_TEXT = GuiKey("credits_text");
    static constexpr uint32_t KEY_CREDITS_TEXT_ID = GuiKey("credits_text_id");
    // The inner margin of the text rectangle, left and right.
    static constexpr float kMargin = 5.0f;
    // Ids of the text library.
    static constexpr uint32_t kMaxTextId = 999999;
    // Key-name substitution works in this many characters (with the terminator).
    static constexpr size_t kParseBuffer = 512;
    static constexpr size_t kKeyNameLength = 127;

    explicit GuiText(GuiPage* page = nullptr, GuiArea* parent = nullptr);
    ~GuiText() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    bool GetAttributeVar(uint32_t key, GuiVariable& value) override;
    void OnDestroyText() override;
    float GetCreditsSizeEx() override;
    void SetCurrentQuad(float pass, const VECTOR4& parent) override;
    void AdvanceTime(float dt) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;
    // The text rectangle from the current rectangle and the align offset.
    virtual void OnSetCurrentQuad();
    // Lays the text out again.
    virtual void OnSetTextCaption();

    void SetTextASCII(const char* text, bool safe);
    void SetTextUNICODE(const wchar16* text, bool safe);
    void SetTextID(uint32_t id);
    void SetValue(int32_t value);
    const GUI_TEXT_STRING& GetText() const { return m_text; }
    const std::vector<GUI_TEXT>& GetLines() const { return m_lines; }
    const VECTOR4& GetTextRect() const { return m_text_rect; }
    float GetLineHeight() const { return m_line_height; }
    GUI_FONT* GetFont() const { return m_font; }
    void SetFont(GUI_FONT* font) { m_font = font; }
    float GetFontSize() const { return m_font_size; }
    void SetFontSize(float size) { m_font_size = size; }
    uint32_t GetAlign() const { return m_align; }
    void SetAlign(uint32_t align) { m_align = align; }
    uint32_t GetTextColor() const { return m_text_color; }
    uint32_t GetTextColor_h() const { return m_text_color_h; }
    bool IsParseText() const { return m_parse_text; }

protected:
    // What one draw of a text element resolves: opacity, the state's look (cross-faded while the
    // highlight changes), text and shadow colours (pulsing included) and the text height.
    struct TextFrame {
        float opacity = 0.0f;
        Look now, other;
        bool blending = false;
        COLOR text, shadow;
        float size = 0.0f;
    };
    // False when nothing is drawn (no manager, or fully transparent).
    bool ResolveTextFrame(float parent_opacity, const VECTOR4& parent, TextFrame& frame);
    // Takes the frame's rectangle and text height; true when either changed (or the text is
    // parsed), so the caller lays its texts out again.
    bool TakeFrameRect(const TextFrame& frame);
    // Lines and icons in a rectangle; an unsafe text takes the manager's unsafe-text colour.
    void DrawLines(const VECTOR4& rect, const std::vector<GUI_TEXT>& lines, const std::vector<GUI_ICON>& icons,
                   const COLOR& text, const COLOR& shadow, bool safe) const;
    // Draws as a text draws; `cull` skips rectangles beyond the off-screen margins (not buttons).
    void RenderText(float parent_opacity, const VECTOR4& parent, bool cull);
    // The text with action tags replaced by key names (at most kParseBuffer - 1 characters).
    void SubstituteKeyNames(wchar16* out) const;

    GUI_TEXT_STRING m_text;
    uint32_t m_text_color = 0, m_text_color_h = 0, m_text_color_d = 0;
    uint32_t m_shadow = 0xFF000000u, m_shadow_h = 0, m_shadow_d = 0;
    GUI_FONT* m_font = nullptr;
    float m_font_size = 0.0f;
    float m_font_size_h = 0.0f;
    uint32_t m_align = 0;
    VECTOR2 m_align_offset{0.0f, 0.0f};
    bool m_parse_text = false;
    bool m_destroy_text = true;
    std::vector<GUI_TEXT> m_lines;
    std::vector<GUI_ICON> m_icons;
    VECTOR4 m_text_rect{0.0f, 0.0f, 1280.0f, 720.0f};
    float m_line_height = 0.0f;
};
