// GuiEvent.h: the GUI's event programs (`GuiEvent`) and page-input actions (`GuiAction`).
//
// Menus are wired by data: a page file declares named events, each a short program of commands
// that copy a value from a source to a destination attribute:
//
//   destination = source ;      or      destination ;   (the previous command's value again)
//
// A target is "$GUI." word (the manager's commands), "$CORE." word (the game core), "$GAME." word
// (the game rules), "$STATE." name or "$STATE[state]." name (a game state's parameter; without a
// name the top state), "$OPTIONS." name or "$OPTIONS[player]." name (a player setting), "$PAGE."
// attribute or "page::attribute" (a page), "$BUTTON." attribute (the current page's current
// button), "object.attribute" or "page::object.attribute" (an area, else a button, else an action
// of the page), or a bare attribute (the element that runs the event). A source may also be a
// literal in double quotes; a leading "!" negates a boolean source. Prefixes compare with case.
// "//" comments run to a carriage return followed by a line feed, "/*" comments to "*/".
//
// Parsing stops quietly at the first malformed command and keeps the ones before it; a token of
// more than 255 characters is malformed. Running reads each source into a 256-character buffer
// and writes the destination; a source that cannot be read skips its command, a missing
// destination is ignored, and a failed command never ends its event. Events run by events (an
// element's "event" attribute, a page's show event) nest at most 16 deep, and one outermost run
// causes at most 4,096 runs, itself included, of 65,536 commands in all; a deeper or later run,
// and the commands past the bound, are skipped and logged. Main thread.
#pragma once

#include <vector>

#include "gui/GuiElement.h"
#include "gui/GuiRecords.h"

class GuiPage;

class GuiEvent : public GuiElement {
public:
    enum Kind : int32_t {
        KIND_GUI = 0,
        KIND_CORE = 1,
        KIND_GAME = 2,
        KIND_STATE = 3,
        KIND_OPTIONS = 4,
        KIND_PAGE = 5,
        KIND_BUTTON = 6,
        KIND_NONE = 7,
        KIND_LITERAL = 8,
        KIND_ELEMENT = 9,
    };
    static constexpr size_t kTokenSize = 256;
    static constexpr int32_t kMaxNesting = 16;
    // Runs one outermost run may cause, itself included, and the commands of all of them.
    static constexpr int32_t kMaxTriggerRuns = 4096;
    static constexpr int32_t kMaxTriggerCommands = 65536;

    explicit GuiEvent(GuiPage* page = nullptr) : m_page(page) {}

    // Parses the command text and appends its commands.
    void SetContent(const char* text) override;
    // Runs every command in order on behalf of `element`.
    void Run(GuiElement* element);

    GuiPage* GetParentPage() const { return m_page; }
    void SetParentPage(GuiPage* page) { m_page = page; }
    const std::vector<GUI_COMMAND>& GetCommands() const { return m_commands; }

    // The running depth of event runs (0 outside any), for tests.
    static int32_t GetRunDepth();

private:
    bool ReadSource(const GUI_COMMAND& command, GuiElement* element, char* value);
    void WriteDestination(const GUI_COMMAND& command, GuiElement* element, const char* value);

    std::vector<GUI_COMMAND> m_commands;
    GuiPage* m_page = nullptr;
};

class GuiAction : public GuiElement {
public:
    static constexpr uint32_t KEY_EVENT = 0x085E7B4E;

    explicit GuiAction(GuiPage* page = nullptr) : m_page(page) {}

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    // Runs the event with the page as the running element; false without an event.
    bool OnEventAction();

    GuiEvent* GetOnActionEvent() const { return m_event; }
    void SetOnActionEvent(GuiEvent* event) { m_event = event; }
    GuiPage* GetParentPage() const { return m_page; }
    void SetParentPage(GuiPage* page) { m_page = page; }

private:
    GuiEvent* m_event = nullptr;
    GuiPage* m_page = nullptr;
};
