/*
 * Lists the saved games of one folder and deletes them by list index, reading a file again only
 * when its stamp has changed. FillEntries walks the folder, calls ScanSave for new or changed
 * files and builds each entry from the header bytes kept for that path. Those records live in
 * m_scanned, which each pass replaces. SavedGameFSPC supplies the folder devices and leaves most
 * other work to SavedGameFS.
 */
#include "core/pc/SavedGameFSPC.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "files/ReadWriteFile.h"
#include "core/pc/UserFiles.h"
#include "files/FileFindObject.h"
#include "base/Log.h"

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 116444736000000000ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

// Times before 1970 and failed conversions give the default SavedGameTime. A fileTime of
// 116444736010000000 leaves 10000000 ticks, or 1 second past the epoch, which is then expressed in
// the local zone.
SavedGameTime LocalTime(uint64_t fileTime)
{
    SavedGameTime out;
    if (fileTime < kEpochDifference) return out;
    time_t seconds = time_t((fileTime - kEpochDifference) / kTicksPerSecond);
    struct tm local;
    if (!localtime_r(&seconds, &local)) return out;
    // The tm structure counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    return out;
}

}  // namespace

InsertableDevicePC::ScannedSave InsertableDevicePC::ScanSave(const std::string& path,
                                                            const tvk::platform::FileStamp& stamp)
{
    ScannedSave scanned;
    scanned.stamp = stamp;
    std::vector<uint8_t> bytes;
    if (!tvk::ReadUserFile(path.c_str(), bytes, ReadWriteFile::GLOBAL_BUFFER_SIZE)) {
        LOG("Saved game '%s' cannot be read", path.c_str());
        return scanned;
    }
    // A save whose signature does not match would be refused when loaded: it is not listed.
    if (!ReadWriteFile::SignatureMatches(bytes.data(), uint32_t(bytes.size()))) {
        LOG("Saved game '%s' is corrupt (bad signature)", path.c_str());
        return scanned;
    }
    // Cut only after the signature check, which needs the whole file. A 5000-byte save keeps 1024
    // bytes, a 300-byte one all 300.
    bytes.resize(std::min<size_t>(bytes.size(), HEADER_BYTES));
    SavedGameEntry checked;
    scanned.listable = TranslateHeader(bytes.data(), uint32_t(bytes.size()), checked);
    if (scanned.listable) scanned.header = std::move(bytes);
    return scanned;
}

void InsertableDevicePC::FillEntries(std::vector<SavedGameEntry>& entries)
{
    std::unordered_map<std::string, ScannedSave> scanned;
    if (!m_directory.empty()) {
        FileFindObject find(m_directory.c_str(), PATTERN, FFOST_FILES, false);
        while (const FFOInfo* info = find.FindNext()) {
            std::string path = m_directory + "\\" + info->name;
            tvk::platform::FileStamp stamp;
            // Stamped before it is read, so a file changed in between carries the older stamp and
            // is read again at the next refresh.
            if (!tvk::StampUserFile(path.c_str(), stamp)) {
                LOG("Saved game '%s' cannot be read", path.c_str());
                continue;
            }
            auto known = m_scanned.find(path);
            // The record may be moved out of m_scanned because that map is replaced after the
            // loop.
            ScannedSave save = known != m_scanned.end() && tvk::platform::FileStamp::SameVersion(known->second.stamp, stamp)
                                   ? std::move(known->second)
                                   : ScanSave(path, stamp);
            SavedGameEntry entry;
            entry.file_path = path;
            entry.time = LocalTime(find.GetFileTime());
            if (save.listable && TranslateHeader(save.header.data(), uint32_t(save.header.size()), entry))
                entries.push_back(std::move(entry));
            // Files that may not be listed are stored too, so a corrupt one is not read again
            // until its stamp changes.
            scanned[path] = std::move(save);
        }
    }
    // Files gone from the folder (or a folder left) are forgotten.
    m_scanned = std::move(scanned);
}

std::unique_ptr<InsertableDevice> SavedGameFSPC::CreateDefaultDevice()
{
    if (!m_devices.empty()) return nullptr;
    auto device = std::make_unique<InsertableDevicePC>();
    device->SetDirectory(DEFAULT_DIRECTORY);
    return device;
}

void SavedGameFSPC::ScanDevice(InsertableDevice* device) { SavedGameFS::ScanDevice(device); }

std::unique_ptr<InsertableDevice> SavedGameFSPC::CreateInsertableDeviceInstance()
{
    return std::make_unique<InsertableDevicePC>();
}

void SavedGameFSPC::Initialize() { SavedGameFS::Initialize(); }

InsertableDevice* SavedGameFSPC::GetSelectedDevice() const { return SavedGameFS::GetSelectedDevice(); }

int32_t SavedGameFSPC::GetFreeBlocksCount() const { return INT_MAX; }

void SavedGameFSPC::Refresh() { SavedGameFS::Refresh(); }

bool SavedGameFSPC::DeleteGame(int index)
{
    const SavedGameEntry* entry = GetEntry(index);
    return entry && tvk::DeleteUserFile(entry->file_path.c_str());
}

void SavedGameFSPC::EndAction(int result) { SavedGameFS::EndAction(result); }

// The answer is an index into the current list, as GetEntry and DeleteGame take it, not a lasting
// slot number.
int SavedGameFSPC::GetQuickSaveSlot() const
{
    for (int i = 0; i < GetEntryCount(); ++i)
        if (GetSavedGameType(i) == KIND_QUICK) return i;
    return -1;
}
