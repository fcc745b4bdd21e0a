/*
 * Runs the PC profile manager against a temporary user root and checks both what it returns and
 * what it leaves on disk. A fixture sets up the player data and save device, and its helpers start
 * a manager, list its profiles and read back files. The tests share global state through the
 * player's settings, stats and progress, which sign-in and loading overwrite, so values meant to
 * reach a file are set before the save. Several tests start a second manager on the same folders
 * to stand for the next run, and the last one uses a real second process.
 */
#include "core/pc/ProfileManagerPC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/GameStateManager.h"
#include "core/PlayerData.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "core/gsBaseGameState.h"
#include "core/pc/ProfilePC.h"
#include "core/pc/SavedGameFSPC.h"
#include "core/pc/UserFiles.h"
#include "platform/PathResolver.h"
#include "platform/Roots.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/PersistenceFixtures.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

namespace fs = std::filesystem;
using tvk::test::PlayerProgress;
using tvk::test::PlayerSettings;
using tvk::test::PlayerStats;

// Fixture in which the player and the save device exist before a test body runs, while the profile
// manager does not: a test can put files on disk or change settings first, then call Start.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::CreateBlobPlayer();
        m_saves.Initialize();
    }

    fs::path User(const std::string& relative) const { return m_roots.user().path() / relative; }
    std::vector<uint8_t> UserFile(const std::string& relative) const { return tvk::test::ReadWholeFile(User(relative)); }
    // Reads a packed file back through Config, so that a test can look at its sections. An empty
    // read gives false without reaching UnpackData.
    bool Unpack(const std::string& relative, Config& config) const
    {
        std::vector<uint8_t> bytes = UserFile(relative);
        return !bytes.empty() && config.UnpackData(bytes.data(), int32_t(bytes.size()));
    }
    // Stands for starting the game: on an empty root it makes and signs in the default profile,
    // otherwise it picks up the list on disk. Tests that start a second manager reset the first,
    // so that two don't run on the same folders.
    std::unique_ptr<ProfileManagerPC> Start()
    {
        auto manager = std::make_unique<ProfileManagerPC>();
        manager->Initialize();
        return manager;
    }
    // The cast is unchecked and the device is not tested for null, so a device must be selected.
    // The path comes back with backslashes, while User takes forward slashes.
    std::string DeviceDirectory() const
    {
        return static_cast<InsertableDevicePC*>(m_saves.GetSelectedDevice())->GetDirectory();
    }
    // Gives "number name" for each profile, such as "1 Ann", in list order. The position i and the
    // profile's number differ once a profile has been deleted, so the name is looked up by number
    // and not by i.
    std::vector<std::string> Listed(const ProfileManagerPC& manager) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < manager.GetProfileCount(); ++i) {
            int number = manager.GetPCProfileID(i);
            out.push_back(std::to_string(number) + " " + manager.GetListedName(uint32_t(number)));
        }
        return out;
    }

    // Declared first, so the temporary roots are built before the members below and destroyed
    // after them.
    tvk::test::FileRoots m_roots;
    tvk::test::PersistenceScope m_scope;
    SavedGameFSPC m_saves;
};

TEST_F(ProfileTest, FirstRunCreatesTheDefaultProfileWithTheCurrentSettings)
{
    // Set before Start, because the profile made on the first run is saved with the settings of
    // that moment. The 3 has to survive the reset at sign-in by way of settings.dat.
    PlayerSettings().GetAudioSettings().music_volume = 3;
    auto manager = Start();
    EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"0 Default Profile"}));
    EXPECT_EQ(manager->GetActiveUser(), 0);
    EXPECT_STREQ(manager->GetActiveUserName(), "Default Profile");
    EXPECT_TRUE(manager->HasSignedProfile());
    EXPECT_TRUE(fs::is_directory(User("Profiles/Profile00")));
    // The list file has a fixed size: 543 bytes for one profile here and still 543 for sixteen in
    // NamesAndListLimits.
    EXPECT_EQ(UserFile("Profiles/profiles.dat").size(), 543u);
    EXPECT_EQ(UserFile("Profiles/profiles.dat"), tvk::test::ProfileListFile({{0, "Default Profile"}}, 0));
    EXPECT_EQ(DeviceDirectory(), "Profiles\\Profile00");

    // Signing in reset the settings to their defaults, and the new profile was saved with the
    // settings current when it was created.
    Config settings;
    ASSERT_TRUE(Unpack("Profiles/Profile00/settings.dat", settings));
    EXPECT_EQ(settings.GetSectionCount(), 5);
    uint8_t audio[3];
    // The section is three bytes long and the music volume is its second.
    ASSERT_EQ(settings.GetSectionData("Audio", audio, 3), 3);
    EXPECT_EQ(audio[1], 3);
    EXPECT_EQ(PlayerSettings().GetAudioSettings().music_volume, 3) << "and loaded back at sign-in";
    EXPECT_EQ(m_scope.rules.count("OnCreateNewProfile"), 1);
    EXPECT_EQ(m_scope.rules.count("OnProfileSignInEnd"), 1);
}

TEST_F(ProfileTest, NewProfilesTakeTheSmallestFreeNumberAndShowTheirOwnName)
{
    auto manager = Start();
    ASSERT_EQ(manager->CreateNewProfile("Ann"), 1);
    ASSERT_EQ(manager->CreateNewProfile("Bob"), 2);
    // Profile 0 is signed in after Start and a signed-in profile cannot be deleted, so the test
    // moves to profile 1 first.
    ASSERT_EQ(manager->SignInProfile(1, false), 1);
    EXPECT_EQ(manager->GetLastSignedIn(), 1);
    ASSERT_EQ(manager->DeleteProfile(0), 1);
    EXPECT_FALSE(fs::exists(User("Profiles/Profile00")));
    // Deleting 0 leaves 1 and 2 in use, so 0 is the smallest free number again. The new entry
    // still goes to the end of the list, which gives the order 1, 2, 0.
    EXPECT_EQ(manager->CreateNewProfile("Cid"), 0);
    EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"1 Ann", "2 Bob", "0 Cid"}));
    ASSERT_EQ(manager->SignInProfile(0, false), 1);
    EXPECT_STREQ(manager->GetActiveUserName(), "Cid");
    EXPECT_EQ(DeviceDirectory(), "Profiles\\Profile00");
    // The argument is a position, not a number: three profiles fill positions 0 to 2, so 3 is past
    // the end.
    EXPECT_EQ(manager->GetPCProfileID(3), -1);
    EXPECT_EQ(manager->SignInProfile(9, false), -1) << "no such profile";
    // The failed sign-in to 9 leaves the earlier one in force.
    EXPECT_EQ(manager->GetActiveUser(), 0);
}

TEST_F(ProfileTest, NamesAndListLimits)
{
    auto manager = Start();
    // 31 characters is the longest name accepted; one more is refused, not cut short.
    std::string longest(31, 'n');
    EXPECT_EQ(manager->CreateNewProfile(longest.c_str()), 1);
    EXPECT_STREQ(manager->GetListedName(1), longest.c_str());
    EXPECT_EQ(manager->CreateNewProfile(std::string(32, 'n').c_str()), -1);
    EXPECT_EQ(manager->CreateNewProfile(nullptr), -1);
    // A player's name is a list entry, never a path.
    EXPECT_EQ(manager->CreateNewProfile("..\\..\\evil"), 2);
    EXPECT_TRUE(fs::is_directory(User("Profiles/Profile02")));
    // Numbers 0, 1 and 2 are taken, so these thirteen fill 3 to 15 and bring the list to its limit
    // of 16.
    for (int i = 3; i < 16; ++i) ASSERT_EQ(manager->CreateNewProfile("p"), i);
    EXPECT_EQ(manager->GetProfileCount(), 16);
    EXPECT_EQ(manager->CreateNewProfile("seventeenth"), -1);
    EXPECT_EQ(manager->GetProfileCount(), 16);
    EXPECT_EQ(UserFile("Profiles/profiles.dat").size(), 543u);
}

TEST_F(ProfileTest, TheSignedInProfileCannotBeDeleted)
{
    auto manager = Start();
    tvk::test::RecordingView view;
    tvk::SetProfileListView(&view);
    EXPECT_EQ(manager->DeleteProfile(0), -1);
    EXPECT_EQ(view.messages, (std::vector<std::string>{"You can't delete your current profile!"}));
    EXPECT_EQ(manager->GetProfileCount(), 1);
    EXPECT_TRUE(fs::exists(User("Profiles/Profile00/settings.dat")));
    // Numbers that are not in the list fail as well, including the one that -1 turns into when
    // made unsigned.
    EXPECT_EQ(manager->DeleteProfile(uint32_t(-1)), -1);
    EXPECT_EQ(manager->DeleteProfile(7), -1);
}

TEST_F(ProfileTest, DeletingRemovesEveryFileOfTheProfileAndItsFolder)
{
    // These suffixes name the profile's checkpoints: "" stands for checkpoint.qes and "_hunt" for
    // checkpoint_hunt.qes. Deletion has to cover both.
    m_scope.rules.suffixes = {"", "_hunt"};
    auto manager = Start();
    ASSERT_EQ(manager->CreateNewProfile("Gone"), 1);
    // Besides the data files, the set has copies kept aside under the plain and the numbered
    // names. One file left over would keep the folder from going.
    for (const char* file : {"stats.dat", "profile.dat", "game.dat", "checkpoint.qes", "checkpoint_hunt.qes",
                             "settings.dat.damaged", "settings.dat.damaged.1", "stats.dat.damaged.99"})
        m_roots.user().write(std::string("Profiles/Profile01/") + file, "x");
    ASSERT_EQ(manager->DeleteProfile(1), 1);
    EXPECT_FALSE(fs::exists(User("Profiles/Profile01")));
    EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"0 Default Profile"}));
    EXPECT_EQ(UserFile("Profiles/profiles.dat"), tvk::test::ProfileListFile({{0, "Default Profile"}}, 0));
}

// A state that only carries a name.
class NamedState : public gsBaseGameState {
public:
    explicit NamedState(const char* name) { SetName(name); }
};

TEST_F(ProfileTest, TheProfilePageListsTheProfilesAndPlacesItsButtons)
{
    auto manager = Start();
    manager->CreateNewProfile("Ann");
    tvk::test::RecordingView view;
    tvk::SetProfileListView(&view);
    ASSERT_EQ(manager->UpdateProfileList(), 1);
    EXPECT_EQ(view.rows, (std::vector<std::string>{"0 Default Profile", "1 Ann"}));
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(view.current, "Default Profile");
    // Outside the start-up state BACK is shown and the row of buttons begins at x = 0.
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"BACK shown", "select_profile 0,135b", "create_profile 125,135b",
                                                      "delete_profile 245,135b"}));

    // In the start-up state BACK is hidden and the three buttons each move 45 to the right: 0, 125
    // and 245 become 45, 170 and 290. The state is registered as "Startup" and entered as
    // "startup", so the test also leans on names matching without regard to case.
    GameStateManager::Create();
    GameStateManager::GetInstance()->RegisterGameState(new NamedState("Startup"));
    GameStateManager::GetInstance()->ChangeState("startup", true);
    // The view adds to its record, so the first call's buttons must go before the second call is
    // compared.
    view.buttons.clear();
    manager->UpdateProfileList();
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"BACK hidden", "select_profile 45,135b",
                                                      "create_profile 170,135b", "delete_profile 290,135b"}));
    GameStateManager::Destroy();

    // A view without its table and no view at all give the same answer, -100. Clearing the view
    // also keeps the global pointer from outliving the local object.
    view.has_table = false;
    EXPECT_EQ(manager->UpdateProfileList(), -100);
    tvk::SetProfileListView(nullptr);
    EXPECT_EQ(manager->UpdateProfileList(), -100);
}

TEST_F(ProfileTest, DamagedListIsKeptAsideAndADefaultProfileTakesOver)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // An intact list of one profile, number 3, which is also the active one. Three of the damaged
    // cases are made from it by changing or dropping a single byte.
    std::vector<uint8_t> good = tvk::test::ProfileListFile({{3, "Kept"}}, 3);
    std::vector<uint8_t> repeated = tvk::test::ProfileListFile({{3, "A"}, {3, "B"}}, 3);
    std::vector<uint8_t> badNumber = tvk::test::ProfileListFile({{16, "A"}}, 16);
    std::vector<uint8_t> badCount = good;
    badCount[13] = 17;  // "PROFILES\0" + length word, then the count
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> shortSection = good;
    // A sound section is 530 bytes (0x212) after the 13 bytes of name and length, 543 in all.
    // Lowering the low byte of the length from 0x12 to 0x11 makes it 529.
    shortSection[9] = 0x11;  // the section claims 529 bytes: one byte is left over
    const Case cases[] = {
        {"truncated", truncated}, {"repeated number", repeated}, {"number above 15", badNumber},
        {"count above 16", badCount}, {"section of the wrong length", shortSection},
    };
    for (const Case& c : cases) {
        m_roots.user().write("Profiles/profiles.dat", c.bytes);
        auto manager = Start();
        EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"0 Default Profile"})) << c.what;
        EXPECT_EQ(tvk::test::ReadWholeFile(User("Profiles/profiles.dat.damaged")), c.bytes) << c.what;
        // Without this the next round would find Profile00 in place, and the default profile would
        // take another number; its damaged list would also lose the plain ".damaged" name to the
        // one kept here.
        fs::remove_all(User("Profiles"));
    }

    // The unchanged list must still load, which shows that the cases above fail through their
    // damage and not through the way the file was built.
    m_roots.user().write("Profiles/profiles.dat", good);
    auto manager = Start();
    EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"3 Kept"}));
    EXPECT_EQ(manager->GetActiveUser(), 3);
}

TEST_F(ProfileTest, DamagedDataFilesAreKeptAsideAndTheDefaultsStay)
{
    auto manager = Start();
    auto* profile = static_cast<ProfilePC*>(manager->GetProfile());
    // The default difficulty is 1, so a saved 2 lets the end of the test tell a loaded file from
    // the defaults.
    PlayerSettings().GetGeneralSettings().difficulty = 2;
    PlayerStats().bytes = {1, 2, 3, 4};
    PlayerProgress().bytes = {5, 6};
    ASSERT_EQ(profile->SaveData(PlayerData::FLAGS_ALL, false), 1);
    std::vector<uint8_t> settings = UserFile("Profiles/Profile00/settings.dat");
    std::vector<uint8_t> stats = UserFile("Profiles/Profile00/stats.dat");

    // Every truncation and every flipped byte of the files either loads or fails cleanly.
    for (size_t cut = 0; cut < stats.size(); ++cut) {
        m_roots.user().write("Profiles/Profile00/stats.dat", std::vector<uint8_t>(stats.begin(), stats.begin() + cut));
        // A marker that is not in the saved data {1, 2, 3, 4}: if it is still there after the
        // load, the cut file changed nothing in memory.
        PlayerStats().bytes = {9};
        profile->LoadData(PlayerData::FLAG_STATS, false);
        if (cut == 0) {
            EXPECT_EQ(profile->GetDamagedData(), 0u) << "an empty file is skipped";
        } else {
            EXPECT_EQ(profile->GetDamagedData(), PlayerData::FLAG_STATS) << cut;
            EXPECT_EQ(PlayerStats().bytes, std::vector<uint8_t>{9}) << cut;
            EXPECT_TRUE(fs::exists(User("Profiles/Profile00/stats.dat.damaged")));
        }
    }
    for (size_t at = 0; at < settings.size(); ++at) {
        std::vector<uint8_t> flipped = settings;
        // Exclusive-or with a non-zero value changes the byte whatever it was, for example 0x00 to
        // 0x5A. The load must return 1 for each position, whether or not the file still unpacks.
        flipped[at] ^= 0x5A;
        m_roots.user().write("Profiles/Profile00/settings.dat", flipped);
        ASSERT_EQ(profile->LoadData(PlayerData::FLAGS_SETTINGS, false), 1) << at;
    }

    // A settings file that does not unpack leaves the defaults and the file is kept aside (the
    // copies the loops above kept aside go first, so that it takes the first name).
    ASSERT_TRUE(tvk::DeleteUserFilesAside("Profiles\\Profile00\\settings.dat", tvk::kDamagedSuffix));
    std::vector<uint8_t> broken(settings.begin(), settings.end() - 10);
    m_roots.user().write("Profiles/Profile00/settings.dat", broken);
    // The flipped files loaded above may have left odd values in the settings, so they are put
    // back before the sign-in.
    PlayerSettings().LoadDefaultSettings(PlayerData::FLAGS_SETTINGS);
    ASSERT_EQ(manager->SignInProfile(0, false), 1);
    EXPECT_EQ(profile->GetDamagedData() & PlayerData::FLAGS_SETTINGS, PlayerData::FLAGS_SETTINGS);
    EXPECT_EQ(UserFile("Profiles/Profile00/settings.dat.damaged"), broken);
    EXPECT_FALSE(fs::exists(User("Profiles/Profile00/settings.dat")));
    // 1 is the default; the file held 2, so nothing of the broken file got through.
    EXPECT_EQ(PlayerSettings().GetGeneralSettings().difficulty, 1);
}

TEST_F(ProfileTest, AFolderWhereTheListOrADataFileBelongsIsKeptAsideAndTheDefaultsApply)
{
    // The inner folder makes the directory non-empty, and it serves as a mark to find again under
    // the ".damaged" name.
    fs::create_directories(User("Profiles/profiles.dat/inner"));
    auto manager = Start();
    EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"0 Default Profile"}));
    EXPECT_EQ(UserFile("Profiles/profiles.dat").size(), 543u);
    EXPECT_TRUE(fs::is_directory(User("Profiles/profiles.dat.damaged/inner")));

    auto* profile = static_cast<ProfilePC*>(manager->GetProfile());
    for (const char* file : {"settings.dat", "stats.dat", "game.dat"}) {
        // A new profile has settings.dat alone. For the other two names remove finds nothing and
        // returns false, which is fine here.
        fs::remove(User(std::string("Profiles/Profile00/") + file));
        fs::create_directories(User(std::string("Profiles/Profile00/") + file + "/inner"));
    }
    PlayerSettings().GetGeneralSettings().difficulty = 2;
    ASSERT_EQ(manager->SignInProfile(0, false), 1);
    EXPECT_EQ(profile->GetDamagedData(), PlayerData::FLAGS_SETTINGS | PlayerData::FLAG_STATS | PlayerData::FLAG_PROGRESS);
    EXPECT_EQ(PlayerSettings().GetGeneralSettings().difficulty, 1) << "the defaults apply";
    for (const char* file : {"settings.dat", "stats.dat", "game.dat"})
        EXPECT_TRUE(fs::is_directory(User(std::string("Profiles/Profile00/") + file + ".damaged/inner"))) << file;
    // With the folders moved out of the way the names are free, so saving works again in the same
    // session.
    EXPECT_EQ(profile->SaveSettings(), 1);
    EXPECT_EQ(profile->SaveData(PlayerData::FLAGS_ALL, false), 1);
    EXPECT_TRUE(fs::is_regular_file(User("Profiles/Profile00/settings.dat")));
}

// A folder that the list does not name holds the files of a profile whose deletion left some, or
// of a list kept aside as damaged: it belongs to a player the list no longer knows.
TEST_F(ProfileTest, ANewProfileNeverTakesOverAFolderItDidNotMake)
{
    auto manager = Start();
    m_roots.user().write("Profiles/Profile01/stats.dat", "earlier");
    m_roots.user().write("Profiles/Profile01/checkpoint.qes", "earlier");
    // Number 1 is free in the list but its folder exists, so creation passes over it and takes 2.
    ASSERT_EQ(manager->CreateNewProfile("New"), 2);
    EXPECT_EQ(UserFile("Profiles/Profile01/stats.dat"), UserFile("Profiles/Profile01/checkpoint.qes"));
    EXPECT_FALSE(fs::exists(User("Profiles/Profile02/stats.dat")));

    // A damaged list: the default profile that takes over starts afresh beside the old folders.
    PlayerStats().bytes = {4, 4};
    // Creating "New" did not sign it in, so this still writes to Profile00.
    ASSERT_EQ(manager->GetProfile()->SaveData(PlayerData::FLAGS_ALL, false), 1);
    manager.reset();
    m_roots.user().write("Profiles/profiles.dat", "damaged");
    manager = Start();
    // Folders 00, 01 and 02 are on disk and the damaged list names none of them, so the first
    // number without a folder is 3.
    EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"3 Default Profile"}));
    EXPECT_FALSE(fs::exists(User("Profiles/Profile03/stats.dat"))) << "nothing inherited";
    Config stats;
    ASSERT_TRUE(Unpack("Profiles/Profile00/stats.dat", stats)) << "the earlier player's statistics stay";

    // With a folder at every free number, the first is kept aside and the new profile starts there.
    for (int number = 4; number < 16; ++number) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "Profiles/Profile%02d", number);
        m_roots.user().write(std::string(folder) + "/stats.dat", "earlier");
    }
    ASSERT_EQ(manager->CreateNewProfile("Last"), 0);
    EXPECT_EQ(UserFile("Profiles/Profile00.damaged/stats.dat").empty(), false);
    EXPECT_FALSE(fs::exists(User("Profiles/Profile00/stats.dat")));
    EXPECT_TRUE(fs::exists(User("Profiles/Profile00/settings.dat")));
}

TEST_F(ProfileTest, StaleTemporariesGoAtStartUpAndDeletingReportsFilesThatStay)
{
    auto manager = Start();
    ASSERT_EQ(manager->CreateNewProfile("Gone"), 1);
    manager.reset();
    // Leaves what a process killed in the middle of a save would: a temporary file beside
    // settings.dat, hence the count of 2 below. One folder belongs to the signed-in profile and
    // the other does not, and start-up must clean both.
    for (const char* name : {"Profiles\\Profile00\\stats.dat", "Profiles\\Profile01\\game.dat"})
        ASSERT_TRUE(tvk::test::KillMidWrite(name));
    ASSERT_EQ(std::distance(fs::directory_iterator(User("Profiles/Profile01")), {}), 2);
    manager = Start();
    EXPECT_EQ(std::distance(fs::directory_iterator(User("Profiles/Profile00")), {}), 1) << "settings.dat alone";
    EXPECT_EQ(std::distance(fs::directory_iterator(User("Profiles/Profile01")), {}), 1) << "settings.dat alone";

    // A killed write never keeps a deleted profile's folder.
    ASSERT_TRUE(tvk::test::KillMidWrite("Profiles\\Profile01\\stats.dat"));
    EXPECT_EQ(manager->DeleteProfile(1), 1);
    EXPECT_FALSE(fs::exists(User("Profiles/Profile01")));

    // Files the game does not know, or a file that cannot be removed, keep the folder: the profile
    // has left the list, and the deletion reports the failure.
    for (const char* stays : {"notes.txt", "stats.dat/inner"}) {
        ASSERT_EQ(manager->CreateNewProfile("Kept"), 1);
        m_roots.user().write("Profiles/Profile01/game.dat", "x");
        m_roots.user().write(std::string("Profiles/Profile01/") + stays, "x");
        EXPECT_EQ(manager->DeleteProfile(1), -1) << stays;
        EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"0 Default Profile"})) << stays;
        EXPECT_TRUE(fs::exists(User(std::string("Profiles/Profile01/") + stays))) << stays;
        // A file that stays does not stop the deletion: the ones it can remove are gone all the
        // same.
        EXPECT_FALSE(fs::exists(User("Profiles/Profile01/game.dat"))) << stays;
        // Number 1 must be free of a folder again, or the next round's profile would get 2. The
        // folder is removed without going through the path resolver, which is therefore told to
        // forget what it knows.
        fs::remove_all(User("Profiles/Profile01"));
        tvk::platform::PathResolver::Invalidate();
    }
}

TEST_F(ProfileTest, ProfileEventsAndSignOut)
{
    auto manager = Start();
    EXPECT_TRUE(manager->OnEvent("onlevelbegin", nullptr));
    EXPECT_TRUE(manager->OnEvent("OnNewGame", nullptr));
    EXPECT_FALSE(manager->OnEvent("OnOther", nullptr));
    PlayerSettings().GetAudioSettings().sound_volume = 1;
    // Gives the global config a section, so that the count of 0 after signing out shows it was
    // emptied.
    g_config.SetSectionData("x", "1", 1);
    manager->GetProfile()->SignOut();
    EXPECT_EQ(g_config.GetSectionCount(), 0);
    EXPECT_EQ(PlayerSettings().GetAudioSettings().sound_volume, 10);
    EXPECT_EQ(m_scope.rules.count("OnProfileSignOut"), 1);
}

// The data of a profile written by one process reads back equal in the next: this test runs
// itself again as a child process that only reads.
const char* kChildEnvironment = "TVK_PROFILE_RESTART_CHILD";

// Used on both sides: the first process saves these values, and the second builds them again to
// compare with what it loaded. A settings field not set here is not checked, since after the call
// it still holds the loaded value on both sides of the memcmp.
void FillData()
{
    SettingsData& s = PlayerSettings();
    s.GetGeneralSettings().difficulty = 2;
    s.GetControlSettings().key_bindings[3] = 70;
    std::strcpy(s.GetVideoSettings().resolution, "1024x768x60");
    std::strcpy(s.GetNetworkSettings().nick, "nick");
    s.GetAudioSettings().voice_volume = 6;
    PlayerStats().bytes.assign(2040, 0);
    // The pattern wraps at 256, so i = 37 gives 259 and is stored as 3. Shifted or missing bytes
    // therefore show up.
    for (size_t i = 0; i < PlayerStats().bytes.size(); ++i) PlayerStats().bytes[i] = uint8_t(i * 7);
    PlayerProgress().bytes = {1, 4, 8, 16, 32};
}

TEST_F(ProfileTest, EverythingReadsBackInANewProcess)
{
    const char* child = std::getenv(kChildEnvironment);
    if (child) {
        // The second process: start as the game does on the first one's user root, and compare.
        tvk::platform::SetUserRoot(child);
        // The root must be switched before this call, because Start reads the list from it.
        auto manager = Start();
        EXPECT_EQ(Listed(*manager), (std::vector<std::string>{"0 Default Profile", "1 Second"}));
        EXPECT_EQ(manager->GetActiveUser(), 1);
        // Copies are taken before FillData writes over the live data with the expected values.
        SettingsData loaded = PlayerSettings();
        std::vector<uint8_t> stats = PlayerStats().bytes, progress = PlayerProgress().bytes;
        FillData();
        EXPECT_EQ(std::memcmp(&loaded, &PlayerSettings(), sizeof loaded), 0);
        EXPECT_EQ(stats, PlayerStats().bytes);
        EXPECT_EQ(progress, PlayerProgress().bytes);
        SavedGame checkpoint;
        checkpoint.SetFileName(tvk::CheckpointFileName(manager->GetProfileDirectory(), "").c_str());
        ASSERT_EQ(checkpoint.InitializeForReading(), 0);
        uint8_t data[4] = {};
        EXPECT_EQ(checkpoint.LoadChunk("World", data, 4), 4);
        EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
        // The save list was set up on the fixture's own root, so it is read again for the profile
        // signed in here.
        m_saves.Refresh();
        ASSERT_EQ(m_saves.GetEntryCount(), 1);
        EXPECT_STREQ(m_saves.GetTitle(0), "[1] - Checkpoint");
        return;
    }
    auto manager = Start();
    ASSERT_EQ(manager->CreateNewProfile("Second"), 1);
    // Signing in makes 1 the active profile, which the second process expects to find without
    // choosing it.
    ASSERT_EQ(manager->SignInProfile(1, false), 1);
    FillData();
    ASSERT_EQ(manager->GetProfile()->SaveData(PlayerData::FLAGS_ALL, false), 1);
    SavedGame checkpoint;
    checkpoint.SetFileName(tvk::CheckpointFileName(manager->GetProfileDirectory(), "").c_str());
    ASSERT_EQ(checkpoint.InitializeForWriting(), 0);
    // The metadata chunk carries the title that the save list shows. Chunks go in between
    // InitializeForWriting and Finalize, and WriteBuffer then puts the finished image on disk
    // before the child starts.
    ASSERT_TRUE(checkpoint.CreateChunk(SavedGame::METADATA_CHUNK));
    char title[64];
    m_saves.GenerateNewTitle(title, sizeof title, -1, SavedGameFS::KIND_ORDINARY, "Checkpoint", nullptr);
    ASSERT_TRUE(checkpoint.WriteMetadata(title, "map_part1", 0, SavedGame::SAVE_ORDINARY, GameSessionID{}, 1));
    ASSERT_TRUE(checkpoint.CloseChunk());
    const uint8_t world[4] = {9, 8, 7, 6};
    ASSERT_TRUE(checkpoint.SaveChunk("World", world, 4));
    ASSERT_EQ(checkpoint.Finalize(), 0);
    ASSERT_EQ(checkpoint.GetRWF()->WriteBuffer(), 0);

    // The shell sets the variable for this one command, the link in /proc gives the path of the
    // running test program, and the filter limits the child to this test. With the variable set
    // the child takes the reading branch and returns, so it does not start a further process. Its
    // exit status is 0 only if its checks pass.
    std::string command = std::string(kChildEnvironment) + "=" + tvk::test::ShellQuote(m_roots.user().path().string()) + " " +
                          tvk::test::ShellQuote(fs::read_symlink("/proc/self/exe").string()) +
                          " --gtest_filter=ProfileTest.EverythingReadsBackInANewProcess";
    std::string output;
    EXPECT_EQ(tvk::test::RunCommand(command, &output), 0) << tvk::test::LastLines(output, 60);
}

}  // namespace
