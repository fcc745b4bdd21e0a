// SavedGameFS.h: the list of saved games on a storage device.
//
// `SavedGameFS` lists the saved games of the selected storage device from the "MetaData" chunk
// that opens every save file (see SavedGame.h), newest first; makes titles and file names for new
// saves; picks the automatic-save and quick-save slots; and brackets checkpoint saving and loading
// with its actions. One instance (`s_instance`) exists, created by the PC game core
// (`SavedGameFSPC`); the profile manager points its device at the signed-in profile's folder.
//
// A storage device is an `InsertableDevice`; on the PC a folder (`InsertableDevicePC`) whose
// "*.qes" files are listed. Save files are outside input: a file is listed only when its whole
// signature matches and its metadata passes every check of `TranslateHeader`; anything else is
// left out (and logged), never half listed.
//
// Accessors take a list index; outside the list they answer -1, an empty text or nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/scClass.h"

struct SavedGameTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

struct SavedGameEntry {
    std::string title;
    std::string file_path;
    int32_t save_id = 0;
    std::string text;  // the map and part of the save ("%s_part%d")
    uint32_t type = 0xFFFFFFFFu;
    std::unique_ptr<wchar16[]> wide_title;  // never filled on the PC
    uint8_t session[4] = {};
    uint8_t flags = 0;
    SavedGameTime time;
    bool corrupted = false;  // never set on the PC
};

class InsertableDevice {
public:
    virtual ~InsertableDevice() = default;
    virtual const char* GetPathPrefix() const = 0;
    // Appends the device's saved games to the list.
    virtual void FillEntries(std::vector<SavedGameEntry>& entries) = 0;

    // Checks the metadata at the start of a file (`count` bytes) and fills the entry's identifier,
    // type, session bytes, flag byte, title and text; false (logged) when any check fails, a
    // negative save identifier included.
    static bool TranslateHeader(const uint8_t* bytes, uint32_t count, SavedGameEntry& entry);
};

class SavedGameFS : public scClass {
public:
    // Save kinds of titles and file names (the save types of the metadata).
    static constexpr uint32_t KIND_AUTOMATIC = 0;
    static constexpr uint32_t KIND_QUICK = 1;
    static constexpr uint32_t KIND_ORDINARY = 2;
    static constexpr uint32_t NO_ACTION = 0xFFFFFFFFu;

    SavedGameFS();
    ~SavedGameFS() override;

    static SavedGameFS* GetInstance() { return s_instance; }

    virtual std::unique_ptr<InsertableDevice> CreateDefaultDevice() { return nullptr; }
    // Empties the list, fills it from the device and sorts it.
    virtual void ScanDevice(InsertableDevice* device);
    virtual std::unique_ptr<InsertableDevice> CreateInsertableDeviceInstance() { return nullptr; }
    virtual void NotifyDeviceChanged();
    // Appends the default device.
    virtual void Initialize();
    // Forgets the saved games and deletes every device.
    virtual void Clear();
    // The first device, null when there is none.
    virtual InsertableDevice* GetSelectedDevice() const;
    virtual int32_t GetFreeBlocksCount() const { return 0; }
    virtual int32_t GetEntryCount() const { return int32_t(m_entries.size()); }
    virtual const char* GetTitle(int index) const;
    // The wide title after its first "-" and one more character (or whole without a "-"); null
    // when the entry has none.
    virtual const wchar16* GetUnicodeTitle(int index) const;
    virtual const SavedGameTime* GetTime(int index) const;
    // "%d:%02d:%02d %s" on a 12-hour clock with AM or PM.
    virtual void GetTimeString(int index, char* out, int size) const;
    // "%d/%d/%d": month, day, year.
    virtual void GetDateString(int index, char* out, int size) const;
    virtual bool IsCorrupted(int index) const;
    // Rebuilds the list from the selected device.
    virtual void Refresh();
    virtual void ClearSavedGames();
    // A new title into `out`: kind 2 "[%d] - %s" with the slot's identifier (-1: the next);
    // kind 1 "[%d] - QUICKSAVE - %s" and kind 0 "[%d] - AUTOSAVE - %s" with the identifier of the
    // last save of that kind in the list, else the next identifier.
    virtual void GenerateNewTitle(char* out, int size, int index, uint32_t kind, const char* name, const char* text) const;
    // A new file name under the device's prefix: kind 0 "%s\%d.qws", 2 "%s\save_%d.qws",
    // 1 "%s\quick_save.qws"; other kinds leave `out` untouched.
    virtual void GenerateNewFilename(char* out, int size, uint32_t kind, const char* name, const char* text,
                                     int index) const;
    // Copies the entry's text and title (both empty outside the list).
    virtual void CopyTitle(int index, char* text, int text_size, char* title, int title_size) const;
    // Deletes the entry's file; the base has no storage (false).
    virtual bool DeleteGame(int) { return false; }
    // The first automatic save (type 0), else -1; the name is not used.
    virtual int FindAutosaveSlot(const char* name) const;
    virtual bool VerifySavingConditions() const { return true; }
    virtual bool VerifyLoadingConditions() const { return true; }
    // Hooks of platforms with device selection, device labels, low space and settings slots; the
    // PC has none of them.
    virtual bool HasDeviceSelection() const { return false; }
    virtual const char* EnumerateDeviceLabel(int) const { return nullptr; }
    virtual bool IsLowSpace() const { return false; }
    virtual bool GetShowEmptySlot() const { return true; }
    virtual int FindSaveGameIndex(const char*) const { return 0; }
    virtual void* OpenSettings(bool) { return nullptr; }
    virtual void BeginAction(uint32_t action, int32_t value);
    virtual void EndAction(int result);
    // The entry's identifier; for -1 the largest identifier in the list plus 1 (1 when empty), or,
    // when the largest is the largest int32_t, the smallest positive one that no entry uses.
    virtual int32_t GetSaveIDForSlot(int index) const;

    uint32_t GetSavedGameType(int index) const;
    const char* GetSavedGameMap(int index) const;
    const SavedGameEntry* GetEntry(int index) const;
    // Orders the list newest first; equal times keep their order.
    void SortSavedGames();

    void SetSettingsEntry(std::unique_ptr<SavedGameEntry> entry) { m_settings_entry = std::move(entry); }
    void EnableDeviceCheck(bool enable) { m_device_check = enable; }
    void SetMode(uint32_t mode) { m_mode = mode; }
    uint32_t GetMode() const { return m_mode; }
    bool IsInAction() const { return m_in_action; }
    uint32_t GetCurrentAction() const { return m_action; }
    int32_t GetActionValue() const { return m_action_value; }

    using Callback = void (*)(void* data);
    void SetRefreshCallback(Callback callback, void* data)
    {
        m_refresh_callback = callback;
        m_refresh_data = data;
    }
    void SetDeviceChangedCallback(Callback callback, void* data)
    {
        m_device_changed_callback = callback;
        m_device_changed_data = data;
    }

    static SavedGameFS* s_instance;

protected:
    std::vector<std::unique_ptr<InsertableDevice>> m_devices;
    std::vector<SavedGameEntry> m_entries;

private:
    bool InList(int index) const { return index >= 0 && index < GetEntryCount(); }
    // The identifier of the last entry of a save type, or the next identifier.
    int32_t LastIdOfType(uint32_t type) const;

    std::unique_ptr<SavedGameEntry> m_settings_entry;
    bool m_in_action = false;
    uint32_t m_action = NO_ACTION;
    int32_t m_action_value = -1;
    bool m_device_check = false;
    uint32_t m_mode = 0;
    Callback m_refresh_callback = nullptr;
    void* m_refresh_data = nullptr;
    Callback m_device_changed_callback = nullptr;
    void* m_device_changed_data = nullptr;
};
