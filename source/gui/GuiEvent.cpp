/*
 * Turns a page's command text into a list of copy commands and runs them. SetContent takes
 * destination and source tokens from CommandReader, has Decode split each into kind, object, page
 * and attribute, and stores the pair as a GUI_COMMAND. Run walks that list with one value buffer:
 * ReadSource fills it, a negation may flip it, and WriteDestination hands it to the manager, the
 * host, a page, a button or another element. Since a write can set off another event on the same
 * thread, nested runs share thread-local counters that bound depth, runs and commands.
 */
#include "gui/GuiEvent.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiArea.h"
#include "gui/GuiButton.h"
#include "gui/GuiLists.h"
#include "gui/GuiPage.h"
#include "input/GuiHost.h"

namespace {

constexpr size_t kTokenLimit = GuiEvent::kTokenSize - 1;

// Zero is left out so that skipping blanks stops at the end of the text; the cast keeps bytes from
// 0x80 up from counting as blanks where char is signed.
bool IsBlank(char c) { return c != 0 && (unsigned char)c <= 0x20; }

// The depth of nested event runs on this thread, and the runs and commands of the outermost one
// (the trigger): done and skipped.
thread_local int32_t t_run_depth = 0;
thread_local int32_t t_trigger_runs = 0;
thread_local int32_t t_skipped_runs = 0;
thread_local int32_t t_trigger_commands = 0;
thread_local size_t t_skipped_commands = 0;

// A decoded target: its kind, object (a state name, a player number or an element), page and
// attribute (or literal).
struct Target {
    int32_t kind = GuiEvent::KIND_NONE;
    std::string object, page, attribute;
    bool has_object = false, has_page = false;
};

// Reads the command text one command at a time; fails at the first malformed one.
class CommandReader {
public:
    explicit CommandReader(const char* text) : m_at(text) {}

    // False at the end of the text or at a malformed command.
    bool Next(std::string& destination, std::string& source, bool& quoted)
    {
        SkipBlanksAndComments();
        if (!*m_at) return false;
        destination.clear();
        while (*m_at && *m_at != '=' && *m_at != ';' && !IsBlank(*m_at)) {
            if (destination.size() >= kTokenLimit) return false;
            destination += *m_at++;
        }
        SkipBlanks();
        if (*m_at == '=') ++m_at;
        else if (*m_at != ';') return false;
        SkipBlanks();
        source.clear();
        quoted = *m_at == '"';
        if (quoted) {
            ++m_at;
            // Semicolons, equals signs and spaces are plain text inside the quotes. A control
            // character ends the literal early, and the command is then malformed unless only
            // blanks stand before the closing quote.
            while (*m_at && *m_at != '"' && (unsigned char)*m_at >= 0x20) {
                if (source.size() >= kTokenLimit) return false;
                source += *m_at++;
            }
            SkipBlanks();
            if (*m_at != '"') return false;
            ++m_at;
            SkipBlanks();
        } else {
            while (*m_at && *m_at != ';' && !IsBlank(*m_at)) {
                if (source.size() >= kTokenLimit) return false;
                source += *m_at++;
            }
        }
        SkipBlanks();
        if (*m_at != ';') return false;
        ++m_at;
        return true;
    }

private:
    void SkipBlanks()
    {
        while (IsBlank(*m_at)) ++m_at;
    }
    // "//" runs to a carriage return followed by a line feed (a lone line feed does not end it),
    // "/*" to "*/".
    void SkipBlanksAndComments()
    {
        do SkipBlanks();
        while (tvk::SkipGuiComment(m_at));
    }

    const char* m_at;
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Decodes a non-literal token; false when it is malformed.
bool Decode(const std::string& token, Target& target)
{
    struct Prefix {
        const char* text;
        int32_t kind;
        bool bracket;  // a name runs to "]."
    };
    static constexpr Prefix kPrefixes[] = {
        {"$GUI.", GuiEvent::KIND_GUI, false},         {"$CORE.", GuiEvent::KIND_CORE, false},
        {"$GAME.", GuiEvent::KIND_GAME, false},       {"$STATE.", GuiEvent::KIND_STATE, false},
        {"$STATE[", GuiEvent::KIND_STATE, true},      {"$OPTIONS.", GuiEvent::KIND_OPTIONS, false},
        {"$OPTIONS[", GuiEvent::KIND_OPTIONS, true},  {"$PAGE.", GuiEvent::KIND_PAGE, false},
        {"$BUTTON.", GuiEvent::KIND_BUTTON, false},
    };
    for (const Prefix& prefix : kPrefixes) {
        if (!StartsWith(token, prefix.text)) continue;
        target.kind = prefix.kind;
        std::string rest = token.substr(std::strlen(prefix.text));
        if (prefix.bracket) {
            // For "$STATE[race].laps" the rest is "race].laps": the close is found at 4, the
            // object is "race", and skipping two more characters leaves "laps".
            const size_t close = rest.find("].");
            if (close == std::string::npos) return false;
            target.object = rest.substr(0, close);
            target.has_object = true;
            rest = rest.substr(close + 2);
        }
        target.attribute = rest;
        return true;
    }
    if (token.empty() || token[0] == '"') return false;
    target.kind = GuiEvent::KIND_ELEMENT;
    std::string rest = token;
    // "menu::edit.text" gives page "menu", object "edit" and attribute "text"; "menu::visible" has
    // no dot after the page and so names an attribute of the page itself.
    const size_t pages = token.find("::");
    if (pages != std::string::npos) {
        target.page = token.substr(0, pages);
        target.has_page = true;
        rest = token.substr(pages + 2);
        if (rest.find('.') == std::string::npos) {
            target.kind = GuiEvent::KIND_PAGE;
            target.attribute = rest;
            return true;
        }
    }
    // Only the first dot splits: "a.b.c" is object "a" with attribute "b.c".
    const size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        target.object = rest.substr(0, dot);
        target.has_object = true;
        rest = rest.substr(dot + 1);
    }
    target.attribute = rest;
    return true;
}

const char* Text(const std::unique_ptr<char[]>& text) { return text ? text.get() : nullptr; }

// The fallback serves only commands that name no page. The result of looking up a named page is
// returned as it is, null included, so such a command never acts on the fallback instead.
GuiPage* PageOf(const GUI_COMMAND& command, bool destination, GuiPage* fallback)
{
    const char* name = Text(destination ? command.destination_page : command.source_page);
    if (!name) return fallback;
    return g_gui ? g_gui->GetPage(name) : nullptr;
}

int32_t PlayerOf(const std::unique_ptr<char[]>& text)
{
    // Stays -1 when the command has no player part or its text does not start with a number.
    int32_t player = -1;
    if (text) std::sscanf(text.get(), "%d", &player);
    return player;
}

GuiButton* CurrentButton()
{
    GuiPage* page = g_gui ? g_gui->GetCurrentPage() : nullptr;
    return page ? page->GetCurrentButton() : nullptr;
}

}  // namespace

int32_t GuiEvent::GetRunDepth() { return t_run_depth; }

void GuiEvent::SetContent(const char* text)
{
    if (!text) return;
    CommandReader reader(text);
    std::string destination, source;
    bool quoted = false;
    while (reader.Next(destination, source, quoted)) {
        Target to, from;
        if (!Decode(destination, to)) return;
        bool negate = false;
        if (quoted) {
            from.kind = KIND_LITERAL;
            from.attribute = source;
        } else {
            if (!source.empty() && source[0] == '!') {
                negate = true;
                source.erase(0, 1);
            }
            // Reached by "x;", "x = ;" and "x = !;". All three reuse the value left by the
            // commands before, the last one negated.
            if (source.empty()) from.kind = KIND_NONE;
            else if (!Decode(source, from)) return;
        }
        GUI_COMMAND command;
        const auto c = [](const std::string& s, bool has) { return has ? s.c_str() : nullptr; };
        command.Init(to.kind, c(to.object, to.has_object), c(to.page, to.has_page), to.attribute.c_str(), negate,
                     from.kind, c(from.object, from.has_object), c(from.page, from.has_page),
                     from.kind == KIND_NONE ? nullptr : from.attribute.c_str());
        m_commands.push_back(std::move(command));
    }
}

void GuiEvent::Run(GuiElement* element)
{
    // Only the outermost run clears the counts; nested runs add to them, so the bounds cover
    // everything one trigger sets off.
    if (t_run_depth == 0) {
        t_trigger_runs = t_skipped_runs = t_trigger_commands = 0;
        t_skipped_commands = 0;
    }
    if (t_run_depth >= kMaxNesting) {
        LOG("GUI: event \"%s\" not run, events nested more than %d deep", GetName() ? GetName() : "", kMaxNesting);
        return;
    }
    // Events that each run several events multiply within the depth bound.
    if (t_trigger_runs >= kMaxTriggerRuns) {
        ++t_skipped_runs;
        return;
    }
    ++t_trigger_runs;
    // Raised after the early returns and lowered once at the end. The loop leaves only by break,
    // since a return inside it would keep the depth raised for later runs.
    ++t_run_depth;
    // Declared outside the loop so that the value carries over: with a = "1"; b; both destinations
    // get "1". A nested run has a buffer of its own.
    char value[kTokenSize] = {};
    for (size_t i = 0; i < m_commands.size(); ++i) {
        // Long events run by many runs: the runs' bound alone would still multiply their length.
        if (t_trigger_commands >= kMaxTriggerCommands) {
            // Counts this command and the rest: stopping at index 4 of 10 adds 6. Outer runs still
            // in progress stop the same way at their next command.
            t_skipped_commands += m_commands.size() - i;
            break;
        }
        ++t_trigger_commands;
        const GUI_COMMAND& command = m_commands[i];
        // A failed read leaves the value as it was, so a following command without a source reuses
        // the last value read, flipped if that command negated it.
        if (!ReadSource(command, element, value)) continue;
        if (command.negate) {
            // Compared exactly and with case; a value other than these four passes through
            // unchanged.
            static constexpr const char* kFlip[][2] = {{"0", "1"}, {"1", "0"}, {"true", "false"}, {"false", "true"}};
            for (const auto& flip : kFlip)
                if (std::strcmp(value, flip[0]) == 0) {
                    std::strcpy(value, flip[1]);
                    // Without this stop a "0" turned into "1" would match the next pair and become
                    // "0" again.
                    break;
                }
        }
        WriteDestination(command, element, value);
    }
    --t_run_depth;
    // The summary waits for the outermost run, so one trigger logs it once. Runs refused for their
    // depth are logged singly above and not counted here.
    if (t_run_depth == 0 && (t_skipped_runs > 0 || t_skipped_commands > 0))
        LOG("GUI: event \"%s\" caused more than %d event runs or %d commands, %d runs and %zu commands skipped",
            GetName() ? GetName() : "", kMaxTriggerRuns, kMaxTriggerCommands, t_skipped_runs, t_skipped_commands);
}

bool GuiEvent::ReadSource(const GUI_COMMAND& command, GuiElement* element, char* value)
{
    tvk::GuiHost& host = tvk::GuiHost::Get();
    const char* attribute = Text(command.source_attribute);
    // Sources are read here and not straight into the caller's buffer, so that a failed read
    // cannot disturb the value carried over.
    char read[kTokenSize] = {};
    bool ok = false;
    switch (command.source_kind) {
    // The manager's commands can only be written: a "$GUI." source parses, but its command is
    // skipped when run.
    case KIND_GUI: return false;
    case KIND_CORE: ok = host.GetCoreAttribute(attribute, read); break;
    case KIND_GAME: ok = host.GetGameAttribute(attribute, read); break;
    case KIND_STATE: ok = host.GetStateParameter(Text(command.source_object), attribute, read, kTokenSize - 1); break;
    case KIND_OPTIONS:
        ok = host.GetPlayerSetting(PlayerOf(command.source_object), attribute, read, kTokenSize - 1);
        break;
    case KIND_PAGE: {
        GuiPage* page = PageOf(command, false, g_gui ? g_gui->GetCurrentPage() : nullptr);
        ok = page && page->GetAttribute(attribute, read, sizeof read);
        break;
    }
    case KIND_BUTTON: {
        GuiButton* button = CurrentButton();
        ok = button && button->GetAttribute(attribute, read, sizeof read);
        break;
    }
    case KIND_NONE: return true;
    case KIND_LITERAL:
        tvk::CopyTruncated(value, kTokenSize, attribute);
        return true;
    case KIND_ELEMENT: {
        if (!command.source_object) {
            ok = element && element->GetAttribute(attribute, read, sizeof read);
            break;
        }
        // Without a page name the object is sought on the event's own page, whereas "$PAGE." and
        // "$BUTTON." go by the page current at that moment.
        GuiPage* page = PageOf(command, false, m_page);
        if (!page) return false;
        const char* object = command.source_object.get();
        GuiElement* candidates[] = {page->GetArea(object, false), page->GetButton(object, false),
                                    page->GetAction(object, false)};
        // The first candidate that can read the attribute wins, not the first that exists: an area
        // without the attribute lets a button or action of the same name answer.
        for (GuiElement* candidate : candidates)
            if (candidate && candidate->GetAttribute(attribute, read, sizeof read)) {
                ok = true;
                break;
            }
        break;
    }
    default: return false;
    }
    if (!ok) return false;
    read[kTokenSize - 1] = 0;
    tvk::CopyTruncated(value, kTokenSize, read);
    return true;
}

void GuiEvent::WriteDestination(const GUI_COMMAND& command, GuiElement* element, const char* value)
{
    tvk::GuiHost& host = tvk::GuiHost::Get();
    const char* attribute = Text(command.destination_attribute);
    switch (command.destination_kind) {
    case KIND_GUI:
        if (g_gui) g_gui->SetAttribute(attribute, value);
        break;
    case KIND_CORE: host.SetCoreAttribute(attribute, value); break;
    case KIND_GAME: host.SetGameAttribute(attribute, value); break;
    case KIND_STATE: host.SetStateParameter(Text(command.destination_object), attribute, value); break;
    case KIND_OPTIONS: host.SetPlayerSetting(PlayerOf(command.destination_object), attribute, value); break;
    case KIND_PAGE:
        if (GuiPage* page = PageOf(command, true, g_gui ? g_gui->GetCurrentPage() : nullptr))
            page->SetAttribute(attribute, value);
        break;
    case KIND_BUTTON:
        if (GuiButton* button = CurrentButton()) button->SetAttribute(attribute, value);
        break;
    case KIND_ELEMENT: {
        if (!command.destination_object) {
            if (element) element->SetAttribute(attribute, value);
            break;
        }
        GuiPage* page = PageOf(command, true, m_page);
        if (!page) break;
        const char* object = command.destination_object.get();
        // As with reading, an area that refuses the attribute passes the write on to the button
        // and then the action; once one accepts, the rest are left alone.
        if (GuiArea* area = page->GetArea(object, false); area && area->SetAttribute(attribute, value)) break;
        if (GuiButton* button = page->GetButton(object, false); button && button->SetAttribute(attribute, value)) break;
        if (GuiAction* action = page->GetAction(object, false)) action->SetAttribute(attribute, value);
        break;
    }
    default: break;
    }
}

bool GuiAction::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    if (key != KEY_EVENT) return GuiElement::SetAttributeVar(key, value, read_only);
    if (!value.IsString()) return false;
    // The name is resolved once, here, so the page must be set before this attribute; without a
    // page the event becomes null though the call still succeeds.
    m_event = m_page ? m_page->GetEvent(value.GetString(), false) : nullptr;
    return true;
}

bool GuiAction::OnEventAction()
{
    if (!m_event) return false;
    m_event->Run(m_page);
    return true;
}
