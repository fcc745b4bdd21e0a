// InputScript.h: scripted keyboard and mouse input for unattended runs (TVK_INPUT_SCRIPT).
//
// A script is a text file of frame-stamped events in the engine's key names. Before each poll of
// the input front, the events stamped with that poll's number are queued as SDL input events for
// the game window, so they take the same way through the input devices and the window procedure
// as a player's keys. The format, one event a line ('#' starts a comment, blank lines are
// ignored, words are separated by blanks):
//
//   <frame> down <key>       a key or mouse button goes down: a keyboard name of the key-name
//   <frame> up <key>         table ("Space", "F1", "NumpadEnter" ...) or "Mouse1" .. "Mouse4"
//   <frame> move <dx> <dy>   mouse motion in counts (the pointer follows within the window)
//   <frame> wheel <notches>  wheel turns, positive away from the user
//   <frame> text <text>      the rest of the line, as typed characters (UTF-8)
//   <frame> focus in|out     the window gains or loses the focus
//
//   clock play               count only the frames of play (see below)
//
// <frame> is the number of the poll the event comes before, from 0. A script with the line
// "clock play" counts only the polls made while a world steps (not those before a map's load,
// during it or until its world's first step): their number depends on the machine, so its frames
// name the same moment of play in every run
// (TVK_SCREENSHOT_AT and TVK_MAX_FRAMES still count every frame). Events of one frame are
// queued in file order; the file need not be sorted. A line that does not parse fails the whole
// load (the error names the line), and the game then runs without the script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WindowMessages.h"

class InputScript {
public:
    enum class Kind { Key, Button, Motion, Wheel, Text, Focus };

    struct Event {
        uint32_t frame;
        Kind kind;
        int32_t a;  // Key: SDL scancode; Button: 1 to 4; Motion: dx; Wheel: notches; Focus: 1 in
        int32_t b;  // Key, Button: 1 down; Motion: dy
        std::string text;
    };

    // Null (and the reason in `error`) when the text does not parse.
    static std::unique_ptr<InputScript> Parse(std::string_view text, std::string* error);
    // Reads and parses a file; null when it cannot be read or does not parse (the reason is
    // logged).
    static std::unique_ptr<InputScript> LoadFile(const char* path);

    // Queues every event stamped up to `frame` that was not queued yet.
    void Play(uint32_t frame, HWND window);

    const std::vector<Event>& GetEvents() const { return m_events; }
    // True for a script with the line "clock play": its frames count only the frames of play.
    bool CountsPlayOnly() const { return m_play_clock; }
    bool IsFinished() const { return m_next == m_events.size(); }

private:
    std::vector<Event> m_events;  // sorted by frame, file order within a frame
    size_t m_next = 0;
    bool m_play_clock = false;
    bool m_pointer_placed = false;
    int32_t m_pointer_x = 0;
    int32_t m_pointer_y = 0;
};
