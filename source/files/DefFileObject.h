// DefFileObject: reads, changes and writes the engine's line-based definition files (".def").
//
// A definition file is a list of named sections of command lines:
//
//   #Weapon                  a '#' line opens a section (the rest of the line is its name)
//   {                        '{' lines and '/' lines (comments) are ignored
//       damage = 10, 20.5;   a command: its name, then parameters separated by ',', ';' or '='
//       name = "two words", (255,128,0)
//   }                        ends the section: what follows is ignored until the next '#'
//
// Lines are read with leading spaces and tabs skipped and trailing blanks removed; a line longer
// than kMaxLineLength characters is ignored whole (never cut into a different command). A
// parameter that begins with '"', '\'' or '(' runs to the matching '"', '\'' or ')', so it may hold
// ',', ';', '=' and blanks.
//
// `GetCommandParam` converts one parameter into a caller's variable whose size it is given; a text
// is copied only when it fits with its terminator. A writable file (which need not exist yet) can
// have sections added and removed and parameters set; `Close` writes the changes as a whole new
// loose file (in the user root) that replaces the old one only once it is completely written, so
// a crash never leaves a half-written file. Lines outside sections, comments and blank lines are
// not written back.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "files/FileObject.h"
#include "base/Types.h"

class StringListClass;

// How a parameter is read into (and written from) a variable.
enum DFO_ParamType : int32_t {
    DFO_INT = 0,     // int32_t, decimal
    DFO_FLOAT = 1,   // float
    DFO_STRING = 2,  // char buffer, the text with its terminator
    DFO_BOOL = 3,    // one byte: 1 for "True", "Yes" or "On" (any case), else 0
    DFO_SHORT = 4,   // int16_t, decimal
    DFO_HEX = 5,     // uint32_t, hexadecimal
    DFO_COLOR = 6,   // four bytes, up to four integers separated by ','; missing ones are 255
};

class DefFileObject {
public:
    // The longest line kept, and the longest command line a parameter change may build.
    static constexpr int kMaxLineLength = 4094;
    static constexpr int kMaxCommandLineLength = 4095;

    // Reads the file (as every reader of the name sees it); a writable object may name a file that
    // does not exist yet.
    DefFileObject(const char* name, bool writable);
    // Reads definitions already in memory, read-only; `name` is only kept as the file name.
    DefFileObject(const char* name, const char* text, size_t size);
    virtual ~DefFileObject();
    DefFileObject(const DefFileObject&) = delete;
    DefFileObject& operator=(const DefFileObject&) = delete;

    // Writable: whether the object is open for changes (until Close). Read-only: whether at least
    // one section was read.
    bool IsValid() const;
    // Writes the file when it was changed and ends the writable state; false when the changes
    // could not be written. The destructor writes nothing.
    bool Close();

    const char* GetFileName() const { return m_fileName.c_str(); }
    unsigned int getFileSize() const { return m_fileSize; }
    int GetSectionCount() const { return int(m_sections.size()); }

    // Sections. Names compare without regard to case; lookups find the first of a name.
    bool OpenSection(const char* name);
    bool OpenNextSection();
    const char* GetSectionName() const;
    void CloseCurrentSection();

    // Commands of the current section.
    int GetCommandCount() const;
    bool OpenNextCommand();
    const char* GetCommandName() const;
    int GetCommandParamCount() const;
    // The text of parameter `index` (0-based) of the current command, whole; null when there is
    // no such parameter.
    const char* GetCommandParamText(int index) const;
    // Converts parameter `index` (0-based) into the variable at `value`, which holds `valueSize`
    // bytes. False when there is no such parameter or the variable is too small; for DFO_STRING
    // an empty string is stored then. Unknown types read nothing and give true.
    bool GetCommandParam(DFO_ParamType type, int index, void* value, int valueSize);
    // The same for a variable (or a character array) whose size the compiler knows.
    template <class T>
    bool GetCommandParam(DFO_ParamType type, int index, T& value)
    {
        static_assert(!std::is_pointer_v<T>, "pass the buffer's size with the four-argument form");
        return GetCommandParam(type, index, &value, int(sizeof(T)));
    }

    // Writing (writable files; sections and parameters change in memory until Close).
    bool CreateSection(const char* name);
    bool DeleteSection(const char* name);
    // Sets parameter `index` of the first command named `command` in `section` (creating the
    // section in a writable file, and the command when it is missing) to the value at `value`.
    bool CreateCommandParam(const char* section, const char* command, DFO_ParamType type, int index,
                            const void* value);

private:
    // Splits one token off a command line into `token` (at most capacity - 1 characters) and
    // returns the rest of the line, or null after the last token.
    static const char* GetParamString(const char* line, char* token, size_t capacity);
    // Writes every section to the file; false when the new file could not be written.
    bool RefreshFileBuffer();
    void Parse(const char* text, size_t size);
    int FindSection(const char* name) const;
    bool Writable() const { return m_openMethod == FOM_READ_WRITE; }

    bool m_writableOpen = false;
    std::unique_ptr<StringListClass> m_tokens;
    std::unique_ptr<StringListClass> m_sectionNames;
    std::vector<std::unique_ptr<StringListClass>> m_sections;
    int m_currentSection = -1;
    int m_currentCommand = -1;
    std::string m_fileName;
    bool m_modified = false;
    FOOpenMethod m_openMethod = FOM_READ;
    uint32_t m_fileSize = 0;
};
