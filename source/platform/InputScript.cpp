/*
 * Reads a text script of timed input events and queues them for a window when their frame comes.
 * LoadFile reads the whole file and hands it to Parse, which cuts it into lines, has ParseLine
 * turn each into an event, and sorts the events by frame. A single bad line rejects the whole
 * script. Play is then called with a rising frame number and moves m_next through the sorted list,
 * so an event is queued once and the list is not rewound.
 */
#include "platform/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/InputInterface.h"
#include "base/Log.h"
#include "platform/InputDevice.h"
#include "platform/KeyCodes.h"
#include "platform/Window.h"

namespace {

// Larger files are refused rather than read into memory.
constexpr std::streamoff kMaxScriptBytes = 16 << 20;

// The carriage return counts as blank so that files with CRLF line ends parse like others; Parse
// has already cut at the newline.
bool IsScriptBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits off the next blank-separated word; empty at the end of the line.
std::string_view NextWord(std::string_view& line)
{
    size_t start = 0;
    while (start < line.size() && IsScriptBlank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !IsScriptBlank(line[end])) ++end;
    const std::string_view word = line.substr(start, end - start);
    // The blank after the word stays in the line; the text verb relies on this to find where its
    // text begins.
    line.remove_prefix(end);
    return word;
}

template <class T>
bool ParseNumber(std::string_view word, T& value)
{
    if (word.empty()) return false;
    // std::from_chars accepts a minus sign but no plus, so "+5" needs its sign taken off first.
    if (word.front() == '+') word.remove_prefix(1);
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    // The whole word must be used up: "12x" stops at the x and is refused, as is a number too
    // large for T.
    return result.ec == std::errc() && result.ptr == end;
}

// A key or button name of the key-name table that can go down and up: the event's kind and value.
bool ParseKey(std::string_view word, InputScript::Event& event)
{
    // GetKeyIndex needs a terminated string, which a string_view does not promise.
    const std::string name(word);
    const int32_t index = InputInterface::GetKeyIndex(name.c_str());
    if (index >= InputInterface::FIRST_KEY && index <= InputInterface::LAST_KEY) {
        event.kind = InputScript::Kind::Key;
        event.a = tvk::platform::ScancodeForStateCode(InputInterface::GetKeyNames()[size_t(index)].code);
        return event.a != 0;
    }
    // Only the four real buttons pass. "MouseWheelUp" and "MouseWheelDown" are in the table but
    // are refused here, as the wheel has its own verb.
    if (index >= InputInterface::FIRST_BUTTON && index < InputInterface::FIRST_BUTTON + 4) {
        event.kind = InputScript::Kind::Button;
        // QueueButtonEvent counts from 1, so "Mouse1", index 106, becomes 1.
        event.a = index - InputInterface::FIRST_BUTTON + 1;
        return true;
    }
    return false;
}

// One line without its comment; false with the reason when it does not parse.
bool ParseLine(std::string_view line, InputScript::Event& event, bool& empty, std::string& reason)
{
    const std::string_view frame_word = NextWord(line);
    empty = frame_word.empty();
    // A blank line succeeds with empty set, and Parse then adds no event for it.
    if (empty) return true;
    if (!ParseNumber(frame_word, event.frame)) {
        reason = "the frame is not a number from 0";
        return false;
    }
    const std::string_view verb = NextWord(line);
    std::string_view rest = line;
    bool ok = false;
    if (verb == "down" || verb == "up") {
        ok = ParseKey(NextWord(rest), event);
        event.b = verb == "down" ? 1 : 0;
        if (!ok) reason = "not a key or mouse button name";
    } else if (verb == "move") {
        event.kind = InputScript::Kind::Motion;
        ok = ParseNumber(NextWord(rest), event.a) && ParseNumber(NextWord(rest), event.b);
        if (!ok) reason = "move takes two whole numbers";
    } else if (verb == "wheel") {
        event.kind = InputScript::Kind::Wheel;
        // At 120 a notch the total must fit in 16 bits: 273 notches make 32760, while 274 would
        // pass 32767. Widening to 64 bits keeps std::abs defined for the lowest 32-bit value.
        ok = ParseNumber(NextWord(rest), event.a) && event.a != 0 &&
             std::abs(int64_t(event.a)) <= std::numeric_limits<int16_t>::max() / 120;
        if (!ok) reason = "wheel takes a number of notches";
    } else if (verb == "text") {
        event.kind = InputScript::Kind::Text;
        // Only the one separating blank is dropped; further blanks belong to the text, so two
        // blanks before "hi" give " hi".
        if (!rest.empty() && IsScriptBlank(rest.front())) rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        event.text.assign(rest);
        // Play passes the text on as a C string, which would end at an embedded zero byte.
        ok = !event.text.empty() && event.text.find('\0') == std::string::npos;
        // Emptied so that the check for extra words below does not trip over the typed text.
        rest = {};
        if (!ok) reason = "text takes some characters";
    } else if (verb == "focus") {
        event.kind = InputScript::Kind::Focus;
        const std::string_view which = NextWord(rest);
        ok = which == "in" || which == "out";
        event.a = which == "in" ? 1 : 0;
        if (!ok) reason = "focus takes in or out";
    } else {
        reason = "unknown event";
        return false;
    }
    if (ok && !NextWord(rest).empty()) {
        reason = "extra words at the end";
        ok = false;
    }
    return ok;
}

}  // namespace

std::unique_ptr<InputScript> InputScript::Parse(std::string_view text, std::string* error)
{
    auto script = std::make_unique<InputScript>();
    uint32_t line_number = 0;
    for (size_t pos = 0; pos <= text.size();) {
        ++line_number;
        // The last line needs no newline: the end is then the text size, and pos moves one past
        // it, which ends the loop.
        const size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
            // A '#' inside typed text is text; elsewhere it starts a comment.
            std::string_view probe = line;
            NextWord(probe);
            // In "10 text a#b" the second word is the verb, so the line stays whole; "10 down A #
            // jump" is cut at the hash.
            if (NextWord(probe) != "text") line = line.substr(0, hash);
        }
        std::string_view words = line;
        // A clock line carries no frame and holds for the whole script wherever it stands.
        if (NextWord(words) == "clock") {
            const bool play = NextWord(words) == "play";
            if (!play || !NextWord(words).empty()) {
                if (error) *error = "line " + std::to_string(line_number) + ": the only clock is \"clock play\"";
                return nullptr;
            }
            script->m_play_clock = true;
            continue;
        }
        Event event{};
        bool empty = false;
        std::string reason;
        if (!ParseLine(line, event, empty, reason)) {
            if (error) *error = "line " + std::to_string(line_number) + ": " + reason;
            return nullptr;
        }
        if (!empty) script->m_events.push_back(std::move(event));
    }
    // Lines may come in any frame order, but Play needs them ascending. The sort must be stable so
    // that "10 down A" followed by "10 up A" keeps that order within frame 10.
    std::stable_sort(script->m_events.begin(), script->m_events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return script;
}

std::unique_ptr<InputScript> InputScript::LoadFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        LOG("TVK_INPUT_SCRIPT: cannot read %s", path);
        return nullptr;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // A failed tellg gives -1, which is caught here before the size is used to allocate the
    // buffer.
    if (size < 0 || size > kMaxScriptBytes) {
        LOG("TVK_INPUT_SCRIPT: %s is not a script (too large)", path);
        return nullptr;
    }
    file.seekg(0);
    std::string text(size_t(size), '\0');
    if (!file.read(text.data(), size)) {
        LOG("TVK_INPUT_SCRIPT: cannot read %s", path);
        return nullptr;
    }
    std::string error;
    std::unique_ptr<InputScript> script = Parse(text, &error);
    if (!script) LOG("TVK_INPUT_SCRIPT: %s, %s", path, error.c_str());
    return script;
}

void InputScript::Play(uint32_t frame, HWND window)
{
    namespace platform = tvk::platform;
    // Everything due up to this frame goes out in one call, so several events may share a frame.
    while (m_next < m_events.size() && m_events[m_next].frame <= frame) {
        const Event& event = m_events[m_next++];
        switch (event.kind) {
        case Kind::Key:
            platform::QueueKeyEvent(window, event.a, event.b != 0);
            break;
        case Kind::Button:
            platform::QueueButtonEvent(window, event.a, event.b != 0);
            break;
        case Kind::Motion: {
            // The pointer starts at the centre of the window and stays inside it.
            RECT client{};
            platform::GetClientRect(window, &client);
            if (!m_pointer_placed) {
                m_pointer_x = client.right / 2;
                m_pointer_y = client.bottom / 2;
                m_pointer_placed = true;
            }
            // The sum is made in 64 bits so that a large move cannot overflow, and the inner max
            // keeps the upper bound at 0 for an empty client area. With a width of 800, a move of
            // 500 from 400 ends at 799.
            m_pointer_x = int32_t(std::clamp<int64_t>(int64_t(m_pointer_x) + event.a, 0, std::max(client.right - 1, 0)));
            m_pointer_y = int32_t(std::clamp<int64_t>(int64_t(m_pointer_y) + event.b, 0, std::max(client.bottom - 1, 0)));
            // The motion is passed on unclamped even when the pointer stops at the edge, so the
            // mouse axes still get all 500 counts of such a move.
            platform::QueueMotionEvent(window, m_pointer_x, m_pointer_y, event.a, event.b);
            break;
        }
        case Kind::Wheel:
            platform::QueueWheelEvent(window, event.a);
            break;
        case Kind::Text:
            platform::QueueTextEvent(window, event.text.c_str());
            break;
        case Kind::Focus:
            platform::QueueFocusEvent(window, event.a != 0);
            break;
        }
    }
}
