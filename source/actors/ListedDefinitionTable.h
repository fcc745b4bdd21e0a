// ListedDefinitionTable.h: what the damage-zone and bullet-category tables share.
//
// Both are read from a definition file whose list section names one entry per command (the
// command's name is the entry's name, its first parameter the section holding the entry's
// values), and both are cached by (normalised file path, list-section name).
//
// Names are bounded as the tables have always held them: a file path or list-section name of more
// than kMaxTableNameLength characters, or an entry-section name of more than
// kMaxEntrySectionLength, gives no table at all (never a table read from a cut-off name).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/Types.h"
#include "foundation/SimpleList.h"

class DefFileObject;

namespace tvk {

inline constexpr size_t kMaxTableNameLength = 259;
inline constexpr size_t kMaxEntrySectionLength = 239;

// The cache key of a table: the normalised path and the section name as given. False (and the
// strings left empty) when a name is null or too long.
bool MakeTableKey(const char* file, const char* section, std::string& path, std::string& section_name);

// One entry of the list section: its name's CRC-32, its entry section's name, and the file opened
// at that section (null when the file has no such section: the entry keeps its defaults).
using ListedEntryReader = std::function<void(uint32_t key, const char* entry_section, DefFileObject* values)>;

// Walks the list section `section` of the file at `path` in order, handing each entry to `read`.
// False when the file cannot be read, has no such section, or names an entry section that is too
// long; entries handed over before such a name stay the caller's to discard.
bool ReadListedEntries(const std::string& path, const std::string& section, const ListedEntryReader& read);

// Reads the current value command's parameter into `value`; false (the value kept) when the
// command has none.
bool ReadFloatCommand(DefFileObject& values, float& value);
bool ReadBoolCommand(DefFileObject& values, bool& value);

// The cache's table of the pair, or a new one: `make(path, section)` gives it and
// `read(table, key, entry_section, values)` fills it entry by entry. A table that ends up empty
// (or a pair that cannot be read) is not kept and answers null.
template <class Table, class MakeTable, class ReadEntry>
Table* GetListedTable(SimpleListDynamic<Table*, 4, 0>& cache, const char* file, const char* section, MakeTable make,
                      ReadEntry read)
{
    std::string path, section_name;
    if (!MakeTableKey(file, section, path, section_name)) return nullptr;
    for (Table* table : cache)
        if (path == table->GetFileName() && section_name == table->GetSectionName()) return table;
    std::unique_ptr<Table> table(make(path, section_name));
    const bool listed = ReadListedEntries(path, section_name, [&](uint32_t key, const char* entry_section, DefFileObject* values) {
        read(*table, key, entry_section, values);
    });
    if (!listed || table->GetCount() == 0) return nullptr;
    cache.Add(table.get());
    return table.release();
}

template <class Table>
void FreeListedTables(SimpleListDynamic<Table*, 4, 0>& cache)
{
    for (Table* table : cache) delete table;
    cache = {};
}

}  // namespace tvk
