#include "core/pc/SavedGameFSPC.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "files/ReadWriteFile.h"
#include "core/pc/UserFiles.h"
#include "files/FileFindObject.h"
#include "foundation/Log.h"

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 116444736000000000ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

SavedGameTime LocalTime(uint64_t fileTime)
{
    SavedGameTime out;
    if (fileTime < kEpochDifference) return out;
    time_t seconds = time_t((fileTime - kEpochDifference) / kTicksPerSecond);
    struct tm local;
    if (!localtime_r(&seconds, &local)) return out;
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    return out;
}

}  // namespace

void InsertableDevicePC::FillEntries(std::vector<SavedGameEntry>& entries)
{
    if (m_directory.empty()) return;
    FileFindObject find(m_directory.c_str(), PATTERN, FFOST_FILES, false);
    while (const FFOInfo* info = find.FindNext()) {
        SavedGameEntry entry;
        entry.file_path = m_directory + "\\" + info->name;
        entry.time = LocalTime(find.GetFileTime());
        std::vector<uint8_t> bytes;
        if (!tvk::ReadUserFile(entry.file_path.c_str(), bytes, ReadWriteFile::GLOBAL_BUFFER_SIZE)) {
            LOG("Saved game '%s' cannot be read", entry.file_path.c_str());
            continue;
        }
        // A save whose signature does not match would be refused when loaded: it is not listed.
        if (!ReadWriteFile::SignatureMatches(bytes.data(), uint32_t(bytes.size()))) {
            LOG("Saved game '%s' is corrupt (bad signature)", entry.file_path.c_str());
            continue;
        }
        uint32_t header = std::min<uint32_t>(uint32_t(bytes.size()), HEADER_BYTES);
        if (!TranslateHeader(bytes.data(), header, entry)) continue;
        entries.push_back(std::move(entry));
    }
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

int SavedGameFSPC::GetQuickSaveSlot() const
{
    for (int i = 0; i < GetEntryCount(); ++i)
        if (GetSavedGameType(i) == KIND_QUICK) return i;
    return -1;
}
