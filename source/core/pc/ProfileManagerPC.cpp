/*
 * Keeps the list of local profiles in memory, mirrors it in one packed file and ties each listed
 * number to a folder. Initialize reads the list and signs a profile in; the later calls change the
 * arrays first and then write the whole list. CreateNewProfile and DeleteProfile restore the
 * arrays when that write fails, whereas SignInProfile carries on and reports it. The shared
 * m_profile decides which folder is in use, so code that switches its number first waits for its
 * background task.
 */
#include "core/pc/ProfileManagerPC.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Config.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "core/PlayerData.h"
#include "core/ProfileListView.h"
#include "files/SavedGame.h"
#include "core/pc/ProfilePC.h"
#include "core/pc/SavedGameFSPC.h"
#include "core/pc/UserFiles.h"
#include "files/pc/FileIO.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "foundation/Unicode.h"

namespace {

constexpr uint32_t kOpenExisting = 0;
constexpr uint32_t kCreateAlways = 1;
constexpr uint32_t kAccessRead = 0;
constexpr uint32_t kAccessWrite = 1;
constexpr uint32_t kListFileLimit = 1u << 20;
constexpr const char* kCurrentProfileError = "You can't delete your current profile!";
constexpr const char* kNoProfileText = "---";

// Every file the game keeps in a profile's folder besides its checkpoints; "profile.dat" is only
// ever deleted.
constexpr const char* kProfileFiles[] = {"stats.dat", "profile.dat", "settings.dat", "game.dat"};

// The suffixes of the checkpoint files a profile can hold (the game rules name them).
std::vector<std::string> CheckpointSuffixes()
{
    // Without game rules a single empty suffix is answered, so DeleteProfileFiles still tries the
    // one checkpoint name that has no suffix.
    GameDependentIface* rules = GameCore::gdiface;
    if (!rules) return {""};
    std::vector<std::string> suffixes;
    for (int i = 0, count = rules->GetCheckpointFileNameSufixCount(); i < count; ++i) {
        const char* suffix = rules->GetCheckpointFileNameSufix(i);
        suffixes.emplace_back(suffix ? suffix : "");
    }
    return suffixes;
}

bool IsStartupStateOnTop()
{
    GameStateManager* states = GameStateManager::GetInstance();
    gsBaseGameState* top = states ? states->GetActiveState() : nullptr;
    return top && std::strcmp(top->GetName(), "Startup") == 0;
}

// The number is unsigned, so a -1 converted to it becomes 4294967295 and fails this one comparison
// too.
bool ValidNumber(uint32_t number) { return number < uint32_t(ProfileManagerPC::MAX_PROFILES); }

}  // namespace

ProfileManagerPC::ProfileManagerPC()
{
    ClearList();
    m_profile = std::make_unique<ProfilePC>();
}

ProfileManagerPC::~ProfileManagerPC()
{
    // A background transfer of the profile still uses the manager: it ends first.
    FinishProfileTask();
    m_profile.reset();
}

void ProfileManagerPC::FinishProfileTask()
{
    // The cast is unchecked and relies on the constructor having put a ProfilePC into m_profile.
    if (m_profile) static_cast<ProfilePC*>(m_profile.get())->FinishTask();
}

void ProfileManagerPC::ClearList()
{
    m_count = 0;
    m_last_signed_in = 0;
    // memset fills single bytes, which works here because the numbers are uint8_t: every position
    // becomes 255.
    std::memset(m_numbers, FREE_NUMBER, sizeof m_numbers);
    std::memset(m_names, 0, sizeof m_names);
}

std::string ProfileManagerPC::ProfileDirectory(uint32_t number)
{
    if (!ValidNumber(number)) return {};
    char name[64];
    // Number 7 gives "Profiles\Profile07"; the range check above keeps the number within two
    // digits.
    std::snprintf(name, sizeof name, "%s\\%s%02u", PROFILES_DIRECTORY, PROFILE_PREFIX, unsigned(number));
    return name;
}

int ProfileManagerPC::FindPosition(uint32_t number) const
{
    // Only the first m_count positions are searched, so a free position never matches, not even
    // for the number 255.
    for (int i = 0; i < m_count; ++i)
        if (m_numbers[i] == number) return i;
    return -1;
}

const char* ProfileManagerPC::GetListedName(uint32_t number) const
{
    int position = FindPosition(number);
    return position >= 0 ? m_names[position] : nullptr;
}

int ProfileManagerPC::GetPCProfileID(int position) const
{
    return position >= 0 && position < m_count ? m_numbers[position] : -1;
}

// ---------------------------------------------------------------------------------------------
// The list file

bool ProfileManagerPC::SaveProfiles()
{
    if (!tvk::MakeUserDirectory(PROFILES_DIRECTORY)) return false;
    tvk::ByteWriter section;
    // The order and sizes here must match the reads in LoadListFromBytes: 1 + 1 + 16 + 16 * 32 =
    // 530 bytes, the SECTION_SIZE checked there. All 16 positions are written, used or not.
    section.u8(m_count);
    section.u8(m_last_signed_in);
    section.bytes(m_numbers, sizeof m_numbers);
    for (const char* name : m_names) section.bytes(name, NAME_SIZE);
    Config config;
    config.SetSectionData(SECTION_NAME, section.buffer().data(), int32_t(section.size()));
    const ConfigPackedData* packed = config.GetPackedData();
    if (!packed || !tvk::WriteUserFile(LIST_FILE, packed->data, uint32_t(packed->size))) {
        LOG("The profile list '%s' could not be written", LIST_FILE);
        return false;
    }
    return true;
}

int ProfileManagerPC::LoadListFromBytes(const uint8_t* bytes, uint32_t size)
{
    Config config;
    // The size is compared before the cast, since a value above INT32_MAX would not fit the signed
    // length UnpackData is given.
    if (size > uint32_t(INT32_MAX) || !config.UnpackData(bytes, int32_t(size))) {
        ClearList();
        return -1;
    }
    const ConfigItem* section = config.FindSection(SECTION_NAME);
    if (!section) return 0;
    // The section is read into locals and checked as a whole, so a refused list never leaves some
    // of its entries in the members.
    uint8_t count = 0, last = 0;
    uint8_t numbers[MAX_PROFILES];
    char names[MAX_PROFILES][NAME_SIZE];
    tvk::ByteReader reader(section->data.get(), size_t(section->length));
    reader.u8(count);
    reader.u8(last);
    reader.bytes(numbers, sizeof numbers);
    for (char* name : names) reader.bytes(name, NAME_SIZE);
    bool valid = section->length == SECTION_SIZE && reader.ok() && count <= MAX_PROFILES;
    bool used[MAX_PROFILES] = {};
    for (int i = 0; valid && i < count; ++i) {
        // The range check must come first because the number then indexes used. With the numbers
        // 3, 5, 3 the third entry finds used[3] set and the whole list is refused.
        valid = ValidNumber(numbers[i]) && !used[numbers[i]];
        if (valid) used[numbers[i]] = true;
    }
    ClearList();
    if (!valid) return -1;
    m_count = count;
    // This number is taken unchecked and may name no listed profile; Initialize looks it up before
    // using it.
    m_last_signed_in = last;
    for (int i = 0; i < count; ++i) {
        m_numbers[i] = numbers[i];
        std::memcpy(m_names[i], names[i], NAME_SIZE);
        // Ends the name even when all 32 bytes in the file are filled, since the names are later
        // read as C strings.
        m_names[i][NAME_SIZE - 1] = '\0';
    }
    return 1;
}

bool ProfileManagerPC::LoadProfiles()
{
    void* handle = FileIO::OpenFile(LIST_FILE, kOpenExisting, kAccessRead);
    // A folder where the list belongs would refuse every later list: it goes aside as a damaged
    // list does.
    if (handle == INVALID_FILE_HANDLE && !tvk::UserDirectoryExists(LIST_FILE)) return false;
    std::vector<uint8_t> bytes;
    bool read = tvk::ReadOpenFile(handle, bytes, kListFileLimit);
    int result = read ? LoadListFromBytes(bytes.data(), uint32_t(bytes.size())) : -1;
    // A result of 0, a readable Config without the section, counts as loaded: the file is not set
    // aside, and the next SaveProfiles replaces it.
    if (result >= 0) return true;
    bool kept = tvk::SetUserFileAside(LIST_FILE, tvk::kDamagedSuffix);
    LOG("The profile list '%s' is damaged; %s", LIST_FILE, kept ? "kept aside" : "it could not be kept aside");
    ClearList();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Folders

bool ProfileManagerPC::MakeDir(uint32_t number)
{
    std::string directory = ProfileDirectory(number);
    // The parent folder is made before the child, and an out-of-range number stops at the empty
    // name before anything is created.
    return !directory.empty() && tvk::MakeUserDirectory(PROFILES_DIRECTORY) && tvk::MakeUserDirectory(directory.c_str());
}

void ProfileManagerPC::SetProfileDirectory(uint32_t number) { m_directory = ProfileDirectory(number); }

void ProfileManagerPC::PointSavedGamesAtDirectory()
{
    SavedGameFS* saves = SavedGameFS::GetInstance();
    // The cast answers null when the selected device is of another kind, and that device is then
    // left alone.
    auto* device = saves ? dynamic_cast<InsertableDevicePC*>(saves->GetSelectedDevice()) : nullptr;
    if (device) device->SetDirectory(m_directory.c_str());
}

const char* ProfileManagerPC::GetProfileDirectory()
{
    uint32_t number = m_profile ? m_profile->GetID() : Profile::NO_PROFILE;
    if (!MakeDir(number)) return nullptr;
    m_directory = ProfileDirectory(number);
    return m_directory.c_str();
}

void* ProfileManagerPC::CreateProfileFile(const char* name, bool read)
{
    // The number comes from m_profile and not from m_directory, so while CreateNewProfile has lent
    // the profile a new number, files open in the new folder.
    uint32_t number = m_profile ? m_profile->GetID() : Profile::NO_PROFILE;
    if (!name || !MakeDir(number)) return INVALID_FILE_HANDLE;
    std::string path = ProfileDirectory(number) + "\\" + name;
    return read ? FileIO::OpenFile(path.c_str(), kOpenExisting, kAccessRead)
                : FileIO::OpenFile(path.c_str(), kCreateAlways, kAccessWrite);
}

bool ProfileManagerPC::DeleteProfileFiles(uint32_t number)
{
    std::string directory = ProfileDirectory(number);
    if (directory.empty()) return false;
    bool gone = true;
    for (const char* file : kProfileFiles) {
        std::string path = directory + "\\" + file;
        // The call stands to the left of && so that it runs even after an earlier removal failed;
        // with the operands swapped, the first failure would skip the remaining files.
        gone = tvk::DeleteUserFileIfPresent(path.c_str()) && gone;
        gone = tvk::DeleteUserFilesAside(path.c_str(), tvk::kDamagedSuffix) && gone;
    }
    for (const std::string& suffix : CheckpointSuffixes())
        gone = tvk::DeleteUserFileIfPresent(tvk::CheckpointFileName(directory.c_str(), suffix.c_str()).c_str()) && gone;
    // Writes cut off by a crash leave temporary files that would keep the folder.
    gone = FileIO::RemoveStaleTemporaries(directory.c_str()) && gone;
    // The folder is removed after its files, and again the call comes first so that it is tried
    // whatever happened before.
    return tvk::RemoveUserDirectoryIfPresent(directory.c_str()) && gone;
}

int ProfileManagerPC::FreeNumber()
{
    // The first pass only looks for a number without a folder; the second may move a folder away.
    // With 0 and 1 listed, an unlisted Profile02 on disk and no Profile03, the first pass answers
    // 3 and leaves Profile02 untouched.
    for (bool setAside : {false, true}) {
        for (uint32_t number = 0; number < uint32_t(MAX_PROFILES); ++number) {
            if (FindPosition(number) >= 0) continue;
            std::string directory = ProfileDirectory(number);
            if (!tvk::UserEntryExists(directory.c_str())) return int(number);
            if (!setAside || !tvk::SetUserFileAside(directory.c_str(), tvk::kDamagedSuffix)) continue;
            LOG("The unlisted profile folder '%s' is kept aside", directory.c_str());
            return int(number);
        }
    }
    return -1;
}

void ProfileManagerPC::RemoveStaleTemporaries()
{
    FileIO::RemoveStaleTemporaries(PROFILES_DIRECTORY);
    for (uint32_t number = 0; number < uint32_t(MAX_PROFILES); ++number)
        FileIO::RemoveStaleTemporaries(ProfileDirectory(number).c_str());
}

// ---------------------------------------------------------------------------------------------
// Life cycle

int ProfileManagerPC::Initialize()
{
    FinishProfileTask();
    // Runs before any profile is loaded or saved here, and after the wait above, so no temporary
    // file of a running transfer is removed.
    RemoveStaleTemporaries();
    LoadProfiles();
    uint32_t number = Profile::NO_PROFILE;
    if (m_count > 0) {
        // The stored number is used only if it is still listed; otherwise the first listed profile
        // takes its place, as after the last signed-in one was deleted.
        number = FindPosition(m_last_signed_in) >= 0 ? m_last_signed_in : m_numbers[0];
    } else {
        // When the creation fails, number stays NO_PROFILE and the method still goes on and
        // returns 1.
        int created = CreateNewProfile(DEFAULT_PROFILE_NAME);
        if (created >= 0) number = uint32_t(created);
    }
    m_profile->SignIn(number);
    m_signed_in = true;
    // Without the check NO_PROFILE would be cut down to a byte and stored as if it were a profile
    // number.
    if (ValidNumber(number)) m_last_signed_in = uint8_t(number);
    SaveProfiles();
    m_profile->SetName(GetListedName(number));
    SetProfileDirectory(number);
    PointSavedGamesAtDirectory();
    return 1;
}

void ProfileManagerPC::AdvanceTime(float dt) { ProfileManager::AdvanceTime(dt); }

int ProfileManagerPC::SignInProfile(uint32_t number, bool)
{
    if (FindPosition(number) < 0) return -1;
    FinishProfileTask();
    m_signed_in = true;
    m_last_signed_in = uint8_t(number);
    // The result is only remembered here: a failed write does not stop the sign-in and shows in
    // the return value alone.
    bool saved = SaveProfiles();
    m_profile->SignIn(number);
    m_profile->SetName(GetListedName(number));
    if (PlayerData* data = PlayerData::GetInstance()) data->ApplySettings(0, PlayerData::FLAGS_SETTINGS);
    SetProfileDirectory(number);
    PointSavedGamesAtDirectory();
    UpdateProfileList();
    return saved ? 1 : -1;
}

int ProfileManagerPC::CreateNewProfile(const char* name)
{
    // A length of 31 passes and leaves the last of the 32 bytes for the NUL; 32 is refused.
    if (!name || std::strlen(name) >= size_t(NAME_SIZE) || m_count >= MAX_PROFILES) return -1;
    // The folder is new: the profile inherits nothing, and a failure below removes only what this
    // creation wrote.
    int chosen = FreeNumber();
    if (chosen < 0 || !MakeDir(uint32_t(chosen))) return -1;
    uint32_t number = uint32_t(chosen);
    FinishProfileTask();

    // The new profile starts with the current settings. They are written before the list names
    // the profile, so that a failure leaves no listed profile without its files.
    uint32_t active = m_profile->GetID();
    // The signed-in profile lends itself to the new number, so that SaveData writes the current
    // settings into the new folder.
    m_profile->SetID(number);
    if (GameCore::gdiface) GameCore::gdiface->OnEvent("OnCreateNewProfile", nullptr);
    int saved = m_profile->SaveData(PlayerData::FLAGS_SETTINGS, false);
    // The old number returns before the result is examined, so the failure path also leaves the
    // signed-in profile as it was.
    m_profile->SetID(active);
    if (saved != 1) {
        DeleteProfileFiles(number);
        return -1;
    }

    int position = m_count;
    m_numbers[position] = uint8_t(number);
    // The whole field is cleared first because SaveProfiles writes all 32 bytes, not just the
    // name.
    std::memset(m_names[position], 0, NAME_SIZE);
    std::memcpy(m_names[position], name, std::strlen(name));
    ++m_count;
    if (!SaveProfiles()) {
        // Undoes the entry in memory, then removes the files already written, so that the number
        // can be chosen again.
        --m_count;
        m_numbers[position] = FREE_NUMBER;
        std::memset(m_names[position], 0, NAME_SIZE);
        DeleteProfileFiles(number);
        return -1;
    }
    if (tvk::GetProfileListView()) UpdateProfileList();
    return int(number);
}

int ProfileManagerPC::DeleteProfile(uint32_t number)
{
    if (number == Profile::NO_PROFILE) return -1;
    if (m_profile && m_profile->GetID() == number) {
        if (tvk::ProfileListView* view = tvk::GetProfileListView()) view->ShowErrorMessage(kCurrentProfileError);
        return -1;
    }
    int position = FindPosition(number);
    if (position < 0) return -1;

    // Copies of both arrays make the undo below simple: shifting overwrites the removed entry,
    // which could not be rebuilt from what is left.
    uint8_t numbers[MAX_PROFILES];
    char names[MAX_PROFILES][NAME_SIZE];
    std::memcpy(numbers, m_numbers, sizeof numbers);
    std::memcpy(names, m_names, sizeof names);
    // Closes the gap so that the used positions stay contiguous, as FindPosition needs. Deleting 3
    // from 0, 3, 5 moves 5 to position 1, lowers the count to 2 and marks position 2 with 255.
    for (int i = position; i + 1 < m_count; ++i) {
        m_numbers[i] = m_numbers[i + 1];
        std::memcpy(m_names[i], m_names[i + 1], NAME_SIZE);
    }
    --m_count;
    m_numbers[m_count] = FREE_NUMBER;
    std::memset(m_names[m_count], 0, NAME_SIZE);
    // The list goes first: when it cannot be written nothing is deleted.
    if (!SaveProfiles()) {
        ++m_count;
        std::memcpy(m_numbers, numbers, sizeof numbers);
        std::memcpy(m_names, names, sizeof names);
        return -1;
    }
    bool deleted = DeleteProfileFiles(number);
    // The list is not restored in this case; the leftover folder is no longer listed, and
    // FreeNumber passes over it while a number without a folder exists.
    if (!deleted) LOG("Profile %u has left the list, but files of it stay in its folder", unsigned(number));
    UpdateProfileList();
    return deleted ? 1 : -1;
}

int ProfileManagerPC::UpdateProfileList()
{
    tvk::ProfileListView* view = tvk::GetProfileListView();
    if (!view || !view->HasProfileTable()) return -100;
    static constexpr const char* kButtons[] = {"select_profile", "create_profile", "delete_profile"};
    static constexpr const char* kStartupPositions[] = {"45,135b", "170,135b", "290,135b"};
    static constexpr const char* kPositions[] = {"0,135b", "125,135b", "245,135b"};
    bool startup = IsStartupStateOnTop();
    view->ShowButton("BACK", !startup);
    for (int i = 0; i < 3; ++i) view->SetButtonPosition(kButtons[i], startup ? kStartupPositions[i] : kPositions[i]);
    // The old rows must go before the loop pushes the list again, or each refresh would add to
    // them.
    view->ResetTable();
    wchar16 text[NAME_SIZE];
    // Stays -1 when the signed-in profile is not in the list, and that is then passed on as the
    // selection.
    int selected = -1;
    if (m_count == 0) {
        Unicode::AsciiToUnicode(kNoProfileText, text);
        view->SetCurrentProfileText(text);
    }
    uint32_t active = m_profile ? m_profile->GetID() : Profile::NO_PROFILE;
    for (int i = 0; i < m_count; ++i) {
        // The limit of 31 characters is one below the size of text, which leaves an element for
        // the terminator.
        Unicode::AsciiToUnicodeN(m_names[i], text, NAME_SIZE - 1);
        view->PushRow(m_numbers[i], text);
        if (m_numbers[i] != active) continue;
        // The list position serves as the row index because each listed profile pushes exactly one
        // row, in list order, into the freshly reset table.
        selected = i;
        view->SetCurrentProfileText(text);
    }
    view->SelectRowAndUpdate(selected);
    return 1;
}
