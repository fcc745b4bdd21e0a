/*
 * Loads a language's text library into its slot and answers lookups by key or by name.
 * LoadTextLibrary reads the file, LoadFromMemory copies it into a temporary TextLibrary and checks
 * it, and the slot is replaced once all checks have passed. The lookups rely on those checks and
 * follow the stored offsets without testing them again. GetText and IsText work on g_textdatabase,
 * so they find nothing until TextDatabase_LoadTextLibrary has created it. Texts are handed out as
 * pointers into the table block, which lives as long as its slot's contents.
 */
#include "files/TextDatabase.h"

#include <sys/stat.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/FileObject.h"
#include "base/ByteOrder.h"
#include "platform/PathResolver.h"

// The texts are used in place as 16-bit characters: the file's little-endian order must be ours.
static_assert(std::endian::native == std::endian::little);

TextDatabase* g_textdatabase = nullptr;

// The language id indexes this table and LanguageNames alike, so both must keep the same order and
// grow together with TEXT_LANGUAGE_COUNT.
const char* const LanguageExtensions[TEXT_LANGUAGE_COUNT] = {
    "eng", "ger", "fre", "spa", "it", "sk", "cz", "rus", "pol", "ch", "swe", "dan", "nor", "hun", "kor", "jp", "heb", "por",
};

const char* const LanguageNames[TEXT_LANGUAGE_COUNT] = {
    "English", "German",  "French",    "Spanish",   "Italian", "Slovak",   "Czech",  "Russian", "Polish",
    "Chinese", "Swedish", "Danish",    "Norwegian", "Hungarian", "Korean", "Japanese", "Hebrew", "Portuguese",
};

namespace {

constexpr char kMagic[4] = {'T', 'L', 'I', 'B'};
constexpr uint32_t kBucketRecord = 8;
constexpr uint32_t kItemRecord = 8;
constexpr uint32_t kNameRecordPrefix = 8;
constexpr wchar16 kMissingText[] = {'<', 'M', 'i', 's', 's', 'i', 'n', 'g', 'T', 'e', 'x', 't', '>', 0};

// The language is not checked here; callers refuse ids outside the table first. Name "Menu" with
// language 1 gives "Language\Menu.ger".
std::string LibraryPath(const char* name, uint32_t language)
{
    return std::string("Language\\") + name + "." + LanguageExtensions[language];
}

const uint8_t* Bytes(const TextLibrary& library) { return reinterpret_cast<const uint8_t*>(library.table.get()); }

// Checks every bucket, item and text of a table block; the number of items, or -1.
int64_t CheckTable(const uint8_t* table, uint32_t size, uint32_t buckets)
{
    if (uint64_t(buckets) * kBucketRecord > size) return -1;
    // A text is terminated when a 16-bit zero follows it inside the block: when it starts at or
    // before the last zero word.
    int64_t last_zero = -1;
    // Scans back over whole 16-bit words, dropping an odd last byte: a block of 41 bytes starts at
    // offset 38. One scan turns the terminator test of each text into a single comparison. Without
    // a zero word last_zero stays -1 and any text is refused.
    for (int64_t at = int64_t(size & ~1u) - 2; at >= 0 && last_zero < 0; at -= 2)
        if (table[at] == 0 && table[at + 1] == 0) last_zero = at;
    int64_t items = 0;
    for (uint32_t b = 0; b < buckets; ++b) {
        uint32_t offset = tvk::LoadLE32(table + b * kBucketRecord);
        uint32_t count = tvk::LoadLE32(table + b * kBucketRecord + 4);
        if (count == 0) continue;
        // The sum is taken in 64 bits so that a large count cannot wrap past the test. An array of
        // 3 items at offset 16 ends at 40 and needs a block of at least 40 bytes. Empty buckets
        // were passed over above, so their offset may hold anything.
        if (offset % 4 != 0 || uint64_t(offset) + uint64_t(count) * kItemRecord > size) return -1;
        // Item arrays of a sound file do not overlap: all of them together fit the block, which
        // also bounds the work of checking a forged one.
        items += count;
        if (uint64_t(items) * kItemRecord > size) return -1;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t text = tvk::LoadLE32(table + offset + i * kItemRecord + 4);
            if (text % 2 != 0 || int64_t(text) > last_zero) return -1;
        }
    }
    return items;
}

// Checks that the names block holds a record (8 bytes and a terminated name) for every item.
bool CheckNames(const char* names, uint32_t size, int64_t items)
{
    uint32_t at = 0;
    for (int64_t i = 0; i < items; ++i) {
        // The subtraction cannot wrap, because at stays within size: it moves by 8 after this
        // test, or to just behind a NUL found inside the block. A record for "OK" takes 8 + 3 = 11
        // bytes. Bytes after the last record are tolerated.
        if (size - at < kNameRecordPrefix) return false;
        at += kNameRecordPrefix;
        const void* nul = std::memchr(names + at, 0, size - at);
        if (!nul) return false;
        at = uint32_t(static_cast<const char*>(nul) - names) + 1;
    }
    return true;
}

}  // namespace

const wchar16* TextDatabase::MissingText() { return kMissingText; }

bool TextDatabase::LoadFromMemory(const uint8_t* bytes, uint32_t size, uint32_t language, bool load_names)
{
    // The size test comes before any header field is read, and it keeps size - HEADER_SIZE below
    // from wrapping.
    if (!bytes || language >= uint32_t(TEXT_LANGUAGE_COUNT) || size < HEADER_SIZE) return false;
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    uint32_t buckets = tvk::LoadLE32(bytes + 8);
    uint32_t table_size = tvk::LoadLE32(bytes + 12);
    uint32_t names_size = tvk::LoadLE32(bytes + 16);
    if (buckets == 0 || table_size > MAX_BLOCK || table_size > size - HEADER_SIZE) return false;
    // The line above has shown that the table fits, so this subtraction cannot wrap either.
    // Without load_names the names size is ignored, and a bad names block does not refuse the
    // library.
    if (load_names && (names_size > MAX_BLOCK || names_size > size - HEADER_SIZE - table_size)) return false;

    // One zero-padded block (a text never runs past it), then its offsets checked.
    TextLibrary loaded;
    loaded.bucket_count = buckets;
    loaded.table_size = table_size;
    // Rounds down to whole 4-byte units and adds one, counted in 16-bit words and zeroed. A table
    // of 10 bytes gets (2 + 1) * 2 = 6 words, or 12 bytes, so 1 to 4 bytes of padding follow the
    // data.
    loaded.table = std::make_unique<wchar16[]>((table_size / 4 + 1) * 2);
    if (table_size) std::memcpy(loaded.table.get(), bytes + HEADER_SIZE, table_size);
    int64_t items = CheckTable(Bytes(loaded), table_size, buckets);
    if (items < 0) return false;
    if (load_names) {
        loaded.names = std::make_unique<char[]>(names_size + 1);
        if (names_size) std::memcpy(loaded.names.get(), bytes + HEADER_SIZE + table_size, names_size);
        loaded.names_size = names_size;
        if (!CheckNames(loaded.names.get(), names_size, items)) return false;
    }
    // Replacing the slot frees its former table, so text pointers obtained from it become invalid.
    m_slots[language] = std::move(loaded);
    m_language = language;
    return true;
}

bool TextDatabase::LoadTextLibrary(const char* name, uint32_t language, bool load_names)
{
    FileObject::EnableDamagedDiscHandling(false, true);
    if (!name || language >= uint32_t(TEXT_LANGUAGE_COUNT)) return false;
    FileObject file(LibraryPath(name, language).c_str(), FOM_READ);
    if (!file.IsValid()) return false;
    uint32_t size = file.GetFileSize();
    // Bounds the buffer before it is allocated: the header plus two blocks of 64 MiB, at most
    // 134217748 bytes.
    if (size < HEADER_SIZE || size - HEADER_SIZE > 2 * uint64_t(MAX_BLOCK)) return false;
    std::vector<uint8_t> bytes(size);
    if (file.Read(bytes.data(), size) != int(size)) return false;
    if (!LoadFromMemory(bytes.data(), size, language, load_names)) return false;
    m_library_name = name;
    FileObject::EnableDamagedDiscHandling(false, true);
    return true;
}

bool TextDatabase::FindItem(uint32_t key, TextLibHashItem& item, const TextLibrary*& library)
{
    if (!g_textdatabase) return false;
    const TextLibrary& slot = g_textdatabase->m_slots[g_textdatabase->m_language];
    if (!slot.table || slot.bucket_count == 0) return false;
    const uint8_t* table = Bytes(slot);
    // The bucket must be chosen as the writer chose it. With 4 buckets, key 10 lies in bucket 2,
    // whose record starts at byte 16 of the table. If a key occurs twice, its first item is the
    // one found.
    uint32_t bucket = key % slot.bucket_count;
    uint32_t offset = tvk::LoadLE32(table + bucket * kBucketRecord);
    uint32_t count = tvk::LoadLE32(table + bucket * kBucketRecord + 4);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = table + offset + i * kItemRecord;
        if (tvk::LoadLE32(record) != key) continue;
        item.key = key;
        item.text_offset = tvk::LoadLE32(record + 4);
        library = &slot;
        return true;
    }
    return false;
}

const wchar16* TextDatabase::GetText(uint32_t key)
{
    TextLibHashItem item;
    const TextLibrary* library = nullptr;
    if (!FindItem(key, item, library)) return kMissingText;
    // Offsets count bytes while the table is an array of 16-bit words, so offset 40 is word 20.
    // The load check has refused odd offsets.
    return library->table.get() + item.text_offset / 2;
}

bool TextDatabase::IsText(uint32_t key)
{
    TextLibHashItem item;
    const TextLibrary* library = nullptr;
    return FindItem(key, item, library);
}

uint32_t TextDatabase::GetIDFromTextName(const char* name) const
{
    const TextLibrary& slot = m_slots[m_language];
    if (!name || !slot.names || !slot.table) return NO_ID;
    const uint8_t* table = Bytes(slot);
    const char* names = slot.names.get();
    uint32_t at = 0;
    // The names were checked at load: every item has its record.
    for (uint32_t b = 0; b < slot.bucket_count; ++b) {
        uint32_t offset = tvk::LoadLE32(table + b * kBucketRecord);
        uint32_t count = tvk::LoadLE32(table + b * kBucketRecord + 4);
        for (uint32_t i = 0; i < count; ++i) {
            const char* item_name = names + at + kNameRecordPrefix;
            // Names carry no key of their own. The n-th name belongs to the n-th item in bucket
            // order, so the names offset must advance once for each item passed, whichever bucket
            // holds it.
            if (std::strcmp(item_name, name) == 0) return tvk::LoadLE32(table + offset + i * kItemRecord);
            at += kNameRecordPrefix + uint32_t(std::strlen(item_name)) + 1;
        }
    }
    return NO_ID;
}

// Loading with names allocates at least one byte even for an empty names block, so the pointer
// alone tells the two kinds of load apart.
bool TextDatabase::IsEditVersion() const { return m_slots[m_language].names != nullptr; }

bool TextDatabase::DoesFileExist(const char* name, uint32_t language, bool* read_only)
{
    if (!name || language >= uint32_t(TEXT_LANGUAGE_COUNT)) return false;
    std::string path;
    if (tvk::platform::PathResolver::ResolveForRead(LibraryPath(name, language), path) !=
        tvk::platform::PathStatus::Found)
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Looks at the mode bits alone: read-only means that neither owner, group nor others have
    // write permission, whatever rights this process has.
    if (read_only) *read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return true;
}

TextLibrary* TextDatabase::GetHashTablePtr(uint32_t language)
{
    return language < uint32_t(TEXT_LANGUAGE_COUNT) ? &m_slots[language] : nullptr;
}

bool TextDatabase_LoadTextLibrary(const char* name, uint32_t language, bool load_names)
{
    if (!g_textdatabase) g_textdatabase = new TextDatabase;
    if (g_textdatabase->LoadTextLibrary(name, language, load_names)) return true;
    // Deletes the whole instance, including libraries loaded earlier in other slots, so text
    // pointers held from any of them become invalid.
    TextDatabase_FreeTextLibrary();
    return false;
}

void TextDatabase_FreeTextLibrary()
{
    delete g_textdatabase;
    g_textdatabase = nullptr;
}

uint32_t TextDatabase_GetIDFromLibrary(const char* name)
{
    return g_textdatabase ? g_textdatabase->GetIDFromTextName(name) : TextDatabase::NO_ID;
}
