// GuiEdit.h: the text-entry field of menus (`GuiEdit`): player and profile names.
//
//   <edit name="edit" text="P1" char_count_sys="2" char_count_max="12" on_accept="named" on_back="cancel"/>
//
// The text is edited in place: the caret is the character "|" kept at the end, characters go in
// before it and come out from before it, a prefix of "system" characters cannot be erased, and
// the characters counted (`GetCharCountEx`: after the prefix, without the caret and without the
// layout's markup "{}", "{BR}", "<RRGGBB>" and "{AARRGGBB}") never exceed the maximum. Spaces are
// refused at the start and after another space. Characters arrive through the attribute "char"
// (the on-screen keyboard's buttons) and through the GUI's key handling while the field is the
// GUI's current edit (Gui::SetCurrentEdit), which also runs the accept and back events. Editing
// works on at most 255 characters: a longer text (possible only through the text attributes) is
// cut there first, and nothing, not even the caret, makes it longer. In password mode the
// characters are drawn as stars. Main thread.
#pragma once

#include <string>

#include "gui/GuiText.h"

class GuiEdit : public GuiText {
public:
    static constexpr uint32_t KEY_CHAR = 0xBA6BBA2B;
    static constexpr uint32_t KEY_MIN_COUNT = GuiKey("char_count_min");
    static constexpr uint32_t KEY_MAX_COUNT = GuiKey("char_count_max");
    static constexpr uint32_t KEY_SYS_COUNT = GuiKey("char_count_sys");
    static constexpr uint32_t KEY_PASSWORD_MODE = 0xE2126D01;
    static_assert(KEY_MIN_COUNT == 0x0D9B19AC && KEY_MAX_COUNT == 0x319626F5 && KEY_SYS_COUNT == 0x32E7E95E);
    static constexpr wchar16 kCaret = '|';
    // The editing buffer holds this many characters with the terminator.
    static constexpr size_t kEditBuffer = 256;
    // Room left in the length limits for markup codes in the text.
    static constexpr int32_t kMarkupRoom = 16;

    explicit GuiEdit(GuiPage* page = nullptr, GuiArea* parent = nullptr) : GuiText(page, parent) {}

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;

    // The characters after the prefix, without the caret and the markup.
    int32_t GetCharCountEx() const;
    // Appends a character before the caret (or the caret itself); false when refused.
    bool InsertChar(char c);
    // Removes the caret ("|"), or the character before it; false when refused.
    bool RemoveChar(char c);
    // Run the accept or back event with this field; false when none is set.
    bool OnEventAccept();
    bool OnEventBack();

    int32_t GetCharCountMin() const { return m_min; }
    void SetCharCountMin(int32_t n) { m_min = n; }
    int32_t GetCharCountMax() const { return m_max; }
    void SetCharCountMax(int32_t n) { m_max = n; }
    int32_t GetCharCountSys() const { return m_sys; }
    void SetCharCountSys(int32_t n) { m_sys = n; }
    bool GetPasswordMode() const { return m_password; }
    void SetPasswordMode(bool on) { m_password = on; }
    bool IsCapsMode() const { return m_caps; }

private:
    // The text as single bytes, cut to fit the editing buffer.
    std::string EditText() const;
    void Store(const std::string& text);
    // The "char" attribute's word or character; false when not understood.
    bool TypeWord(const char* word);

    int32_t m_min = 3;
    int32_t m_max = 15;
    int32_t m_sys = 0;
    bool m_password = false;
    GuiEvent* m_on_accept = nullptr;
    GuiEvent* m_on_back = nullptr;
    bool m_caps = false;
};
