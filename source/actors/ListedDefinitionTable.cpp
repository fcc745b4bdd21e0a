/*
 * Turns the list section of a definition file into a series of callbacks, one per listed entry.
 * MakeTableKey first checks and normalises the names that identify a table; ReadListedEntries then
 * collects the list and opens each entry's section for the callback, which can use the two value
 * readers on the commands there.
 */
#include "actors/ListedDefinitionTable.h"

#include <cstring>
#include <utility>
#include <vector>

#include "files/DefFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

namespace tvk {

bool MakeTableKey(const char* file, const char* section, std::string& path, std::string& section_name)
{
    path.clear();
    section_name.clear();
    if (!file || !section) return false;
    if (std::strlen(file) > kMaxTableNameLength || std::strlen(section) > kMaxTableNameLength) return false;
    path = file;
    NormalizePath(path.data());
    // NormalizePath edits the characters in place, so the string's length is brought back to the
    // terminator.
    path.resize(std::strlen(path.c_str()));
    section_name = section;
    return true;
}

bool ReadListedEntries(const std::string& path, const std::string& section, const ListedEntryReader& read)
{
    DefFileObject def(path.c_str(), false);
    if (!def.IsValid() || !def.OpenSection(section.c_str())) return false;

    // The list first: the file has one cursor, and each entry opens a section of its own.
    std::vector<std::pair<uint32_t, std::string>> entries;
    while (def.OpenNextCommand()) {
        char entry_section[kMaxEntrySectionLength + 1] = {};
        // A command without parameters passes with an empty section name. A failure here comes
        // before any call to `read`.
        if (!def.GetCommandParam(DFO_STRING, 0, entry_section) && def.GetCommandParamCount() > 0) return false;
        entries.emplace_back(CalcStringCRC32(def.GetCommandName()), entry_section);
    }
    for (const auto& [key, entry_section] : entries) {
        const bool found = !entry_section.empty() && def.OpenSection(entry_section.c_str());
        // Both pointers are good only during the call.
        read(key, entry_section.c_str(), found ? &def : nullptr);
    }
    return true;
}

bool ReadFloatCommand(DefFileObject& values, float& value)
{
    // Read into a local so that a failure leaves the caller's default untouched.
    float read = 0.0f;
    if (!values.GetCommandParam(DFO_FLOAT, 0, read)) return false;
    value = read;
    return true;
}

bool ReadBoolCommand(DefFileObject& values, bool& value)
{
    uint8_t read = 0;
    if (!values.GetCommandParam(DFO_BOOL, 0, read)) return false;
    value = read != 0;
    return true;
}

}  // namespace tvk
