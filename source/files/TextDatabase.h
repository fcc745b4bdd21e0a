// TextDatabase.h: the localised text library, looked up by numeric key.
//
// Every text the player reads is found by a 32-bit key in the library of the current language:
// one file per language, "Language\<name>.<extension>" (the language's extension from
// `LanguageExtensions`), loaded whole and kept until it is replaced or the database goes.
// `TextDatabase` holds one loaded library per language slot; `g_textdatabase` is the one instance.
// Texts are UTF-16, little-endian.
//
// File (little-endian): a 20-byte header {"TLIB", a word the loader does not read, bucket count
// B, table size, names size}; the table block: B bucket records {item-array offset, item count},
// the item arrays {key, text offset} (a key lies in bucket key mod B), the texts with their
// 16-bit terminators (offsets inside the table block count from its start); then, for editing
// tools, the names block: per item in bucket and item order, 8 bytes not interpreted and the
// item's name with its NUL.
//
// A library is outside input: it is checked whole before it replaces anything. A bucket count of
// 0, a block that runs past the file, an item array or a text outside the table block, a text at
// an odd offset or without its terminator, or (when names are loaded) a names block that does not
// hold a name for every item refuses the load, and the slot keeps what it had. Lookups then walk
// only checked offsets: one modulo and a short scan of a bucket.
#pragma once

#include <memory>
#include <string>

#include "base/Types.h"
#include "foundation/scClass.h"

inline constexpr int TEXT_LANGUAGE_COUNT = 18;

// Indexed by language id: "eng", "ger", "fre", ... and "English", "German", "French", ...
extern const char* const LanguageExtensions[TEXT_LANGUAGE_COUNT];
extern const char* const LanguageNames[TEXT_LANGUAGE_COUNT];

// One language slot: the table block (offsets kept as in the file) and, when loaded, the names.
struct TextLibrary {
    uint32_t bucket_count = 0;
    std::unique_ptr<wchar16[]> table;   // the table block (its texts read in place), zero-padded
    uint32_t table_size = 0;
    std::unique_ptr<char[]> names;      // null unless names were loaded
    uint32_t names_size = 0;
};

// One item of a bucket as the table block stores it.
struct TextLibHashItem {
    uint32_t key = 0;
    uint32_t text_offset = 0;  // from the start of the table block
};

class TextDatabase : public scClass {
public:
    static constexpr uint32_t HEADER_SIZE = 20;
    static constexpr uint32_t NO_ID = 0xFFFFFFFFu;
    // The largest table or names block that is loaded.
    static constexpr uint32_t MAX_BLOCK = 64u << 20;

    TextDatabase() = default;
    ~TextDatabase() override = default;

    // Loads "Language\<name>.<extension>" into the language's slot and makes it current; false,
    // changing nothing, for a missing or refused file or a language id outside the table.
    bool LoadTextLibrary(const char* name, uint32_t language, bool load_names);
    // Checks a whole library image and loads it into the slot (what LoadTextLibrary does after
    // reading the file); the tools check what they write with it.
    bool LoadFromMemory(const uint8_t* bytes, uint32_t size, uint32_t language, bool load_names);

    // The text of a key in g_textdatabase's current library, or "<MissingText>".
    static const wchar16* GetText(uint32_t key);
    static bool IsText(uint32_t key);
    // The key whose name equals `name` exactly; NO_ID without names or without a match.
    uint32_t GetIDFromTextName(const char* name) const;
    // True when the current slot has its names.
    bool IsEditVersion() const;
    // Whether "Language\<name>.<extension>" exists on disk; `read_only` (may be null) receives
    // whether it cannot be written, and is set only when the file exists.
    static bool DoesFileExist(const char* name, uint32_t language, bool* read_only);
    // Null for a language id outside the table.
    TextLibrary* GetHashTablePtr(uint32_t language);

    uint32_t GetActualLanguage() const { return m_language; }
    const char* GetActualLibraryName() const { return m_library_name.c_str(); }

    static const wchar16* MissingText();

private:
    // The item of a key in g_textdatabase's current library; false when absent (also without a
    // database or with an empty slot).
    static bool FindItem(uint32_t key, TextLibHashItem& item, const TextLibrary*& library);

    TextLibrary m_slots[TEXT_LANGUAGE_COUNT];
    uint32_t m_language = 0;
    std::string m_library_name;
};

extern TextDatabase* g_textdatabase;

// Creates g_textdatabase when missing and loads; on failure deletes it and answers false.
bool TextDatabase_LoadTextLibrary(const char* name, uint32_t language, bool load_names);
void TextDatabase_FreeTextLibrary();
// GetIDFromTextName on g_textdatabase, NO_ID without one.
uint32_t TextDatabase_GetIDFromLibrary(const char* name);
