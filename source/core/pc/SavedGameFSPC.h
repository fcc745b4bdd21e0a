// SavedGameFSPC.h: the PC saved-game list over folders of the user root.
//
// The storage device of the PC is a folder (`InsertableDevicePC`); the default one is "Save", and
// the profile manager points it at the signed-in profile's folder. Its saved games are the files
// matching "*.qes" there, with their last-write time in local time. A file is listed only when it
// is no larger than a save image (393,216 bytes), its whole signature matches, and its metadata
// passes InsertableDevice::TranslateHeader.
//
// Checking a signature reads the whole file, so the device remembers what it found in each file
// (by the file's stamp, see platform/FileStamp.h): a refresh reads only the files that are new or
// changed since the last one.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/SavedGameFS.h"
#include "platform/FileStamp.h"

class InsertableDevicePC : public InsertableDevice {
public:
    static constexpr const char* PATH_PREFIX = "Save";
    static constexpr const char* PATTERN = "*.qes";
    // How much of each file the metadata is read from.
    static constexpr uint32_t HEADER_BYTES = 1024;

    const char* GetPathPrefix() const override { return PATH_PREFIX; }
    void FillEntries(std::vector<SavedGameEntry>& entries) override;

    void SetDirectory(const char* directory) { m_directory = directory ? directory : ""; }
    const char* GetDirectory() const { return m_directory.c_str(); }

private:
    // What a file held when it was last read: whether it may be listed, and its metadata.
    struct ScannedSave {
        tvk::platform::FileStamp stamp;
        bool listable = false;
        std::vector<uint8_t> header;  // the first HEADER_BYTES bytes of a listable file
    };
    static ScannedSave ScanSave(const std::string& path, const tvk::platform::FileStamp& stamp);

    std::string m_directory;
    std::unordered_map<std::string, ScannedSave> m_scanned;  // by file path, the last refresh's files
};

class SavedGameFSPC : public SavedGameFS {
public:
    static constexpr const char* DEFAULT_DIRECTORY = "Save";

    // A folder device with the directory "Save", made only while the device list is empty.
    std::unique_ptr<InsertableDevice> CreateDefaultDevice() override;
    void ScanDevice(InsertableDevice* device) override;
    std::unique_ptr<InsertableDevice> CreateInsertableDeviceInstance() override;
    void Initialize() override;
    InsertableDevice* GetSelectedDevice() const override;
    int32_t GetFreeBlocksCount() const override;
    void Refresh() override;
    // Deletes the entry's file; true when deleted, false outside the list.
    bool DeleteGame(int index) override;
    void EndAction(int result) override;
    // The first quick save (type 1), else -1.
    int GetQuickSaveSlot() const;
};
