// Profiles on a failing disk: every write that fails at any step (creating the temporary file,
// writing, flushing, renaming) is reported, and the files on disk stay as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/PlayerData.h"
#include "core/pc/ProfileManagerPC.h"
#include "core/pc/ProfilePC.h"
#include "core/pc/SavedGameFSPC.h"
#include "support/FileFaults.h"
#include "support/FileRoots.h"
#include "support/PersistenceFixtures.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using tvk::test::FileFaults;
using tvk::test::FileStep;
using tvk::test::FileStepName;

// The steps of one file write in the order they happen; the tests break each in turn, since a
// failure at a later step has more to clean up.
constexpr FileStep kSteps[] = {FileStep::Open, FileStep::Write, FileStep::Flush, FileStep::Rename};

// Gives each test a player with blob sets and a manager holding two profiles: number 0, which is
// signed in, and "Other" as number 1. The player is created before the manager so that its data
// exists when the manager starts.
class ProfileFaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::CreateBlobPlayer();
        m_saves.Initialize();
        m_manager = std::make_unique<ProfileManagerPC>();
        m_manager->Initialize();
        ASSERT_EQ(m_manager->CreateNewProfile("Other"), 1);
    }
    std::vector<uint8_t> UserFile(const std::string& relative) const
    {
        return tvk::test::ReadWholeFile(m_roots.user().path() / relative);
    }
    // Counts the direct entries of a folder, so a leftover temporary file shows up whatever its
    // name. The folder must exist, as the iterator throws otherwise.
    size_t EntriesIn(const std::string& relative) const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_roots.user().path() / relative)) ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the manager goes first and the file roots last;
    // keep the roots at the top.
    tvk::test::FileRoots m_roots;
    tvk::test::PersistenceScope m_scope;
    SavedGameFSPC m_saves;
    std::unique_ptr<ProfileManagerPC> m_manager;
};

TEST_F(ProfileFaultsTest, SavingReportsEveryFailedStepAndKeepsTheOldFiles)
{
    ProfileManager& manager = *m_manager;
    tvk::test::PlayerStats().bytes = {1, 2, 3};
    ASSERT_EQ(manager.GetProfile()->SaveData(PlayerData::FLAGS_ALL, false), 1);
    const std::vector<uint8_t> settings = UserFile("Profiles/Profile00/settings.dat");
    const std::vector<uint8_t> stats = UserFile("Profiles/Profile00/stats.dat");
    ASSERT_FALSE(settings.empty());
    size_t entries = EntriesIn("Profiles/Profile00");

    // Memory now differs from the disk, so a write that slipped through would alter the file
    // contents compared below.
    tvk::test::PlayerSettings().GetAudioSettings().sound_volume = 1;
    tvk::test::PlayerStats().bytes = {9, 9};
    for (FileStep step : kSteps) {
        // The fault lasts for one pass of the loop, which is why the save after the loop meets a
        // healthy disk.
        FileFaults faults(step);
        EXPECT_EQ(manager.GetProfile()->SaveData(PlayerData::FLAGS_ALL, false), -1) << FileStepName(step);
        EXPECT_EQ(manager.GetProfile()->SaveSettings(), -1) << FileStepName(step);
        EXPECT_EQ(manager.GetProfile()->SaveStats(), -1) << FileStepName(step);
        // Guards against a pass in which the chosen step was never reached and the checks proved
        // nothing.
        EXPECT_GE(faults.failures(), 1);
        EXPECT_EQ(UserFile("Profiles/Profile00/settings.dat"), settings) << FileStepName(step);
        EXPECT_EQ(UserFile("Profiles/Profile00/stats.dat"), stats) << FileStepName(step);
        EXPECT_EQ(EntriesIn("Profiles/Profile00"), entries) << "no temporary file after " << FileStepName(step);
    }
    // A later save on a healthy disk goes through.
    EXPECT_EQ(manager.GetProfile()->SaveData(PlayerData::FLAGS_ALL, false), 1);
    EXPECT_NE(UserFile("Profiles/Profile00/settings.dat"), settings);
}

// Profile02's folder is not listed (a deletion that left files behind, or a list kept aside): a
// failed creation removes only what it wrote, and never anything of that folder.
TEST_F(ProfileFaultsTest, ANewProfileThatCannotBeWrittenLeavesNothingBehind)
{
    const std::vector<uint8_t> list = UserFile("Profiles/profiles.dat");
    const char* const kStale[] = {"settings.dat", "stats.dat", "game.dat", "checkpoint.qes"};
    // Each stale file holds its own name as its content, so the later comparison can tell a
    // changed or swapped file from an untouched one.
    for (const char* file : kStale) m_roots.user().write(std::string("Profiles/Profile02/") + file, file);
    for (FileStep step : kSteps) {
        for (int skip : {0, 1}) {  // the settings fail, or the settings are written and the list fails
            // The skip count lets that many passes through the step succeed before the fault
            // strikes, moving the failure from the settings file to the list.
            FileFaults faults(step, skip);
            EXPECT_EQ(m_manager->CreateNewProfile("Failed"), -1) << FileStepName(step) << " " << skip;
            EXPECT_EQ(m_manager->GetProfileCount(), 2);
            // Number 3 is the one a new profile would take: 0 and 1 are listed, and 2 is passed
            // over because its folder exists. Neither a list entry nor a folder may remain for it.
            EXPECT_EQ(m_manager->GetListedName(3), nullptr);
            EXPECT_FALSE(fs::exists(m_roots.user().path() / "Profiles/Profile03")) << FileStepName(step) << " " << skip;
            EXPECT_EQ(UserFile("Profiles/profiles.dat"), list) << FileStepName(step) << " " << skip;
            for (const char* file : kStale)
                EXPECT_EQ(UserFile(std::string("Profiles/Profile02/") + file), std::vector<uint8_t>(file, file + std::strlen(file)))
                    << file << " after " << FileStepName(step) << " " << skip;
        }
    }
    // The failed attempts used up no number, so the first successful creation still gets 3 and the
    // four stale files stay as they were.
    EXPECT_EQ(m_manager->CreateNewProfile("Works"), 3);
    EXPECT_EQ(EntriesIn("Profiles/Profile02"), std::size(kStale));
}

TEST_F(ProfileFaultsTest, DeletingAndSigningInReportAListThatCannotBeWritten)
{
    const std::vector<uint8_t> list = UserFile("Profiles/profiles.dat");
    for (FileStep step : kSteps) {
        FileFaults faults(step);
        EXPECT_EQ(m_manager->DeleteProfile(1), -1) << FileStepName(step);
        EXPECT_EQ(m_manager->GetProfileCount(), 2);
        // The profile's files must survive a failed list write; otherwise the list on disk would
        // still name a profile whose data is gone.
        EXPECT_TRUE(fs::exists(m_roots.user().path() / "Profiles/Profile01/settings.dat")) << FileStepName(step);
        EXPECT_EQ(UserFile("Profiles/profiles.dat"), list);
        EXPECT_EQ(m_manager->SignInProfile(0, false), -1) << FileStepName(step);
    }
    EXPECT_EQ(m_manager->DeleteProfile(1), 1);
}

TEST_F(ProfileFaultsTest, AFileWhereTheProfilesFolderBelongsFailsEverySaveAndLoad)
{
    auto* profile = static_cast<ProfilePC*>(m_manager->GetProfile());
    tvk::test::PlayerStats().bytes = {1, 2, 3};
    ASSERT_EQ(profile->SaveData(PlayerData::FLAGS_ALL, false), 1);
    const fs::path user = m_roots.user().path();
    const std::vector<uint8_t> stats = UserFile("Profiles/Profile00/stats.dat");
    // Moves the real folder aside and puts a plain file in its place, so no path below Profiles
    // can be opened or created.
    fs::rename(user / "Profiles", user / "Kept");
    m_roots.user().write("Profiles", "mine");

    for (int run = 0; run < 2; ++run) {  // the running manager, then one started afresh
        SCOPED_TRACE(run);
        EXPECT_EQ(profile->SaveData(PlayerData::FLAGS_ALL, false), -1);
        EXPECT_EQ(profile->SaveSettings(), -1);
        // A marker value: the failed load must leave it in memory rather than clear it or fill it
        // with partial data.
        tvk::test::PlayerStats().bytes = {7};
        EXPECT_EQ(profile->LoadData(PlayerData::FLAGS_ALL, false), -1) << "nothing could be read";
        EXPECT_EQ(tvk::test::PlayerStats().bytes, std::vector<uint8_t>{7});
        EXPECT_FALSE(PlayerData::GetInstance()->LoadDataFromProfile(0, PlayerData::FLAG_STATS));
        for (int mode : {SaveLoadProfileDataTask::MODE_SAVE, SaveLoadProfileDataTask::MODE_LOAD}) {
            // Starting the background task gives 2 for both modes even though the transfer will
            // fail; the -1 can be read only after FinishTask has waited for the end.
            ASSERT_EQ(mode == SaveLoadProfileDataTask::MODE_SAVE ? profile->SaveData(PlayerData::FLAGS_ALL, true)
                                                                 : profile->LoadData(PlayerData::FLAGS_ALL, true),
                      2);
            profile->FinishTask();
            EXPECT_EQ(profile->GetLastTaskResult(), -1) << mode;
        }
        EXPECT_EQ(m_manager->CreateNewProfile("New"), -1);
        EXPECT_EQ(m_manager->SignInProfile(1, false), -1);
        EXPECT_EQ(tvk::test::ReadWholeFile(user / "Profiles"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
        // Ends the old manager before the new one is built. The profile pointer came from the old
        // manager, so it has to be fetched again before the next pass uses it.
        m_manager.reset();
        m_manager = std::make_unique<ProfileManagerPC>();
        m_manager->Initialize();
        profile = static_cast<ProfilePC*>(m_manager->GetProfile());
    }

    // Nothing saved was touched: the folder works again once it is back.
    EXPECT_EQ(tvk::test::ReadWholeFile(user / "Kept/Profile00/stats.dat"), stats);
    // The plain file has to go first to free the name for the folder.
    fs::remove(user / "Profiles");
    fs::rename(user / "Kept", user / "Profiles");
    m_manager = std::make_unique<ProfileManagerPC>();
    m_manager->Initialize();
    EXPECT_EQ(m_manager->GetProfileCount(), 2);
    // Memory still holds the marker 7 from the loop, so the bytes 1, 2, 3 can come only from the
    // restored file.
    EXPECT_EQ(m_manager->GetProfile()->LoadData(PlayerData::FLAG_STATS, false), 1);
    EXPECT_EQ(tvk::test::PlayerStats().bytes, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
