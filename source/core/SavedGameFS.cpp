/*
 * Keeps the list of saved games in memory, checks the metadata of save files, and derives titles,
 * file names and new identifiers from the list. A scan empties the list, lets the device append
 * its entries and sorts them newest first. List indexes, and the pointers the accessors return,
 * hold only until the list is next filled, sorted or cleared. Searches by save type depend on the
 * sorted order, since they take the first match from one end.
 */
#include "core/SavedGameFS.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "files/SavedGame.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "base/Log.h"

SavedGameFS* SavedGameFS::s_instance = nullptr;

namespace {

// File offsets of the metadata in a file whose first chunk is "MetaData".
constexpr uint32_t kChunkNameAt = 12;
// Size of the checked block, which runs from the start marker at 32 up to and including the end
// marker.
constexpr uint32_t kSizeAt = 24;
// CRC of that block; the field lies just before the block and is not part of what it covers.
constexpr uint32_t kCrcAt = 28;
constexpr uint32_t kStartMarkerAt = 32;
constexpr uint32_t kSaveIdAt = 36;
constexpr uint32_t kTypeAt = 40;
constexpr uint32_t kSessionAt = 44;
constexpr uint32_t kFlagsAt = 48;
constexpr uint32_t kTitleLengthAt = 49;
// The title's NUL, a four-byte text length, the text, its NUL and the end marker follow from here,
// so their offsets depend on the title's length.
constexpr uint32_t kTitleAt = 53;
constexpr uint32_t kMaxMetadataSize = 512;

// Compares against count - at, which cannot wrap once at <= count holds, whereas at + size could.
// With count 100 and at 32, a size of 68 fits and 69 does not.
bool Fits(uint32_t count, uint32_t at, uint32_t size) { return at <= count && size <= count - at; }

void CopyText(char* out, int size, const char* text)
{
    // With room for at least one byte, snprintf cuts a long text and still ends it in a NUL.
    if (!out || size <= 0) return;
    std::snprintf(out, size_t(size), "%s", text ? text : "");
}

// Newest first: an entry is older when its date key, then its time key, is smaller.
bool Older(const SavedGameTime& a, const SavedGameTime& b)
{
    // One number per date, ordered by year, then month, then day: 2024-03-05 gives 2024 * 65536 +
    // 3 * 256 + 5 = 132645637. The order holds as long as month and day stay below 256.
    int64_t dateA = int64_t(a.year) * 65536 + a.month * 256 + a.day;
    int64_t dateB = int64_t(b.year) * 65536 + b.month * 256 + b.day;
    if (dateA != dateB) return dateA < dateB;
    int64_t timeA = int64_t(a.hour) * 65536 + a.minute * 256 + a.second;
    int64_t timeB = int64_t(b.hour) * 65536 + b.minute * 256 + b.second;
    return timeA < timeB;
}

}  // namespace

// Each check bounds the reads of the one after it, so their order matters. The entry is written
// only after the last check, so a refused file leaves it as it was.
bool InsertableDevice::TranslateHeader(const uint8_t* bytes, uint32_t count, SavedGameEntry& entry)
{
    // The first 53 bytes hold all the fixed fields read below, up to the title.
    if (!bytes || !Fits(count, 0, kTitleAt)) {
        LOG("Metadata are suspected to be corrupt (too large)");
        return false;
    }
    if (tvk::LoadLE32(bytes + kChunkNameAt) != CalcStringCRC32(SavedGame::METADATA_CHUNK) ||
        tvk::LoadLE32(bytes + kStartMarkerAt) != SavedGame::METADATA_START_MARKER) {
        LOG("Metadata are suspected to be corrupt (bad crc)");
        return false;
    }
    uint32_t size = tvk::LoadLE32(bytes + kSizeAt);
    if (size > kMaxMetadataSize || !Fits(count, kStartMarkerAt, size)) {
        LOG("Metadata are suspected to be corrupt (too large)");
        return false;
    }
    // The end marker is the block's last four bytes: with size 100 the block covers 32 to 131 and
    // the marker starts at 28 + 100 = 128. A size below 4 could not hold it.
    if (size < 4 || tvk::LoadLE32(bytes + kCrcAt + size) != SavedGame::METADATA_END_MARKER) {
        LOG("Metadata are suspected to be corrupt (bad end marker)");
        return false;
    }
    // The CRC starts from all ones and is inverted at the end; it covers both markers.
    if (tvk::LoadLE32(bytes + kCrcAt) != ~CRC32Update(0xFFFFFFFFu, bytes + kStartMarkerAt, int32_t(size))) {
        LOG("Metadata are suspected to be corrupt (bad crc)");
        return false;
    }
    // The two texts must fill the block exactly, each ending in its NUL.
    uint32_t titleLength = tvk::LoadLE32(bytes + kTitleLengthAt);
    uint32_t textLengthAt = kTitleAt + titleLength + 1;
    // The subtraction runs only when size is at least the fixed size, so it cannot wrap. A huge
    // title length may have wrapped textLengthAt above, but that offset is used only once this
    // test has passed.
    bool consistent = size >= SavedGame::METADATA_FIXED_SIZE && titleLength <= size - SavedGame::METADATA_FIXED_SIZE;
    uint32_t textLength = consistent ? tvk::LoadLE32(bytes + textLengthAt) : 0;
    uint32_t textAt = textLengthAt + 4;
    // Added in 64 bits, because a text length near 2^32 would wrap a 32-bit sum and could match
    // size by accident. The two NUL bytes are read only after the sum has matched, which keeps
    // both offsets inside the block.
    consistent = consistent && uint64_t(SavedGame::METADATA_FIXED_SIZE) + titleLength + textLength == size &&
                 bytes[kTitleAt + titleLength] == 0 && bytes[textAt + textLength] == 0;
    if (!consistent) {
        LOG("Metadata are suspected to be corrupt (bad crc)");
        return false;
    }
    // The game numbers its saves from 1 up; a negative identifier comes from no save of ours.
    int32_t saveId = int32_t(tvk::LoadLE32(bytes + kSaveIdAt));
    if (saveId < 0) {
        LOG("Metadata are suspected to be corrupt (bad save identifier)");
        return false;
    }
    entry.save_id = saveId;
    entry.type = tvk::LoadLE32(bytes + kTypeAt);
    std::memcpy(entry.session, bytes + kSessionAt, sizeof entry.session);
    entry.flags = bytes[kFlagsAt];
    // The length comes from strlen, so a NUL inside the title ends it early; the terminator
    // checked above bounds the search. The text below is taken the same way.
    entry.title.assign(reinterpret_cast<const char*>(bytes + kTitleAt), std::strlen(reinterpret_cast<const char*>(bytes + kTitleAt)));
    entry.text.assign(reinterpret_cast<const char*>(bytes + textAt), std::strlen(reinterpret_cast<const char*>(bytes + textAt)));
    return true;
}

SavedGameFS::SavedGameFS() { s_instance = this; }

SavedGameFS::~SavedGameFS()
{
    // Inside the destructor the virtual call reaches this class's Clear, not an override in a
    // derived class.
    Clear();
    // A later instance may have taken over the pointer, and its registration must stay.
    if (s_instance == this) s_instance = nullptr;
}

// Has to be called after construction: from the base constructor, CreateDefaultDevice would reach
// the base version, which returns null. A null device is not added.
void SavedGameFS::Initialize()
{
    if (std::unique_ptr<InsertableDevice> device = CreateDefaultDevice()) m_devices.push_back(std::move(device));
}

void SavedGameFS::Clear()
{
    ClearSavedGames();
    m_devices.clear();
}

InsertableDevice* SavedGameFS::GetSelectedDevice() const { return m_devices.empty() ? nullptr : m_devices.front().get(); }

void SavedGameFS::ScanDevice(InsertableDevice* device)
{
    // Emptied first because FillEntries appends. A null device therefore leaves an empty list.
    m_entries.clear();
    if (device) device->FillEntries(m_entries);
    SortSavedGames();
}

void SavedGameFS::Refresh()
{
    ScanDevice(GetSelectedDevice());
    // Called last, so the callback already sees the new, sorted list.
    if (m_refresh_callback) m_refresh_callback(m_refresh_data);
}

void SavedGameFS::NotifyDeviceChanged()
{
    if (m_device_changed_callback) m_device_changed_callback(m_device_changed_data);
}

// The devices stay, so a later Refresh can fill the list again.
void SavedGameFS::ClearSavedGames()
{
    m_entries.clear();
    m_settings_entry.reset();
}

void SavedGameFS::SortSavedGames()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 1; i < m_entries.size(); ++i) {
            // Swaps only when the earlier entry is strictly older. Swapping equal times as well
            // would never let the loop finish.
            if (!Older(m_entries[i - 1].time, m_entries[i].time)) continue;
            std::swap(m_entries[i - 1], m_entries[i]);
            swapped = true;
        }
    }
}

const SavedGameEntry* SavedGameFS::GetEntry(int index) const { return InList(index) ? &m_entries[size_t(index)] : nullptr; }

const char* SavedGameFS::GetTitle(int index) const { return InList(index) ? m_entries[size_t(index)].title.c_str() : ""; }

const wchar16* SavedGameFS::GetUnicodeTitle(int index) const
{
    if (!InList(index)) return nullptr;
    const wchar16* title = m_entries[size_t(index)].wide_title.get();
    if (!title) return nullptr;
    // Skips the "-" and the character after it: "[3] - Hut" gives "Hut". When the "-" is the last
    // character, only one step is taken, so the result is the empty text at the terminator.
    for (const wchar16* c = title; *c; ++c)
        if (*c == u'-') return c[1] ? c + 2 : c + 1;
    return title;
}

const SavedGameTime* SavedGameFS::GetTime(int index) const { return InList(index) ? &m_entries[size_t(index)].time : nullptr; }

void SavedGameFS::GetTimeString(int index, char* out, int size) const
{
    if (!InList(index)) return CopyText(out, size, "");
    const SavedGameTime& t = m_entries[size_t(index)].time;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    if (out && size > 0)
        std::snprintf(out, size_t(size), "%d:%02d:%02d %s", hour, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
}

void SavedGameFS::GetDateString(int index, char* out, int size) const
{
    if (!InList(index)) return CopyText(out, size, "");
    const SavedGameTime& t = m_entries[size_t(index)].time;
    if (out && size > 0) std::snprintf(out, size_t(size), "%d/%d/%d", t.month, t.day, t.year);
}

bool SavedGameFS::IsCorrupted(int index) const { return InList(index) && m_entries[size_t(index)].corrupted; }

uint32_t SavedGameFS::GetSavedGameType(int index) const
{
    return InList(index) ? m_entries[size_t(index)].type : 0xFFFFFFFFu;
}

const char* SavedGameFS::GetSavedGameMap(int index) const
{
    return InList(index) ? m_entries[size_t(index)].text.c_str() : "";
}

void SavedGameFS::CopyTitle(int index, char* text, int text_size, char* title, int title_size) const
{
    const SavedGameEntry* entry = GetEntry(index);
    CopyText(text, text_size, entry ? entry->text.c_str() : "");
    CopyText(title, title_size, entry ? entry->title.c_str() : "");
}

int32_t SavedGameFS::GetSaveIDForSlot(int index) const
{
    if (index != -1) return InList(index) ? m_entries[size_t(index)].save_id : -1;
    if (m_entries.empty()) return 1;
    int32_t largest = m_entries.front().save_id;
    // The list is ordered by time, not by identifier, so the whole of it is searched: identifiers
    // 3, 7 and 5 give 8.
    for (const SavedGameEntry& entry : m_entries) largest = entry.save_id > largest ? entry.save_id : largest;
    if (largest < INT32_MAX) return largest + 1;
    // Nothing follows the largest identifier: the smallest positive one that no save uses.
    std::vector<int32_t> used;
    for (const SavedGameEntry& entry : m_entries) used.push_back(entry.save_id);
    std::sort(used.begin(), used.end());
    int32_t next = 1;
    // Walks the sorted identifiers until a gap appears: with 1, 2, 4 and INT32_MAX, next rises to
    // 3 and the loop stops at 4. Duplicates and values below next are passed over.
    for (int32_t id : used) {
        if (id > next) break;
        if (id == next) ++next;
    }
    return next;
}

int32_t SavedGameFS::LastIdOfType(uint32_t type) const
{
    // Walks from the back of the newest-first list, so the match is the oldest save of that type.
    // Testing before the decrement lets the unsigned index end cleanly at 0 and copes with an
    // empty list.
    for (size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].type == type) return m_entries[i].save_id;
    return GetSaveIDForSlot(-1);
}

int SavedGameFS::FindAutosaveSlot(const char*) const
{
    // Walks from the front, so in a sorted list this is the newest automatic save.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].type == KIND_AUTOMATIC) return int(i);
    return -1;
}

void SavedGameFS::GenerateNewTitle(char* out, int size, int index, uint32_t kind, const char* name, const char*) const
{
    if (!out || size <= 0) return;
    if (!name) name = "";
    switch (kind) {
    // Only this kind uses the index; the other two take their identifier from the list by type.
    case KIND_ORDINARY: std::snprintf(out, size_t(size), "[%d] - %s", GetSaveIDForSlot(index), name); break;
    case KIND_QUICK: std::snprintf(out, size_t(size), "[%d] - QUICKSAVE - %s", LastIdOfType(KIND_QUICK), name); break;
    case KIND_AUTOMATIC:
        std::snprintf(out, size_t(size), "[%d] - AUTOSAVE - %s", LastIdOfType(KIND_AUTOMATIC), name);
        break;
    default: break;
    }
}

void SavedGameFS::GenerateNewFilename(char* out, int size, uint32_t kind, const char*, const char*, int index) const
{
    const InsertableDevice* device = GetSelectedDevice();
    if (!out || size <= 0 || !device) return;
    const char* prefix = device->GetPathPrefix();
    // An index in the list repeats that save's identifier, and so its name, while -1 yields a new
    // one. Quick saves ignore the identifier and all share one name.
    int32_t id = GetSaveIDForSlot(index);
    switch (kind) {
    case KIND_AUTOMATIC: std::snprintf(out, size_t(size), "%s\\%d.qws", prefix, id); break;
    case KIND_ORDINARY: std::snprintf(out, size_t(size), "%s\\save_%d.qws", prefix, id); break;
    case KIND_QUICK: std::snprintf(out, size_t(size), "%s\\quick_save.qws", prefix); break;
    default: break;
    }
}

// Actions do not nest: a second call replaces the first action, and one EndAction ends whichever
// is current.
void SavedGameFS::BeginAction(uint32_t action, int32_t value)
{
    m_in_action = true;
    m_action = action;
    m_action_value = value;
}

void SavedGameFS::EndAction(int)
{
    m_in_action = false;
    m_action = NO_ACTION;
    m_action_value = -1;
}
