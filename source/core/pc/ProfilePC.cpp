/*
 * Moves player 0's data between PlayerData and three files in the profile's folder, on the calling
 * thread or on one background task. With async set, LoadData and SaveData go through StartTask,
 * whose task body calls the same function again with async false, so both routes run the same file
 * code. LoadFile and SaveFile then handle one file each through a buffer kept per thread. A
 * finished task holds its result until AdvanceTime or FinishTask copies it out and drops the task;
 * until then StartTask refuses another.
 */
#include "core/pc/ProfilePC.h"

#include <string>
#include <vector>

#include "core/Achievements.h"
#include "core/GameCore.h"
#include "core/PlayerData.h"
#include "core/pc/ProfileManagerPC.h"
#include "core/pc/UserFiles.h"
#include "files/pc/FileIO.h"
#include "base/Log.h"

namespace {

constexpr uint32_t kSettings = PlayerData::FLAGS_SETTINGS;

// The bytes of the file being read or written. Each thread keeps its own, so that a profile's
// main-thread transfers and its background task never share one, and a thread's later transfers
// reuse the memory of its earlier ones.
std::vector<uint8_t>& TransferBuffer()
{
    thread_local std::vector<uint8_t> buffer;
    return buffer;
}

}  // namespace

// The wait has to happen here: once the base destructor runs, the mode, profile and flags that
// TaskBody reads are already gone.
SaveLoadProfileDataTask::~SaveLoadProfileDataTask() { WaitForThreadRelease(); }

uint32_t SaveLoadProfileDataTask::TaskBody()
{
    if (m_mode == MODE_LOAD) {
        LOG("Loading player's data from profile started");
        m_result = m_profile->LoadData(m_flags, false);
        LOG("Loading player's data from profile completed");
    } else if (m_mode == MODE_SAVE) {
        LOG("Saving player's data to profile started");
        m_result = m_profile->SaveData(m_flags, false);
        LOG("Saving player's data to profile completed");
    }
    return uint32_t(m_result);
}

// Dropping the task waits for its thread, so a background load or save ends while the profile it
// works on is still whole.
ProfilePC::~ProfilePC() { m_task.reset(); }

int ProfilePC::Initialize()
{
    SetID(NO_PROFILE);
    return LoadSettings();
}

void ProfilePC::FinishTask()
{
    if (!m_task) return;
    // The result is read only after the wait, since the task's thread writes it at the end of its
    // work.
    m_task->WaitForThreadRelease();
    m_last_task_result = m_task->GetResult();
    m_task.reset();
}

void ProfilePC::AdvanceTime(float)
{
    if (!m_task || !m_task->IsFinished()) return;
    m_last_task_result = m_task->GetResult();
    if (m_last_task_result < 0)
        LOG("%s player's data of the profile failed", m_task->GetMode() == SaveLoadProfileDataTask::MODE_SAVE ? "Saving" : "Loading");
    m_task.reset();
}

int ProfilePC::SignIn(uint32_t number)
{
    int result = Profile::SignIn(number);
    if (Achievements* achievements = GameCore::GetAchievements()) achievements->EnumerateAchievements();
    return result;
}

int ProfilePC::StartTask(int mode, uint32_t flags)
{
    if (m_task) {
        LOG("Save/Load profile's data thread is already running!");
        return -1;
    }
    auto task = std::make_unique<SaveLoadProfileDataTask>(this, mode, flags);
    if (!task->Run(TASK_STACK, nullptr)) return -1;
    // Kept only once it runs, so a failed start leaves m_task empty and the next request is not
    // refused as busy. The answer 2 means started, against 1 for a transfer already done.
    m_task = std::move(task);
    return 2;
}

// False means the file could not be looked for at all; a missing, empty or damaged file still
// answers true, and damage shows only in m_damaged.
bool ProfilePC::LoadFile(const char* file, uint32_t flags)
{
    ProfileManager* manager = ProfileManager::getInstance();
    PlayerData* data = PlayerData::GetInstance();
    if (!manager || !data) return false;
    // The folder's name from the number alone: on the background task the manager's own record
    // of it belongs to the main thread.
    const std::string directory = ProfileManagerPC::ProfileDirectory(GetID());
    std::string path = directory + "\\" + file;
    void* handle = manager->CreateProfileFile(file, true);
    // No profile folder (none signed in, or a file where a folder belongs): nothing can be read.
    if (handle == INVALID_FILE_HANDLE && (directory.empty() || !tvk::UserDirectoryExists(directory.c_str()))) {
        LOG("Profile file '%s' cannot be read: the profile has no folder", path.c_str());
        return false;
    }
    // No file: the defaults stay. A folder in the file's place is kept aside as a damaged file is,
    // or no save could ever replace it.
    if (handle == INVALID_FILE_HANDLE && !tvk::UserDirectoryExists(path.c_str())) return true;
    std::vector<uint8_t>& bytes = TransferBuffer();
    // Starts as the whole request, so a file that cannot be read counts as refused in full; after
    // a good read UpdateData reports which sets it refused.
    uint32_t refused = flags;
    bool read = tvk::ReadOpenFile(handle, bytes, MAX_DATA_FILE);
    if (read && bytes.empty()) return true;
    if (read) data->UpdateData(0, flags, bytes.data(), int32_t(bytes.size()), &refused);
    if (refused == 0) return true;
    m_damaged |= refused;
    bool kept = tvk::SetUserFileAside(path.c_str(), tvk::kDamagedSuffix);
    LOG("Profile file '%s' is damaged; %s", path.c_str(), kept ? "kept aside" : "it could not be kept aside");
    return true;
}

int ProfilePC::LoadData(uint32_t flags, bool async)
{
    if (async) return StartTask(SaveLoadProfileDataTask::MODE_LOAD, flags);
    PlayerData* data = PlayerData::GetInstance();
    if (!data) return -1;
    m_damaged = 0;
    bool ok = true;
    if (flags & kSettings) {
        ok = LoadFile(SETTINGS_FILE, flags & kSettings) && ok;
        data->UpdateConfigData(0, kSettings);
    }
    // LoadFile stands left of the &&, so a failed settings file does not keep the statistics or
    // progress from being read.
    if (flags & PlayerData::FLAG_STATS) ok = LoadFile(STATS_FILE, PlayerData::FLAG_STATS) && ok;
    if (flags & PlayerData::FLAG_PROGRESS) ok = LoadFile(PROGRESS_FILE, PlayerData::FLAG_PROGRESS) && ok;
    return ok ? 1 : -1;
}

bool ProfilePC::SaveFile(const char* file, uint32_t flags)
{
    ProfileManager* manager = ProfileManager::getInstance();
    PlayerData* data = PlayerData::GetInstance();
    if (!manager || !data) return false;
    std::vector<uint8_t>& blob = TransferBuffer();
    int32_t size = data->GetDataBuffer(0, flags, blob);
    void* handle = manager->CreateProfileFile(file, false);
    // A negative size is passed on as 0: -1 cast to uint32_t would ask for 4294967295 bytes.
    if (!tvk::WriteOpenFile(handle, blob.data(), uint32_t(size > 0 ? size : 0))) {
        LOG("Profile file '%s' could not be written", file);
        return false;
    }
    return true;
}

int ProfilePC::SaveData(uint32_t flags, bool async)
{
    if (async) return StartTask(SaveLoadProfileDataTask::MODE_SAVE, flags);
    if (!PlayerData::GetInstance()) return -1;
    bool ok = true;
    if (flags & kSettings) ok = SaveFile(SETTINGS_FILE, flags & kSettings) && ok;
    if (flags & PlayerData::FLAG_STATS) ok = SaveFile(STATS_FILE, PlayerData::FLAG_STATS) && ok;
    if (flags & PlayerData::FLAG_PROGRESS) ok = SaveFile(PROGRESS_FILE, PlayerData::FLAG_PROGRESS) && ok;
    return ok ? 1 : -1;
}

int ProfilePC::LoadSettings()
{
    // The answer is ignored: with no profile signed in it is -1, and the settings already in
    // memory then stay in use.
    LoadData(kSettings, false);
    return 1;
}

int ProfilePC::SaveSettings() { return SaveData(kSettings, false); }

int ProfilePC::LoadStats()
{
    // This load clears m_damaged first, so damage found by an earlier LoadSettings must be read
    // before it.
    LoadData(PlayerData::FLAG_STATS, false);
    return 1;
}

int ProfilePC::SaveStats() { return SaveData(PlayerData::FLAG_STATS, false); }
