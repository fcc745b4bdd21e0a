// Console.h: the developer console.
//
// A drop-down panel over the game picture with a one-line command editor, a history of entered
// lines, a scrolling list of colour-coded messages, an overlay of the latest messages while the
// panel is closed, an overlay of per-frame state variables, key bindings and a start-up script
// ("autoexec.vrx3"). It exists only when the PC game core allows it (the "-console" switch); the
// PC game core creates it, feeds it window characters, draws it after the frame and runs the
// start-up script.
//
// The console keeps and shows lines but executes no commands: command execution, completion, the
// command list, the key handler and the log writing are empty operations, so an entered line is
// only split into arguments (at most 16; "quoted" and {braced} arguments keep their blanks) and
// kept in the history. A message starting with "#" and three digits d1 d2 d3 is drawn in the
// colour (d1/9, d2/9, d3/9) without those characters.
//
// The static log entry points work without an instance: `PrintFmt` adds a message to the console
// when one exists and passes every message to the console log (Log.h), and `Input` (format form)
// is the console log's entry point for code that only logs. Drawing goes through the immediate
// drawing seam (`tvk::ImmediateDrawSeam`); with none installed nothing is drawn and the console's
// state still advances.
//
// Main thread only.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/scClass.h"

struct SDL_Window;

class Console : public scClass {
public:
    static constexpr int MAX_CMD_LINE_CHARS = 1024;
    static constexpr int MAX_ARGS = 16;
    static constexpr int MAX_STATE_VARS = 32;
    static constexpr int NUM_STATS_SAMPLES = 256;
    static constexpr int DEFAULT_FONT_SIZE = 256;
    static constexpr int MAX_COMPLETE_CMD_LIST = 256;
    static constexpr int PRINT_BUFFER_SIZE = 4096;
    static constexpr const char* LOG_FILE_NAME = "scripts\\console\\log.txt";
    static constexpr const char* AUTOEXEC_FILE = "autoexec.vrx3";

    // Flag bits.
    static constexpr uint32_t FLAG_OPEN = 1u << 0;
    static constexpr uint32_t FLAG_SHOW_STATS = 1u << 1;
    static constexpr uint32_t FLAG_SHOW_MESSAGES = 1u << 2;
    static constexpr uint32_t FLAG_CLOSE_REQUEST = 1u << 3;
    static constexpr uint32_t FLAG_PAGE_BY_TWO = 1u << 4;
    static constexpr uint32_t FLAG_HORIZONTAL_SCROLL = 1u << 6;
    static constexpr uint32_t FLAG_LINE_CUT = 1u << 7;

    // A history line or a message.
    struct LineEntry {
        std::string text;
        uint32_t time_stamp = 0;  // system tick at creation
        std::vector<std::string> args;
    };

    struct StateVar {
        std::string name;
        double value = 0.0;
        int count = 0;
    };

    struct Binding {
        int key_code = 0;
        std::string command;
    };

    // Tests observe the key hook the window procedure feeds (it does nothing itself).
    using ControlInputHook = void (*)(uint32_t key, bool shift);
    static void SetControlInputHook(ControlInputHook hook) { s_control_input_hook = hook; }

    static Console* g_console;
    static bool s_allow;
    static std::string s_log_file_name;

    // Creates and initialises the instance when there is none; the console log file is recreated
    // empty.
    static void Create();
    static void Destroy();
    static void Allow(bool allow) { s_allow = allow; }
    // The instance while allowed, else null.
    static Console* GetInstance() { return s_allow ? g_console : nullptr; }

    // The console log's entry point (key-less form).
    static void Input(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The key-change callback registered with the input interface: key changes do not reach the
    // console through it.
    static void Input(int32_t key, bool down);
    // Formats (at most 4,095 characters) and adds the text as a message; also passes it to the
    // console log.
    static void PrintFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void PrintFmtFunc(const char* format, va_list args);
    // A state variable for this frame; at most 32 per frame, more are dropped.
    static void AddStateVar(const char* name, double value, int count);
    // The next draw closes the panel.
    static void ReloadCommands();

    ~Console() override;

    // Every flag off, the default font when none is set, the view at the newest message.
    void Initialize();
    // Removes every key binding.
    void Reset();

    void SetEnabled(bool on) { SetFlag(FLAG_OPEN, on); }
    bool GetEnabled() const { return m_flags & FLAG_OPEN; }
    void SetShowStats(bool on) { SetFlag(FLAG_SHOW_STATS, on); }
    bool GetShowStats() const { return m_flags & FLAG_SHOW_STATS; }
    void SetShowMessages(bool on) { SetFlag(FLAG_SHOW_MESSAGES, on); }
    bool GetShowMessages() const { return m_flags & FLAG_SHOW_MESSAGES; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }

    void SetTextColor(const COLOR& c) { m_text_color = c; }
    void SetBgColor(const COLOR& c) { m_bg_color = c; }
    void SetMsgTextColor(const COLOR& c) { m_msg_text_color = c; }
    void SetMsgBgColor(const COLOR& c) { m_msg_bg_color = c; }
    void SetMsgLeft(int left) { m_msg_left = left; }
    void SetMsgRight(int right) { m_msg_right = right; }
    void SetMaxNumMessages(int count) { m_max_messages = count; }
    // The font to load (at size 256) at the next draw.
    void SetFont(const char* path) { m_pending_font = path ? path : ""; m_font = nullptr; }
    void SetWindow(SDL_Window* window) { m_window = window; }
    SDL_Window* GetWindow() const { return m_window; }

    // A window character (see the class comment for the grave accent, the open panel and bindings).
    void CharInput(int character);
    // Draws the panel or its overlays; once per frame after the scene.
    void Draw();
    // Runs the start-up script: bindings removed, then every line entered.
    void Autoexec(const char* path);
    // Binds a key (a one-character name: that character) to a command.
    void Bind(const char* key_name, const char* command);

    // The operations this configuration leaves empty.
    void ExecuteCmd() {}
    void Complete() {}
    void LoadCommands() {}
    void PrintCmdList() {}
    void PrintSyntax() {}
    void PrintEvents() {}
    void WriteToLogFile(const char*) {}
    void _ReloadCommands() {}
    void HideConsoleMsgs() {}
    void HandleInput() {}
    // The window procedure's console keys; nothing happens here (tests observe them).
    static void ControlInput(uint32_t key, bool shift);

    // Line editing.
    void InsertChar(int character);
    void Back();
    void Delete();
    void Left();
    void Right();
    void Home();
    void End();
    void Up();
    void Down();
    void PageUp();
    void PageDown();
    // Replaces the word before the caret with `text` (length characters) and one space.
    void Insert(const char* text, int length);
    // Enters the command line: split into arguments and kept in the history.
    void Return();
    // Puts a line into the command line and enters it.
    void EnterLine(const char* line);

    const char* GetCommandLine() const { return m_command_line; }
    int GetCaret() const { return m_caret; }
    const std::vector<std::string>& GetArgs() const { return m_args; }
    // Newest last.
    const std::vector<LineEntry>& GetHistory() const { return m_history; }
    const std::vector<LineEntry>& GetMessages() const { return m_messages; }
    int GetViewCursor() const { return m_view; }
    int GetHistoryCursor() const { return m_history_cursor; }
    int GetHorizontalOffset() const { return m_horizontal_offset; }
    const std::vector<Binding>& GetBindings() const { return m_bindings; }
    const std::vector<StateVar>& GetStateVars() const { return m_state_vars; }
    float GetDropDown() const { return m_drop_down; }

    // The colour code of a message: true with the colour and the text after the code.
    static bool ParseColorCode(const char* text, COLOR& color, const char*& rest);

private:
    Console();

    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void ArchiveMsg(const char* text);
    void ArchiveCmd();
    void PrepareArgs(const char* line);
    void SetLine(const char* text);
    bool EnsureFont();
    void MeasureFont();
    void Layout(uint32_t width, uint32_t height);
    void DrawStateVars();
    void DrawLatestMessages();
    void DrawPanel();

    static ControlInputHook s_control_input_hook;

    char m_command_line[MAX_CMD_LINE_CHARS] = {};
    int m_caret = 0;
    std::vector<std::string> m_args;
    std::vector<LineEntry> m_history;
    int m_history_cursor = -1;  // index into m_history, -1 none
    std::vector<LineEntry> m_messages;
    int m_view = -1;            // index of the newest message shown, -1 none
    float m_space_width = 0.0f;
    float m_widest = 0.0f;
    float m_tallest = 0.0f;
    uint32_t m_viewport_width = 0;
    uint32_t m_viewport_height = 0;
    void* m_font = nullptr;
    COLOR m_text_color{0.0f, 0.0f, 0.0f, 1.0f};
    COLOR m_bg_color{1.0f, 1.0f, 1.0f, 0.9f};
    COLOR m_msg_text_color{1.0f, 1.0f, 1.0f, 1.0f};
    COLOR m_msg_bg_color{0.5f, 0.5f, 0.5f, 0.5f};
    float m_text_left = 0.0f;
    float m_text_width = 0.0f;
    float m_line_y = 0.0f;
    float m_top_limit = 0.0f;
    float m_drop_down = 0.0f;
    float m_drop_factor = 0.0f;
    int m_msg_left = 0;
    int m_msg_right = 0;
    int m_max_messages = 5;
    uint32_t m_flags = 0;
    std::string m_pending_font;
    std::vector<StateVar> m_state_vars;
    std::vector<Binding> m_bindings;  // newest first
    SDL_Window* m_window = nullptr;
    int m_horizontal_offset = 0;
};
