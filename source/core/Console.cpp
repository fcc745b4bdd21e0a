/*
 * Keeps an archive of printed messages, an editable command line with history and key bindings,
 * and draws them as a drop-down panel. Printed text goes to the log and, once Create has run, into
 * the archive. Characters arrive at CharInput, which edits the line while the panel is open and
 * otherwise looks for a binding; bound commands and script lines pass through EnterLine, which
 * splits them into arguments and records them in the history. Draw advances the panel by the frame
 * time and paints from the same archive. m_view is the index of the lowest message shown, or -1
 * when there is none.
 */
#include "core/Console.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "files/FileObject.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "platform/Clock.h"

Console* Console::g_console = nullptr;
bool Console::s_allow = false;
std::string Console::s_log_file_name;
Console::ControlInputHook Console::s_control_input_hook = nullptr;

namespace {

constexpr float kMargin = 16.0f;
constexpr float kHalfPi = 1.57079632679f;
// Drop-down speed: the panel opens or closes in a quarter of a second.
constexpr float kDropSpeed = 4.0f;
// Messages moved per page key, doubled under FLAG_PAGE_BY_TWO.
constexpr int kPageStep = 4;
constexpr int kHorizontalStep = 5;
constexpr uint32_t kLatestMessagesMs = 5000;
// Bit 9 of the millisecond clock flips every 512 ms, so the caret is shown for 512 ms and hidden
// for 512 ms.
constexpr uint32_t kCaretBlinkBit = 1u << 9;
constexpr float kStateVarColumn = 32.0f;
constexpr int kContinuationIndent = 5;

uint32_t TimeStamp() { return tvk::platform::TickMs(); }

// Without a game core the step is 0 and the panel's movement stands still.
float FrameStep() { return g_game_core ? g_game_core->GetSystemTimeDelta() : 0.0f; }

// Takes the colour by value, so the caller's stays as it was; only the alpha is scaled.
COLOR Faded(COLOR color, float factor)
{
    color.a *= factor;
    return color;
}

}  // namespace

Console::Console() = default;
Console::~Console() = default;

void Console::Create()
{
    if (g_console) return;
    g_console = new Console();
    g_console->Initialize();
    // The log file is recreated empty; nothing is written to it in this configuration.
    s_log_file_name = LOG_FILE_NAME;
    FileObject::CreatePathRecursive(LOG_FILE_NAME, true);
    FileObject log(LOG_FILE_NAME, FOM_WRITE);
    log.Close();
}

// Clearing the pointer makes later prints go to the log alone and lets Create build a new console.
void Console::Destroy()
{
    delete g_console;
    g_console = nullptr;
}

// Goes to the log only; unlike PrintFmt, nothing is archived for the panel.
void Console::Input(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    tvk::LogForward(tvk::LogEntry::Console, format, args);
    va_end(args);
}

void Console::Input(int32_t, bool) {}

void Console::ControlInput(uint32_t key, bool shift)
{
    if (s_control_input_hook) s_control_input_hook(key, shift);
}

void Console::PrintFmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintFmtFunc(format, args);
    va_end(args);
}

void Console::PrintFmtFunc(const char* format, va_list args)
{
    if (!format) return;
    // A va_list can be walked only once, and the text is formatted twice: the log gets the copy,
    // and vsnprintf below uses the original.
    va_list copy;
    va_copy(copy, args);
    tvk::LogForward(tvk::LogEntry::Console, format, copy);
    va_end(copy);
    if (!g_console) return;
    char buffer[PRINT_BUFFER_SIZE];
    // Text longer than the buffer is cut to PRINT_BUFFER_SIZE - 1 characters in the archive.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_console->ArchiveMsg(buffer);
}

// Entries gather until DrawStateVars prints and clears them. Once MAX_STATE_VARS are waiting,
// further ones are dropped.
void Console::AddStateVar(const char* name, double value, int count)
{
    if (!g_console || g_console->m_state_vars.size() >= size_t(MAX_STATE_VARS)) return;
    g_console->m_state_vars.push_back({name ? name : "", value, count});
}

void Console::ReloadCommands()
{
    // Only a request: the next Draw that has a font clears it together with the open flag.
    if (g_console) g_console->m_flags |= FLAG_CLOSE_REQUEST;
}

void Console::Initialize()
{
    m_flags = 0;
    // Points at the newest message, or -1 for an empty archive.
    m_view = int(m_messages.size()) - 1;
    m_state_vars.clear();
    m_state_vars.reserve(MAX_STATE_VARS);
    // A font file that is still pending is left for Draw to load.
    if (!m_font && m_pending_font.empty()) EnsureFont();
}

void Console::Reset() { m_bindings.clear(); }

// ---- Lines and messages.

void Console::ArchiveMsg(const char* text)
{
    if (!text || !*text) return;
    // Must be tested before the push. With 10 messages, a view at 9 follows the new one to 10,
    // while a view scrolled back to 5 stays there. An empty archive (-1) counts as being at the
    // head.
    const bool view_at_head = m_view == int(m_messages.size()) - 1;
    m_messages.push_back({text, TimeStamp(), {}});
    if (view_at_head) m_view = int(m_messages.size()) - 1;
}

// Splits a line at spaces, with "..." or {...} holding one argument together: say "one two" {three
// four} gives say, one two and three four. The delimiters are dropped.
void Console::PrepareArgs(const char* line)
{
    m_args.clear();
    const std::string copy = line ? line : "";
    size_t i = 0;
    while (i < copy.size()) {
        while (i < copy.size() && copy[i] == ' ') ++i;
        if (i >= copy.size()) break;
        std::string arg;
        const char open = copy[i];
        if (open == '"' || open == '{') {
            const char close = open == '"' ? '"' : '}';
            // The first closing character ends the argument, so braces do not nest. If it is
            // missing, the argument takes the rest of the line.
            const size_t end = copy.find(close, i + 1);
            const size_t stop = end == std::string::npos ? copy.size() : end;
            arg = copy.substr(i + 1, stop - i - 1);
            i = end == std::string::npos ? copy.size() : end + 1;
        } else {
            const size_t end = copy.find(' ', i);
            const size_t stop = end == std::string::npos ? copy.size() : end;
            arg = copy.substr(i, stop - i);
            i = stop;
        }
        m_args.push_back(std::move(arg));
        if (m_args.size() == size_t(MAX_ARGS)) {
            PrintFmt("#900error: too many parameters");
            break;
        }
    }
}

void Console::ArchiveCmd() { m_history.push_back({m_command_line, TimeStamp(), m_args}); }

// A line without arguments is not recorded in the history. Resetting the cursor to -1 ends
// browsing, so the next Up starts at the newest entry. The command line keeps its text.
void Console::Return()
{
    PrepareArgs(m_command_line);
    if (!m_args.empty()) ArchiveCmd();
    m_history_cursor = -1;
}

void Console::SetLine(const char* text)
{
    const size_t length = tvk::CopyTruncated(m_command_line, sizeof m_command_line, text);
    m_caret = int(length);
}

void Console::EnterLine(const char* line)
{
    SetLine(line);
    Return();
}

// ---- Character input and line editing.

void Console::CharInput(int character)
{
    // The backquote toggles the panel and goes no further, so it can neither be typed nor run a
    // binding. Opening starts with an empty line.
    if (character == '`') {
        m_flags ^= FLAG_OPEN;
        if (m_flags & FLAG_OPEN) SetLine("");
        return;
    }
    // An open panel takes every other character, so bindings run only while it is closed.
    if (m_flags & FLAG_OPEN) {
        InsertChar(character);
        return;
    }
    for (const Binding& binding : m_bindings) {
        if (binding.key_code != character) continue;
        // The newest binding of the key runs; its command is split at ';'.
        const std::string command = binding.command;
        size_t start = 0;
        // The test allows start to equal the size, so a trailing ';' yields one last empty part:
        // "a;" enters "a" and then "". A ';' inside quotes splits too, because arguments are
        // parsed later.
        while (start <= command.size()) {
            const size_t end = command.find(';', start);
            const std::string part = command.substr(start, end == std::string::npos ? std::string::npos : end - start);
            EnterLine(part.c_str());
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return;
    }
}

void Console::InsertChar(int character)
{
    if (character < 32 || character > 255) return;
    const int length = int(std::strlen(m_command_line));
    // Keeps the last byte of the buffer for the NUL.
    if (m_caret >= MAX_CMD_LINE_CHARS - 1 || length >= MAX_CMD_LINE_CHARS - 1) return;
    // No space at the start of the line or straight after another one.
    if (character == ' ' && (m_caret == 0 || m_command_line[m_caret - 1] == ' ')) return;
    // Moves the tail and its NUL one place right. With "ab" and the caret at 1, that is 2 bytes:
    // 'b' and the NUL.
    std::memmove(m_command_line + m_caret + 1, m_command_line + m_caret, size_t(length - m_caret + 1));
    m_command_line[m_caret++] = char(character);
}

void Console::Back()
{
    if (m_caret <= 0) return;
    const int length = int(std::strlen(m_command_line));
    // Closes the gap over the character before the caret, NUL included: "abc" with the caret at 2
    // moves 2 bytes and becomes "ac".
    std::memmove(m_command_line + m_caret - 1, m_command_line + m_caret, size_t(length - m_caret + 1));
    --m_caret;
}

void Console::Delete()
{
    const int length = int(std::strlen(m_command_line));
    if (m_caret >= length) return;
    std::memmove(m_command_line + m_caret, m_command_line + m_caret + 1, size_t(length - m_caret));
}

void Console::Left()
{
    if (m_caret > 0) --m_caret;
}

void Console::Right()
{
    if (m_caret < int(std::strlen(m_command_line))) ++m_caret;
}

void Console::Home() { m_caret = 0; }
void Console::End() { m_caret = int(std::strlen(m_command_line)); }

// The first press shows the newest entry, later ones go back and stop at the oldest. SetLine
// replaces whatever was being typed.
void Console::Up()
{
    if (m_history.empty()) return;
    if (m_history_cursor < 0) m_history_cursor = int(m_history.size()) - 1;
    else if (m_history_cursor > 0) --m_history_cursor;
    SetLine(m_history[size_t(m_history_cursor)].text.c_str());
}

// Does nothing unless Up has started browsing. Stepping past the newest entry leaves the history
// and empties the line.
void Console::Down()
{
    if (m_history_cursor < 0) return;
    if (m_history_cursor + 1 < int(m_history.size())) {
        ++m_history_cursor;
        SetLine(m_history[size_t(m_history_cursor)].text.c_str());
    } else {
        m_history_cursor = -1;
        SetLine("");
    }
}

void Console::PageUp()
{
    if (m_flags & FLAG_HORIZONTAL_SCROLL) {
        // Scrolls further only if the last DrawPanel found a line too wide for the panel.
        if (m_flags & FLAG_LINE_CUT) m_horizontal_offset += kHorizontalStep;
        return;
    }
    const int step = (m_flags & FLAG_PAGE_BY_TWO) ? 2 * kPageStep : kPageStep;
    if (m_view < 0) return;
    // Stops at the oldest message: a view at 2 with a step of 4 goes to 0.
    m_view = m_view - step < 0 ? 0 : m_view - step;
}

void Console::PageDown()
{
    if (m_flags & FLAG_HORIZONTAL_SCROLL) {
        if (m_horizontal_offset > 0) m_horizontal_offset -= kHorizontalStep;
        if (m_horizontal_offset < 0) m_horizontal_offset = 0;
        return;
    }
    const int step = (m_flags & FLAG_PAGE_BY_TWO) ? 2 * kPageStep : kPageStep;
    const int newest = int(m_messages.size()) - 1;
    // Stops at the newest message; with an empty archive that is -1, which keeps the view at
    // "none".
    m_view = m_view + step > newest ? newest : m_view + step;
}

// Replaces the part of the word before the caret with the text and one space. "map le" with the
// caret at 6 and the text "level1" becomes "map level1 " with the caret at 11.
void Console::Insert(const char* text, int length)
{
    if (!text || length < 0) return;
    int start = m_caret;
    while (start > 0 && m_command_line[start - 1] != ' ') --start;
    std::string line(m_command_line, size_t(start));
    // strnlen lets the text be a run of `length` bytes without a NUL.
    line.append(text, strnlen(text, size_t(length)));
    line += ' ';
    const std::string rest = m_command_line + m_caret;
    const size_t caret = line.size();
    // A space already after the caret is dropped, since one was just added.
    line += rest[0] == ' ' ? rest.substr(1) : rest;
    SetLine(line.c_str());
    // SetLine has put the caret at the end, so it is moved back behind the inserted text, within
    // what the buffer can hold.
    m_caret = int(caret < size_t(MAX_CMD_LINE_CHARS - 1) ? caret : size_t(MAX_CMD_LINE_CHARS - 1));
}

// ---- Bindings and the start-up script.

void Console::Bind(const char* key_name, const char* command)
{
    if (!key_name || std::strlen(key_name) != 1) {
        PrintFmt("#900error: binded key '%s' not found", key_name ? key_name : "");
        return;
    }
    if (!command || std::strlen(command) + 1 > size_t(MAX_CMD_LINE_CHARS)) {
        PrintFmt("#900error: command '%s' is too long", command ? command : "");
        return;
    }
    // The unsigned cast keeps codes above 127 positive, so that they can match the character given
    // to CharInput.
    const int code = (unsigned char)key_name[0];
    for (const Binding& binding : m_bindings)
        if (binding.key_code == code) {
            PrintFmt("#040warning: binded function '%s' redefinition", key_name);
            break;
        }
    // Put in front because CharInput stops at the first match. An older binding of the key stays
    // behind it, unused, until the list is cleared.
    m_bindings.insert(m_bindings.begin(), Binding{code, command});
}

void Console::Autoexec(const char* path)
{
    // The old bindings go even when the file turns out to be missing.
    m_bindings.clear();
    FileObject file(path ? path : "", FOM_READ);
    if (!path || !file.IsValid()) {
        PrintFmt("#900error: can not execute file '%s', not found", path ? path : "");
        return;
    }
    // One byte more than the command line, so that a line that does not fit is seen whole.
    char line[MAX_CMD_LINE_CHARS + 1];
    for (;;) {
        const int length = file.ReadLine(line, sizeof line, RL_KEEP, 0);
        if (length < 0) break;
        int end = length;
        // Remembers whether the line break was read. A last line without one is still accepted if
        // it did not fill the buffer.
        const bool complete = end > 0 && line[end - 1] == '\n';
        while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
        line[end] = 0;
        // A line the command line cannot hold is refused, and the script ends.
        if (end > MAX_CMD_LINE_CHARS - 1 || (!complete && length >= int(sizeof line) - 1)) {
            PrintFmt("#900error: too many characters on line in file '%s'", path);
            return;
        }
        const char* text = line;
        while (*text == ' ') ++text;
        // Blank lines and lines starting with '!' are skipped.
        if (!*text || *text == '!') continue;
        EnterLine(line);
    }
}

// ---- Drawing.

bool Console::ParseColorCode(const char* text, COLOR& color, const char*& rest)
{
    // Set before any test, so without a colour code the caller goes on with the whole text.
    rest = text;
    if (!text || text[0] != '#') return false;
    // A short string ends the loop at its NUL, which is no digit. "#900error" gives red 9/9, green
    // and blue 0, and the rest "error".
    for (int i = 1; i <= 3; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    color = COLOR(float(text[1] - '0') / 9.0f, float(text[2] - '0') / 9.0f, float(text[3] - '0') / 9.0f, 1.0f);
    rest = text + 4;
    return true;
}

void Console::MeasureFont()
{
    tvk::ImmediateDrawSeam* draw = tvk::ImmediateDrawSeam::Installed();
    // Without a drawing seam or a font the metrics stay 0. m_tallest serves as the line height and
    // m_widest as the column width.
    m_space_width = m_widest = m_tallest = 0.0f;
    if (!draw || !m_font) return;
    for (int c = 32; c < 128; ++c) {
        float w = 0.0f;
        float h = 0.0f;
        if (!draw->GlyphSize(m_font, (unsigned char)c, w, h)) continue;
        if (c == ' ') m_space_width = w;
        if (w > m_widest) m_widest = w;
        if (h > m_tallest) m_tallest = h;
    }
    m_viewport_width = m_viewport_height = 0;  // the layout follows the new metrics
}

// Tries the pending font file first and falls back to the default font if the file is missing or
// its load fails for good. False means there is nothing to draw with yet; Draw then skips the
// frame and asks again at the next one.
bool Console::EnsureFont()
{
    if (m_font) return true;
    tvk::ImmediateDrawSeam* draw = tvk::ImmediateDrawSeam::Installed();
    if (!draw) return false;
    if (!m_pending_font.empty()) {
        const std::string path = m_pending_font;
        if (!FileObject::FileExists(path.c_str(), 0xFFFFFFFFu, 0xFFFFFFFFu)) {
            PrintFmt("#900the font file '%s' was not opened", path.c_str());
            m_pending_font.clear();
        } else {
            bool texture_failed = false;
            m_font = draw->LoadFont(path.c_str(), DEFAULT_FONT_SIZE, texture_failed);
            if (m_font) {
                PrintFmt("the font file '%s' loaded successful", path.c_str());
                m_pending_font.clear();
                MeasureFont();
                return true;
            }
            PrintFmt("#900load font '%s' failed", path.c_str());
            // Only a failed texture is worth another try at the next draw.
            if (texture_failed) return false;
            m_pending_font.clear();
        }
    }
    m_font = draw->DefaultFont();
    MeasureFont();
    return m_font != nullptr;
}

void Console::Layout(uint32_t width, uint32_t height)
{
    // MeasureFont zeroes the stored size to get past this test after a font change.
    if (width == m_viewport_width && height == m_viewport_height) return;
    m_viewport_width = width;
    m_viewport_height = height;
    // For a 640 x 480 viewport and a line height of 16: text from x 32, 592 wide, command line at
    // y 432, top limit 48.
    m_text_left = kMargin + m_tallest;
    m_text_width = float(width) - kMargin - m_text_left;
    m_line_y = float(height) - kMargin - 2.0f * m_tallest;
    m_top_limit = kMargin + 2.0f * m_tallest;
}

void Console::Draw()
{
    if (!EnsureFont()) return;
    if (m_flags & FLAG_CLOSE_REQUEST) {
        // The drop position is kept, so from the next frame the panel slides shut from where it
        // stood.
        m_flags &= ~(FLAG_OPEN | FLAG_CLOSE_REQUEST);
        return;
    }
    tvk::ImmediateDrawSeam* draw = tvk::ImmediateDrawSeam::Installed();
    uint32_t width = 0;
    uint32_t height = 0;
    draw->GetViewport(width, height);
    Layout(width, height);

    const float step = kDropSpeed * FrameStep();
    // While closing, the panel is still drawn until the position reaches 0, together with the
    // overlays that are switched on.
    if (!(m_flags & FLAG_OPEN)) {
        if (m_flags & FLAG_SHOW_STATS) DrawStateVars();
        if (m_flags & FLAG_SHOW_MESSAGES) DrawLatestMessages();
        m_drop_down -= step;
        if (m_drop_down <= 0.0f) {
            m_drop_down = 0.0f;
            return;
        }
    } else {
        m_drop_down += step;
        if (m_drop_down > 1.0f) m_drop_down = 1.0f;
    }
    // The sine makes opening start fast and settle gently: half way through the time, the panel is
    // already at about 0.71.
    m_drop_factor = std::sin(m_drop_down * kHalfPi);
    DrawPanel();
}

void Console::DrawPanel()
{
    tvk::ImmediateDrawSeam* draw = tvk::ImmediateDrawSeam::Installed();
    // One factor scales the heights and the alpha, so the panel slides and fades together.
    const float f = m_drop_factor;
    const float right = float(m_viewport_width) - kMargin;
    const float bottom = (float(m_viewport_height) - kMargin) * f;
    const float background[8] = {kMargin, kMargin, right, kMargin, right, bottom, kMargin, bottom};
    draw->DrawQuad(background, Faded(m_bg_color, f));

    const float line_y = m_line_y * f;
    draw->DrawText(m_font, m_text_left, line_y, m_command_line, Faded(m_text_color, f));
    if (tvk::platform::TickMs() & kCaretBlinkBit) {
        float caret_x = m_text_left;
        // The caret's place is the summed width of the glyphs before it, since widths may differ.
        for (int i = 0; i < m_caret; ++i) {
            float w = 0.0f;
            float h = 0.0f;
            if (draw->GlyphSize(m_font, (unsigned char)m_command_line[i], w, h)) caret_x += w;
        }
        draw->DrawText(m_font, caret_x, line_y, "|", Faded(m_text_color, f));
    }

    float y = line_y - m_tallest;
    // A row of '^' marks that newer messages lie below the view. Counting by the widest glyph
    // keeps the row inside the text width.
    if (m_view >= 0 && m_view != int(m_messages.size()) - 1) {
        const int count = m_widest > 0.0f ? int(m_text_width / m_widest) : 0;
        draw->DrawText(m_font, m_text_left, y, std::string(size_t(count > 0 ? count : 0), '^').c_str(), Faded(m_text_color, f));
        y -= m_tallest;
    }
    // Worked out anew at each draw; PageUp reads it to decide whether there is more text to the
    // right.
    m_flags &= ~FLAG_LINE_CUT;
    // Runs from the view towards older messages, upwards, until the top limit.
    for (int i = m_view; i >= 0 && y > m_top_limit * f; --i, y -= m_tallest) {
        COLOR color = m_text_color;
        const char* text = m_messages[size_t(i)].text.c_str();
        // `text` can be both input and output, because the input pointer is passed by value.
        ParseColorCode(text, color, text);
        const size_t length = std::strlen(text);
        // A message shorter than the horizontal offset shows as an empty line.
        size_t start = size_t(m_horizontal_offset) < length ? size_t(m_horizontal_offset) : length;
        float x = m_text_left;
        if (m_horizontal_offset > 0) {
            draw->DrawText(m_font, m_text_left - m_widest, y, ">", Faded(color, f));
        }
        std::string shown;
        for (size_t c = start; c < length; ++c) {
            float w = 0.0f;
            float h = 0.0f;
            draw->GlyphSize(m_font, (unsigned char)text[c], w, h);
            if (x + w > m_text_left + m_text_width) {
                m_flags |= FLAG_LINE_CUT;
                draw->DrawText(m_font, m_text_left + m_text_width, y, "<", Faded(color, f));
                break;
            }
            shown += text[c];
            x += w;
        }
        draw->DrawText(m_font, m_text_left, y, shown.c_str(), Faded(color, f));
    }
}

void Console::DrawLatestMessages()
{
    tvk::ImmediateDrawSeam* draw = tvk::ImmediateDrawSeam::Installed();
    const uint32_t now = tvk::platform::TickMs();
    const float left = float(m_msg_left);
    const float right = float(m_viewport_width) - float(m_msg_right);
    const float wrap_width = right - left - m_text_left;
    float y = m_line_y;
    int shown = 0;
    for (int i = int(m_messages.size()) - 1; i >= 0 && shown < m_max_messages; --i) {
        const LineEntry& message = m_messages[size_t(i)];
        // Unsigned subtraction stays right when the clock wraps: now 10 and a stamp of 0xFFFFFFF6
        // give 20 ms. Messages are stored in time order, so the first one too old ends the loop.
        if (uint32_t(now - message.time_stamp) > kLatestMessagesMs) break;
        ++shown;
        COLOR color = m_msg_text_color;
        const char* text = message.text.c_str();
        ParseColorCode(text, color, text);
        // Word-wrapped at spaces; continuation lines start five spaces further right.
        std::vector<std::string> lines(1);
        float x = 0.0f;
        const char* word = text;
        while (*word) {
            const char* end = word;
            while (*end && *end != ' ') ++end;
            float w = 0.0f;
            // The width includes the space after the word, as `c <= end` reaches it.
            for (const char* c = word; c <= end && *c; ++c) {
                float cw = 0.0f;
                float ch = 0.0f;
                draw->GlyphSize(m_font, (unsigned char)*c, cw, ch);
                w += cw;
            }
            // At x 0 a word wider than the line is placed anyway, which avoids an empty line
            // before it.
            if (x > 0.0f && x + w > wrap_width) {
                lines.emplace_back(size_t(kContinuationIndent), ' ');
                x = float(kContinuationIndent) * m_space_width;
            }
            lines.back().append(word, size_t(end - word));
            if (*end) lines.back() += ' ';
            x += w;
            word = *end ? end + 1 : end;
        }
        // Drawn from the last wrapped line upwards, so y ends where the next older message begins.
        for (auto line = lines.rbegin(); line != lines.rend(); ++line, y -= m_tallest) {
            const float quad[8] = {left, y, right, y, right, y + m_tallest, left, y + m_tallest};
            draw->DrawQuad(quad, m_msg_bg_color);
            draw->DrawText(m_font, left + m_text_left, y, line->c_str(), color);
        }
    }
}

void Console::DrawStateVars()
{
    tvk::ImmediateDrawSeam* draw = tvk::ImmediateDrawSeam::Installed();
    const float x = float(m_viewport_width) / 2.0f + kStateVarColumn;
    const float value_x = x + 16.0f * m_widest;
    const COLOR yellow(1.0f, 1.0f, 0.0f, 1.0f);
    const COLOR black(0.0f, 0.0f, 0.0f, 1.0f);
    float y = kMargin;
    for (const StateVar& var : m_state_vars) {
        const std::string name = var.name + ":";
        char value[96];
        // Shows value, count and their product: 2 and 3 print as "2, 3, 6".
        std::snprintf(value, sizeof value, "%.0f, %d, %.0f", var.value, var.count, var.value * var.count);
        // The black copy, shifted by 2, comes first so that the yellow text lies on top of its
        // shadow.
        draw->DrawText(m_font, x + 2.0f, y + 2.0f, name.c_str(), black);
        draw->DrawText(m_font, x, y, name.c_str(), yellow);
        draw->DrawText(m_font, value_x + 2.0f, y + 2.0f, value, black);
        draw->DrawText(m_font, value_x, y, value, yellow);
        y += m_tallest;
    }
    // Values last for one drawing and must be added again for the next.
    m_state_vars.clear();
}
