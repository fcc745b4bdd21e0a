// ProfileManagerPC.h: the PC profiles: up to 16 local accounts in folders of the user root.
//
// The list lives in "Profiles\profiles.dat", a packed Config with one section "PROFILES" of 530
// bytes (the file is always 543 bytes):
//   0      1   profile count (0 to 16)
//   1      1   number of the profile signed in last
//   2      16  profile numbers by list position (0 to 15; 255 marks a free position)
//   18     512 16 names by list position, 32 bytes each, NUL-terminated (at most 31 characters)
// Each profile has the folder "Profiles\ProfileNN" (NN its two-digit number) holding its data
// files and checkpoints. A player's name never becomes part of a path: folders are named by the
// number only.
//
// "profiles.dat" is outside input: a list whose section is not 530 bytes, whose count is above
// 16, or whose listed numbers are out of range or repeated is refused and kept aside as
// "profiles.dat.damaged" (so is a folder standing in its place); the manager then starts from an
// empty list. Every change of the list is
// written at once, and a change whose list could not be written is undone and reported (-1).
#pragma once

#include <string>

#include "core/Profile.h"

class ProfileManagerPC : public ProfileManager {
public:
    static constexpr int MAX_PROFILES = 16;
    static constexpr int NAME_SIZE = 32;  // 31 characters and a NUL
    static constexpr uint8_t FREE_NUMBER = 255;
    static constexpr int32_t SECTION_SIZE = 530;
    static constexpr const char* SECTION_NAME = "PROFILES";
    static constexpr const char* PROFILES_DIRECTORY = "Profiles";
    static constexpr const char* PROFILE_PREFIX = "Profile";
    static constexpr const char* LIST_FILE = "Profiles\\profiles.dat";
    static constexpr const char* DEFAULT_PROFILE_NAME = "Default Profile";

    // An empty list and a ProfilePC.
    ProfileManagerPC();
    ~ProfileManagerPC() override;

    // Removes stale temporary files from the profile folders, reads the list and signs in the
    // profile signed in last, or creates "Default Profile" and signs that in. Returns 1.
    int Initialize() override;
    void AdvanceTime(float dt) override;
    // Signs in a listed profile: 1, or -1 when no listed profile has the number (nothing changes)
    // or the list could not be written (the sign-in still took place).
    int SignInProfile(uint32_t number, bool flag) override;
    // The new profile's number, or -1: no name, a name over 31 characters, a full list, no free
    // number (see FreeNumber), a folder that cannot be made, or a settings file or list that
    // cannot be written (then nothing of the new profile stays, on disk or in the list). The new
    // profile's folder is always one it made itself.
    int CreateNewProfile(const char* name) override;
    // 1 when the profile was removed with its files and folder; -1 for -1, the signed-in profile
    // (an error message shows), a profile not listed, or a list that cannot be written (nothing
    // changes), and -1 when files of the profile stay in its folder (it has left the list).
    int DeleteProfile(uint32_t number) override;
    // Fills the profile page: 1, or -100 without the page.
    int UpdateProfileList() override;
    // The number at a list position; -1 at or beyond the count.
    int GetPCProfileID(int position) const override;
    // Opens a file in the signed-in profile's folder (made when missing): for reading an existing
    // file, for writing a new one replacing the old at close. A FileIO handle, invalid on failure.
    void* CreateProfileFile(const char* name, bool read) override;
    // Makes sure the folder exists and answers its name ("Profiles\ProfileNN"), or null without a
    // profile number.
    const char* GetProfileDirectory() override;
    int GetProfileCount() const override { return m_count; }
    int GetProfilesCount() const { return m_count; }

    // Takes a list from the bytes of "profiles.dat": 1 taken, 0 no list in it (nothing changes),
    // -1 refused (the list is then empty).
    int LoadListFromBytes(const uint8_t* bytes, uint32_t size);

    // The name listed for a number, or null.
    const char* GetListedName(uint32_t number) const;
    uint8_t GetLastSignedIn() const { return m_last_signed_in; }
    // The folder of a profile number: "Profiles\ProfileNN"; empty for numbers above 15.
    static std::string ProfileDirectory(uint32_t number);

private:
    bool SaveProfiles();
    bool LoadProfiles();
    bool MakeDir(uint32_t number);
    void SetProfileDirectory(uint32_t number);
    int FindPosition(uint32_t number) const;
    void PointSavedGamesAtDirectory();
    // Deletes every file the game keeps in a profile's folder, then the folder; true when the
    // folder is gone (false when any removal failed or other files stay in it).
    bool DeleteProfileFiles(uint32_t number);
    // The number for a new profile: the smallest that no listed profile uses and whose folder does
    // not exist (a folder the list does not name belongs to a player the list no longer knows: a
    // deletion that could not finish, a list kept aside as damaged). When every free number has a
    // folder, the first whose folder could be kept aside as "<folder>.damaged". -1 when none.
    int FreeNumber();
    // Removes the temporary files that writes cut off by a crash left in "Profiles" and in every
    // profile folder.
    void RemoveStaleTemporaries();
    void ClearList();
    // Waits for the profile's background load or save: it reads and writes the folder of the
    // profile's current number, which must not change under it.
    void FinishProfileTask();

    // The "PROFILES" section.
    uint8_t m_count = 0;
    uint8_t m_last_signed_in = 0;
    uint8_t m_numbers[MAX_PROFILES];
    char m_names[MAX_PROFILES][NAME_SIZE];

    std::string m_directory;  // the signed-in profile's folder
};
