#include "files/DefFileObject.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/ReadWholeFile.h"
#include "foundation/StringListClass.h"

namespace {

// One token of a command line is never longer than the line itself.
constexpr size_t kTokenBufferSize = 4096;
constexpr uint8_t kColorDefault = 255;
constexpr int kColorComponents = 4;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The closing character of a quoted token, or 0 when `c` does not open one.
char ClosingQuote(char c)
{
    switch (c) {
    case '"': return '"';
    case '\'': return '\'';
    case '(': return ')';
    default: return 0;
    }
}

bool IsTrue(const char* token)
{
    return strcasecmp(token, "True") == 0 || strcasecmp(token, "Yes") == 0 || strcasecmp(token, "On") == 0;
}

// Whether a parameter written as it is would read back as something else: it would be split at
// ',', ';' or '=', taken as quoted, or lose blanks at its ends.
bool NeedsQuotes(const std::string& text)
{
    if (text.empty()) return false;
    return text.find_first_of(",;=") != std::string::npos || ClosingQuote(text.front()) != 0 ||
           IsBlank(text.front()) || IsBlank(text.back());
}

// Encloses a parameter in the first pair of delimiters that does not occur in it.
std::string Quoted(const std::string& text)
{
    static const char kPairs[][2] = {{'"', '"'}, {'\'', '\''}, {'(', ')'}};
    for (const auto& pair : kPairs)
        if (text.find(pair[1]) == std::string::npos) return pair[0] + text + pair[1];
    return '"' + text + '"';
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The value of type T stored at an address that need not be aligned for T.
template <class T>
T Load(const void* value)
{
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

template <class T>
void Store(void* value, T v)
{
    std::memcpy(value, &v, sizeof v);
}

// The text a value is written as; empty for types that are not written.
std::string FormatValue(DFO_ParamType type, const void* value)
{
    switch (type) {
    case DFO_INT: return Format("%i", Load<int32_t>(value));
    case DFO_FLOAT: return Format("%.5g", double(Load<float>(value)));
    case DFO_STRING: {
        std::string s(static_cast<const char*>(value));
        return (s.find(' ') != std::string::npos || NeedsQuotes(s)) ? Quoted(s) : s;
    }
    case DFO_BOOL: return Load<uint8_t>(value) == 1 ? "True" : "False";
    case DFO_SHORT: return Format("%i", int(Load<uint16_t>(value)));
    case DFO_HEX: return Format("%x", Load<uint32_t>(value));
    default: return {};
    }
}

// The bytes a parameter of this type fills in the caller's variable.
int ValueSize(DFO_ParamType type)
{
    switch (type) {
    case DFO_INT:
    case DFO_FLOAT:
    case DFO_HEX:
    case DFO_COLOR: return 4;
    case DFO_SHORT: return 2;
    case DFO_BOOL:
    case DFO_STRING: return 1;
    default: return 0;
    }
}

void ParseColor(const char* token, uint8_t (&rgba)[kColorComponents])
{
    for (uint8_t& component : rgba) component = kColorDefault;
    const char* p = token;
    for (uint8_t& component : rgba) {
        while (IsBlank(*p) || *p == ',') ++p;
        if (!*p) break;
        component = uint8_t(std::strtol(p, nullptr, 10));
        // Whatever follows the number up to the next ',' belongs to this component.
        while (*p && *p != ',') ++p;
    }
}

}  // namespace

DefFileObject::DefFileObject(const char* name, bool writable)
    : m_tokens(std::make_unique<StringListClass>(true, false)),
      m_sectionNames(std::make_unique<StringListClass>(true, false)),
      m_fileName(name ? name : ""),
      m_openMethod(writable ? FOM_READ_WRITE : FOM_READ)
{
    if (!name) return;
    // Both kinds read what the game reads under the name (the user root first, then the game
    // data). A writable file is not held open: its changes are written as a new file in the user
    // root on Close, so a file that lives in the game data is copied with the changes, never
    // replaced by an empty one.
    m_writableOpen = writable;
    FileObject file(name, FOM_READ);
    if (!file.IsValid()) return;
    m_fileSize = file.GetFileSize();
    const std::vector<uint8_t> text = tvk::ReadWholeFile(file);
    Parse(reinterpret_cast<const char*>(text.data()), text.size());
}

DefFileObject::DefFileObject(const char* name, const char* text, size_t size)
    : m_tokens(std::make_unique<StringListClass>(true, false)),
      m_sectionNames(std::make_unique<StringListClass>(true, false)),
      m_fileName(name ? name : ""),
      m_fileSize(uint32_t(size))
{
    if (text) Parse(text, size);
}

DefFileObject::~DefFileObject() = default;

void DefFileObject::Parse(const char* text, size_t size)
{
    bool inSection = false;
    size_t next = 0;
    while (next < size) {
        // One line: [first, last) after trimming, the next one from `next`.
        size_t first = next;
        size_t lineEnd = first;
        while (lineEnd < size && text[lineEnd] != '\n') ++lineEnd;
        next = lineEnd + 1;

        while (first < lineEnd && IsBlank(text[first])) ++first;
        // A zero byte ends the text of its line.
        size_t last = first;
        while (last < lineEnd && text[last] != '\0') ++last;
        while (last > first && (IsBlank(text[last - 1]) || text[last - 1] == '\r')) --last;
        const size_t length = last - first;
        if (length == 0 || length > size_t(kMaxLineLength)) continue;

        const std::string content(text + first, length);
        switch (content[0]) {
        case '#':
            m_sectionNames->AddString(content.c_str() + 1);
            m_sections.push_back(std::make_unique<StringListClass>(true, false));
            inSection = true;
            break;
        case '{':
        case '/': break;
        case '}': inSection = false; break;
        default:
            if (inSection) m_sections.back()->AddString(content.c_str());
            break;
        }
    }
}

bool DefFileObject::IsValid() const
{
    return Writable() ? m_writableOpen : !m_sections.empty();
}

bool DefFileObject::Close()
{
    const bool ok = !(m_modified && m_writableOpen) || RefreshFileBuffer();
    m_writableOpen = false;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Sections and commands

int DefFileObject::FindSection(const char* name) const
{
    return name ? m_sectionNames->FindString(name) : -1;
}

bool DefFileObject::OpenSection(const char* name)
{
    int index = FindSection(name);
    if (index < 0) return false;
    m_currentSection = index;
    m_currentCommand = -1;
    m_tokens->ResetList();
    return true;
}

bool DefFileObject::OpenNextSection()
{
    if (m_currentSection + 1 >= GetSectionCount()) return false;
    ++m_currentSection;
    m_currentCommand = -1;
    m_tokens->ResetList();
    return true;
}

const char* DefFileObject::GetSectionName() const
{
    const char* name = m_sectionNames->GetString(m_currentSection);
    return name ? name : "";
}

void DefFileObject::CloseCurrentSection()
{
    m_currentSection = -1;
    m_currentCommand = -1;
    m_tokens->ResetList();
}

int DefFileObject::GetCommandCount() const
{
    return m_currentSection >= 0 ? m_sections[size_t(m_currentSection)]->GetNumStrings() : 0;
}

bool DefFileObject::OpenNextCommand()
{
    m_tokens->ResetList();
    if (!IsValid() || m_currentSection < 0) return false;
    const StringListClass& commands = *m_sections[size_t(m_currentSection)];
    if (m_currentCommand + 1 >= commands.GetNumStrings()) {
        m_currentCommand = commands.GetNumStrings();
        return false;
    }
    ++m_currentCommand;
    char token[kTokenBufferSize];
    for (const char* rest = commands.GetString(m_currentCommand); rest;) {
        rest = GetParamString(rest, token, sizeof token);
        m_tokens->AddString(token);
    }
    return true;
}

const char* DefFileObject::GetCommandName() const
{
    const char* name = m_tokens->GetString(0);
    return name ? name : "";
}

int DefFileObject::GetCommandParamCount() const
{
    int tokens = m_tokens->GetNumStrings();
    return tokens > 0 ? tokens - 1 : 0;
}

const char* DefFileObject::GetCommandParamText(int index) const
{
    return index >= 0 && index < GetCommandParamCount() ? m_tokens->GetString(index + 1) : nullptr;
}

const char* DefFileObject::GetParamString(const char* line, char* token, size_t capacity)
{
    size_t length = 0;
    auto store = [&](char c) {
        if (length + 1 < capacity) token[length++] = c;
    };
    const char* p = line;
    while (IsBlank(*p)) ++p;

    if (char close = ClosingQuote(*p)) {
        for (++p; *p && *p != close; ++p) store(*p);
        if (*p == close) ++p;
        if (*p == ',') ++p;
    } else {
        for (; *p && *p != ',' && *p != ';' && *p != '='; ++p) store(*p);
        if (*p) ++p;
    }
    // Trailing blanks go, except a blank that directly follows a ','.
    while (length > 0 && IsBlank(token[length - 1]) && !(length >= 2 && token[length - 2] == ',')) --length;
    if (capacity > 0) token[length] = '\0';

    while (*p == ' ' || *p == ';' || *p == '=') ++p;
    return *p ? p : nullptr;
}

bool DefFileObject::GetCommandParam(DFO_ParamType type, int index, void* value, int valueSize)
{
    if (!value) return false;
    const int needed = ValueSize(type);
    if (valueSize < needed) return false;
    const char* token = (index >= 0 && index < GetCommandParamCount()) ? m_tokens->GetString(index + 1) : nullptr;
    if (!token) {
        if (type == DFO_STRING) static_cast<char*>(value)[0] = '\0';
        return false;
    }
    switch (type) {
    case DFO_INT: Store(value, int32_t(std::strtol(token, nullptr, 10))); break;
    case DFO_FLOAT: Store(value, float(std::strtod(token, nullptr))); break;
    case DFO_STRING: {
        const size_t length = std::strlen(token);
        if (length >= size_t(valueSize)) {
            static_cast<char*>(value)[0] = '\0';
            return false;
        }
        std::memcpy(value, token, length + 1);
        break;
    }
    case DFO_BOOL: Store(value, uint8_t(IsTrue(token) ? 1 : 0)); break;
    case DFO_SHORT: Store(value, int16_t(std::strtol(token, nullptr, 10))); break;
    case DFO_HEX: {
        unsigned int v = 0;
        if (std::sscanf(token, "%x", &v) == 1) Store(value, uint32_t(v));
        break;
    }
    case DFO_COLOR: {
        uint8_t rgba[kColorComponents];
        ParseColor(token, rgba);
        std::memcpy(value, rgba, sizeof rgba);
        break;
    }
    default: break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Changing and writing

bool DefFileObject::CreateSection(const char* name)
{
    if (!Writable() || !name) return false;
    if (FindSection(name) < 0) {
        m_sectionNames->AddString(name);
        m_sections.push_back(std::make_unique<StringListClass>(true, false));
        m_modified = true;
    }
    return true;
}

bool DefFileObject::DeleteSection(const char* name)
{
    int index = FindSection(name);
    if (index < 0 || index == m_currentSection) return false;
    m_sectionNames->RemoveString(index);
    m_sections.erase(m_sections.begin() + index);
    if (m_currentSection > index) --m_currentSection;
    m_modified = true;
    return true;
}

bool DefFileObject::CreateCommandParam(const char* section, const char* command, DFO_ParamType type, int index,
                                       const void* value)
{
    if (!section || !command || !value || index < 0) return false;
    CreateSection(section);
    const int sectionIndex = FindSection(section);
    if (sectionIndex < 0) return false;
    const std::string text = FormatValue(type, value);

    OpenSection(section);
    StringListClass& commands = *m_sections[size_t(sectionIndex)];
    char token[kTokenBufferSize];
    int match = -1;
    std::vector<std::string> params;
    for (int i = 0; i < commands.GetNumStrings() && match < 0; ++i) {
        const char* rest = GetParamString(commands.GetString(i), token, sizeof token);
        if (strcasecmp(token, command) != 0) continue;
        match = i;
        while (rest) {
            rest = GetParamString(rest, token, sizeof token);
            params.emplace_back(token);
        }
    }

    const size_t count = params.size() > size_t(index) ? params.size() : size_t(index) + 1;
    std::string line = std::string(command) + " = ";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) line += ',';
        if (i == size_t(index)) line += text;
        else if (i < params.size()) line += NeedsQuotes(params[i]) ? Quoted(params[i]) : params[i];
    }
    line += ';';
    if (line.size() > size_t(kMaxCommandLineLength)) return false;

    if (match >= 0) commands.ChangeString(match, line.c_str());
    else commands.AddString(line.c_str());
    m_modified = true;
    return true;
}

bool DefFileObject::RefreshFileBuffer()
{
    static constexpr char kNewLine[] = "\r\n";
    std::string text;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (i > 0) text += kNewLine;
        text += '#';
        text += m_sectionNames->GetString(int(i));
        text += kNewLine;
        text += '{';
        text += kNewLine;
        const StringListClass& commands = *m_sections[i];
        for (int c = 0; c < commands.GetNumStrings(); ++c) {
            text += '\t';
            text += commands.GetString(c);
            text += kNewLine;
        }
        text += '}';
        text += kNewLine;
    }

    // The file is written anew under its name: the file layer writes a new file aside and puts it
    // in place of the old one only when it is closed, so the old contents stay whole until then.
    FileObject out(m_fileName.c_str(), FOM_WRITE);
    if (!out.IsValid()) return false;
    const bool written = out.Write(text.data(), uint32_t(text.size())) == int(text.size());
    const bool ok = out.Close() && written;
    if (ok) m_modified = false;
    return ok;
}
