/*
 * Edits a line of text at its end, where a caret character may stand as the last one. Typed words
 * arrive through the KEY_CHAR attribute, TypeWord turns them into InsertChar or RemoveChar calls,
 * and these work on a narrow copy from EditText that Store writes back. The first `m_sys`
 * characters are a fixed prefix: they do not count towards the maximum and cannot be removed. In
 * password mode Render swaps in a masked text for the time of the drawing.
 */
#include "gui/GuiEdit.h"

#include <cctype>
#include <cstring>

#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiButton.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"

namespace {

// The length of the layout markup at `text` ("{}", "{BR}", "<RRGGBB>", "{AARRGGBB}"), 0 for none.
size_t MarkupLength(const wchar16* text)
{
    // The parsed colour is thrown away; only whether the tag parses matters. The character tests
    // stop at the first mismatch, so they do not read past the terminator.
    uint32_t color = 0;
    if (text[0] == '{' && text[1] == '}') return 2;
    if (text[0] == '{' && text[1] == 'B' && text[2] == 'R' && text[3] == '}') return 4;
    if (guiParseColorTag(text, color)) return 8;
    if (guiParseColorTagARGB(text, color)) return 10;
    return 0;
}

}  // namespace

// Counts the characters the user sees as typed: without the prefix, markup or caret. With a prefix
// of 2, "> AB" and a caret count as 2.
int32_t GuiEdit::GetCharCountEx() const
{
    const wchar16* text = m_text.text.get();
    if (!text) return 0;
    size_t at = 0;
    for (int32_t skipped = 0; skipped < m_sys && text[at]; ++skipped) ++at;
    int32_t count = 0;
    while (text[at]) {
        if (const size_t markup = MarkupLength(text + at)) {
            at += markup;
            continue;
        }
        if (text[at] != kCaret) ++count;
        ++at;
    }
    return count;
}

std::string GuiEdit::EditText() const
{
    std::string text = m_text.text ? ConvertString(m_text.text.get()) : "";
    if (text.size() > kEditBuffer - 1) text.resize(kEditBuffer - 1);
    return text;
}

void GuiEdit::Store(const std::string& text) { SetTextASCII(text.c_str(), m_text.safe); }

bool GuiEdit::InsertChar(char c)
{
    std::string text = EditText();
    // A longer text is cut before it is edited, whatever the edit's outcome.
    if (m_text.text && std::strlen(ConvertString(m_text.text.get())) > text.size()) Store(text);
    const int32_t n = int32_t(text.size());
    const char last = text.empty() ? 0 : text.back();
    // Counted after a possible cut above, so it matches the text being edited.
    const int32_t count = GetCharCountEx();
    // Nothing grows beyond the editing buffer.
    if (text.size() >= kEditBuffer - 1) return false;
    if (c == char(kCaret)) {
        if (last == char(kCaret)) return false;
        Store(text + c);
        return true;
    }
    if (c == 0 || count >= m_max) return false;
    if (last != char(kCaret)) {
        // `m_max` limits the visible characters, while this limits the raw length, in which markup
        // counts too.
        if (n >= m_max + m_sys + kMarkupRoom) return false;
        if (c == ' ' && (n == 0 || last == ' ')) return false;
        Store(text + c);
        return true;
    }
    if (n >= m_max + m_sys + kMarkupRoom + 1) return false;
    if (c == ' ' && (n <= 1 || text[size_t(n) - 2] == ' ')) return false;
    // The new character takes the caret's place and the caret is appended again, so it stays last.
    // This is why the raw limit above is one higher and the space test looks at the character
    // before the caret.
    text.back() = c;
    Store(text + char(kCaret));
    return true;
}

// The caret as argument removes only a caret; any other value deletes the last character,
// whichever it is.
bool GuiEdit::RemoveChar(char c)
{
    std::string text = EditText();
    if (m_text.text && std::strlen(ConvertString(m_text.text.get())) > text.size()) Store(text);
    const int32_t n = int32_t(text.size());
    const char last = text.empty() ? 0 : text.back();
    if (c == char(kCaret)) {
        if (last != char(kCaret)) return false;
        text.pop_back();
        Store(text);
        return true;
    }
    if (last == char(kCaret)) {
        // Prefix and caret alone leave nothing to delete. With a prefix of 2, "> A" plus caret has
        // 4 characters and loses the A; the next call sees 3 and refuses.
        if (n <= m_sys + 1) return false;
        text.erase(text.size() - 2, 1);
        Store(text);
        return true;
    }
    if (n <= m_sys) return false;
    text.pop_back();
    Store(text);
    return true;
}

bool GuiEdit::OnEventAccept()
{
    if (!m_on_accept) return false;
    m_on_accept->Run(this);
    return true;
}

bool GuiEdit::OnEventBack()
{
    if (!m_on_back) return false;
    m_on_back->Run(this);
    return true;
}

// Returns whether the word is known, not whether the text changed: a letter refused at the maximum
// still gives true.
bool GuiEdit::TypeWord(const char* word)
{
    if (!word) return false;
    if (word[0] && !word[1]) {
        char c = word[0];
        const bool letter = c >= 'a' && c <= 'z';
        if (letter && m_caps) c = char(c - 'a' + 'A');
        const bool accepted = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || letter || c == '-' || c == '.' ||
                              c == '[' || c == ']';
        if (!accepted) return false;
        InsertChar(c);
        return true;
    }
    if (std::strcmp(word, "space") == 0) return InsertChar(' '), true;
    if (std::strcmp(word, "backspace") == 0) return RemoveChar(' '), true;
    if (std::strcmp(word, "caps") != 0) return false;
    m_caps = !m_caps;
    GuiPage* page = g_gui ? g_gui->GetCurrentPage() : nullptr;
    if (!page) return true;
    // Relabels the current page's buttons named "a" to "z" to show the new case; letters without a
    // button are skipped.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const char name[2] = {letter, 0};
        GuiButton* button = page->GetButton(name, false);
        if (!button) continue;
        const char label[3] = {' ', m_caps ? char(letter - 'a' + 'A') : letter, 0};
        button->SetTextASCII(label, true);
    }
    return true;
}

bool GuiEdit::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    int32_t number = 0;
    bool flag = false;
    switch (key) {
    case KEY_CHAR: return TypeWord(text);
    // The number reaches the field only after a successful parse, so bad input keeps the old
    // value. The comma makes the result true even when the number is 0.
    case KEY_MIN_COUNT: return text && guiParseIntRange(text, 0, 49, number) && (m_min = number, true);
    case KEY_MAX_COUNT: return text && guiParseIntRange(text, 1, 50, number) && (m_max = number, true);
    case KEY_SYS_COUNT: return text && guiParseIntRange(text, 0, 49, number) && (m_sys = number, true);
    case KEY_PASSWORD_MODE: return text && guiParseBool(text, flag) && (m_password = flag, true);
    case GuiButton::KEY_ON_ACCEPT:
    case GuiButton::KEY_ON_BACK:
        if (!text) return false;
        (key == GuiButton::KEY_ON_ACCEPT ? m_on_accept : m_on_back) = m_page ? m_page->GetEvent(text, false) : nullptr;
        return true;
    default: return GuiText::SetAttributeVar(key, value, read_only);
    }
}

void GuiEdit::Render(float parent_opacity, const VECTOR4& parent)
{
    if (!m_password || !m_text.HasText()) {
        GuiText::Render(parent_opacity, parent);
        return;
    }
    const std::string plain = ConvertString(m_text.text.get());
    std::string masked = plain;
    for (char& c : masked)
        if (c != char(kCaret)) c = '*';
    // The base class draws the stored text, so the stars must be stored for the call and the plain
    // text put back after it, or later edits would work on stars.
    SetTextASCII(masked.c_str(), true);
    GuiText::Render(parent_opacity, parent);
    SetTextASCII(plain.c_str(), true);
}
