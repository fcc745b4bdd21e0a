/*
 * Exercises PlayerData, the single store of each player's statistics, progress and settings,
 * through fake sets whose contents the tests read and change directly. Players creates the store
 * and hands it one trio of sets per player; Blob pulls a player's packed data out, and UpdateData
 * feeds such data back so that a round trip can be compared. Each test builds a PersistenceScope
 * before Players, and the scope's rules record what PlayerData passes on. The store does not end
 * with a Players object, so a second one in the same test sets up the same instance afresh.
 */
#include "core/PlayerData.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Achievements.h"
#include "core/Config.h"
#include "core/GameCore.h"
#include "foundation/scStream.h"
#include "support/LogCapture.h"
#include "support/PersistenceFixtures.h"

namespace {

using tvk::test::PersistenceScope;

// Both fakes add to this one count when destroyed, and it runs on from test to test, so it has to
// be zeroed just before the step being measured.
int g_deleted_sets = 0;

// A statistics set holding a level counter, a total and a blob of its totals.
class FakeStats : public StatsData {
public:
    ~FakeStats() override { ++g_deleted_sets; }
    void ResetLevelStats() override { level = 0; }
    void ResetTotalStats() override { total = 0; }
    // The assignment binds tighter than the comma, so the value is added first and true is
    // returned. The statistic's name is ignored: shots 3, hits 2 and score 9 all land in the one
    // counter and read back as 14.
    bool AddLevelStat(StatName, int32_t value, const void*) override { return level += value, true; }
    int32_t GetLevelStat(StatName, const void*, void*) override { return level; }
    bool AddTotalStat(StatName, int32_t value, const void*) override { return total += value, true; }
    int32_t GetTotalStat(StatName, const void*, void*) override { return total; }
    bool OnEvent(const char* event, void*) override
    {
        // Recorded before answering, so a test can see the event arrive even when the answer is
        // false.
        heard.push_back(event);
        return answer;
    }
    int32_t GetStatsData(std::unique_ptr<uint8_t[]>& out) override
    {
        out = std::make_unique<uint8_t[]>(4);
        std::memcpy(out.get(), &total, 4);
        return 4;
    }
    bool UpdateStatsData(const uint8_t* data, int32_t size) override
    {
        // Refusing before the copy keeps the old total when a section has the wrong length.
        if (size != 4) return false;
        std::memcpy(&total, data, 4);
        return true;
    }
    bool SaveState(scStream& stream) override { return stream.WriteDWord(uint32_t(total)); }
    bool LoadState(scStream& stream) override
    {
        uint32_t v = 0;
        // A failed read returns before total is assigned, so the old value survives it.
        if (!stream.ReadDWord(v)) return false;
        total = int32_t(v);
        return true;
    }

    int32_t level = 0;
    int32_t total = 0;
    bool answer = false;
    std::vector<std::string> heard;
};

// A progress set of named values.
class FakeProgress : public ProgressData {
public:
    ~FakeProgress() override { ++g_deleted_sets; }
    void ResetProgressData() override { values.clear(); }
    bool SetProgressParameter(const char* name, UserDataValue value, void*) override
    {
        values[name] = value;
        return true;
    }
    bool GetProgressParameter(const char* name, UserDataValue& out, void*, void*) override
    {
        auto it = values.find(name);
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    int32_t GetProgressData(std::unique_ptr<uint8_t[]>& out) override
    {
        out = std::make_unique<uint8_t[]>(2);
        out[0] = 'P';
        // The second byte holds the number of values modulo 256. The values themselves are not
        // packed, so this blob can show that a section was accepted but cannot bring a value back.
        out[1] = uint8_t(values.size());
        return 2;
    }
    // Accepts or refuses by shape and stores nothing. The size is tested first, so data[0] is not
    // read from an empty section.
    bool UpdateProgressData(const uint8_t* data, int32_t size) override { return size == 2 && data[0] == 'P'; }

    std::map<std::string, UserDataValue> values;
};

// Sets up the store for count players. Creating it again while it exists keeps the old instance,
// and Initialize then replaces the sets, which is how a test shrinks from two players to one.
// There is no destructor here: the sets belong to PlayerData once they are handed over.
struct Players {
    explicit Players(uint32_t count)
    {
        PlayerData::Create();
        std::vector<PDData> sets(count);
        // The vector holds plain pointers and ends with the constructor, so nothing is freed here;
        // the new objects pass to PlayerData in the Initialize call below.
        for (PDData& set : sets) set = {new FakeStats, new FakeProgress, new SettingsData};
        data()->Initialize(count, sets.data());
    }
    PlayerData* data() const { return PlayerData::GetInstance(); }
    // The cast holds because the constructor gives each player a FakeStats. With no set for the
    // player the result is null, so callers must ask for a player that exists.
    FakeStats* stats(int player) const { return static_cast<FakeStats*>(data()->GetStatsData(player)); }
};

// Copies a player's packed sections into a vector. A size of zero or less gives an empty vector
// without reading the buffer, so a refused player and an empty result look the same to the caller.
std::vector<uint8_t> Blob(int player, uint32_t flags)
{
    std::unique_ptr<uint8_t[]> out;
    int32_t size = PlayerData::GetInstance()->GetDataBuffer(player, flags, out);
    return size > 0 ? std::vector<uint8_t>(out.get(), out.get() + size) : std::vector<uint8_t>();
}

TEST(PlayerData, InitializeTakesOwnershipAndRefusesMoreThanFourPlayers)
{
    PersistenceScope scope;
    Players players(2);
    PlayerData* data = players.data();
    FakeStats* first = players.stats(0);
    // Five empty entries, one more than the limit. The refusal has to come before the old sets are
    // released, which the unchanged count and the unchanged first pointer show.
    PDData five[5] = {};
    EXPECT_FALSE(data->Initialize(5, five));
    EXPECT_EQ(data->GetPlayerCount(), 2u);
    EXPECT_EQ(data->GetStatsData(0), first);

    // Setting up two players may follow other tests that destroyed sets, so counting starts here.
    // The expected 4 is two players times two counted sets; SettingsData is a real class and does
    // not add to the count.
    g_deleted_sets = 0;
    EXPECT_TRUE(data->Initialize(0, nullptr));
    EXPECT_EQ(g_deleted_sets, 4) << "both players' statistics and progress sets";
    EXPECT_EQ(data->GetPlayerCount(), 0u);
    EXPECT_EQ(data->GetStatsData(0), nullptr);
    EXPECT_FALSE(data->HasSettingsInitialized(0));

    tvk::test::LogCapture log;
    PlayerData::Create();
    EXPECT_TRUE(log.contains("PlayerData already created!"));
    EXPECT_EQ(PlayerData::GetInstance(), data);
}

TEST(PlayerData, BadPlayersAndMissingSetsAnswerNeutrally)
{
    PersistenceScope scope;
    Players players(1);
    PlayerData* data = players.data();
    char text[16];
    bool flag = true;
    // With one player set up, -1 lies below the range, 1 is the first index past the count, and 4
    // is the first past the four-player limit.
    for (int bad : {-1, 1, 4}) {
        EXPECT_FALSE(data->AddLevelStat(bad, STAT_SHOTS, 1)) << bad;
        EXPECT_EQ(data->GetTotalStat(bad, STAT_SHOTS), 0);
        EXPECT_FALSE(data->SetProgressParameter(bad, "x", true));
        EXPECT_FALSE(data->GetProgressParameter(bad, "x", flag));
        EXPECT_EQ(data->GetKeyBinding(bad, 0), -1);
        EXPECT_FALSE(data->GetSettingsParameter(bad, "difficulty", text, sizeof text));
        EXPECT_EQ(data->GetSettings(bad), nullptr);
        EXPECT_FALSE(data->ResetToDefaultData(bad, 255));
    }
    // Player 0 exists, so the same call that gave -1 for the bad players now reaches the settings.
    EXPECT_EQ(data->GetKeyBinding(0, 9), 106);
    EXPECT_EQ(Blob(4, 255), std::vector<uint8_t>());
}

TEST(PlayerData, ProgressGettersInsistOnTheSetsType)
{
    PersistenceScope scope;
    Players players(1);
    PlayerData* data = players.data();
    // The casts choose the stored type, and the getters below must ask for exactly that type.
    ASSERT_TRUE(data->SetProgressParameter(0, "int", int32_t(-5)));
    ASSERT_TRUE(data->SetProgressParameter(0, "byte", uint8_t(200)));
    ASSERT_TRUE(data->SetProgressParameter(0, "float", 2.5f));
    int32_t i = 0;
    uint8_t b = 0;
    float f = 0.0f;
    // A recognisable start value: it must still be 77 after the refused read, so a type mismatch
    // may not write to the output.
    uint32_t u = 77;
    EXPECT_TRUE(data->GetProgressParameter(0, "int", i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(data->GetProgressParameter(0, "byte", b));
    EXPECT_EQ(b, 200);
    EXPECT_TRUE(data->GetProgressParameter(0, "float", f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(data->GetProgressParameter(0, "int", u)) << "answered as int, asked as unsigned";
    EXPECT_EQ(u, 77u);
    EXPECT_FALSE(data->GetProgressParameter(0, "missing", i));
    // The untyped getter hands back the value with its type tag, so it succeeds without the caller
    // knowing the type beforehand.
    UserDataValue raw;
    EXPECT_TRUE(data->GetProgressParameterP(0, "byte", raw));
    EXPECT_EQ(raw.GetType(), UserDataValue::TYPE_UCHAR);
}

TEST(PlayerData, AddingStatisticsTellsTheRulesAndChecksAchievementsOncePerFrame)
{
    PersistenceScope scope;
    Players players(1);
    AchievementsPC achievements;
    // The global points at a local object, so it has to be cleared before the test returns. The
    // checks here are EXPECT, not ASSERT, so a failed one does not skip that line.
    GameCore::s_achievements = &achievements;
    PlayerData* data = players.data();
    EXPECT_TRUE(data->AddLevelStat(0, STAT_SHOTS, 3));
    EXPECT_TRUE(data->AddLevelStat(0, STAT_HITS, 2));
    EXPECT_TRUE(data->AddLevelStat(0, STAT_SCORE, 9));
    EXPECT_TRUE(data->AddTotalStat(0, STAT_LONG_HITS, 1));
    // Shots and hits reach the rules under total names although they were added as level
    // statistics; the score and the long hits leave no entry.
    EXPECT_EQ(scope.rules.stats, (std::vector<std::string>{"total_shots 3", "total_hits 2"}));
    EXPECT_EQ(scope.rules.checks, 0) << "the check waits for the next frame";
    achievements.AdvanceTime(0.016f);
    EXPECT_EQ(scope.rules.checks, 1);
    // Three level additions and one total led to a single check, and a second frame with nothing
    // new must not run another.
    achievements.AdvanceTime(0.016f);
    EXPECT_EQ(scope.rules.checks, 1);
    EXPECT_EQ(data->GetLevelStat(0, STAT_SHOTS), 14);

    // The second frame above left no check pending, so a pending one after the next call could
    // come only from that call.
    GameCore::gdiface = nullptr;
    data->AddLevelStat(0, STAT_SHOTS, 1);
    EXPECT_FALSE(achievements.IsCheckPending()) << "level statistics ask for a check only with game rules";
    GameCore::s_achievements = nullptr;
}

TEST(PlayerData, LevelBeginResetsLevelStatisticsBeforeTheSetsHearIt)
{
    PersistenceScope scope;
    Players players(2);
    PlayerData* data = players.data();
    players.stats(0)->level = 5;
    // Player 0 answers false and player 1 true, so one answering set is enough for OnEvent to
    // return true. With both at false further down, the result is false.
    players.stats(1)->answer = true;
    EXPECT_TRUE(data->OnEvent("OnLevelBegin", nullptr));
    EXPECT_EQ(players.stats(0)->level, 0);
    EXPECT_EQ(players.stats(0)->heard, (std::vector<std::string>{"OnLevelBegin"}));
    players.stats(0)->level = 5;
    players.stats(1)->answer = false;
    EXPECT_FALSE(data->OnEvent("onlevelbegin", nullptr));
    EXPECT_EQ(players.stats(0)->level, 5) << "only the exact name resets";

    // Through the rules' default event handling too.
    scope.rules.OnEvent("OnLevelBegin", nullptr);
    EXPECT_EQ(players.stats(0)->level, 0);
}

TEST(PlayerData, SettingsBlobRoundTripKeepsThePasswordInMemory)
{
    PersistenceScope scope;
    Players players(1);
    PlayerData* data = players.data();
    SettingsData& settings = *data->GetSettings(0);
    std::strcpy(settings.GetNetworkSettings().nick, "me");
    std::strcpy(settings.GetNetworkSettings().password, "before");
    settings.GetAudioSettings().music_volume = 4;
    std::vector<uint8_t> blob = Blob(0, PlayerData::FLAGS_SETTINGS);

    // Newest first: Network, Audio, Graphics, Controls, General.
    ASSERT_GT(blob.size(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data())), "Network");
    // Each section takes its name with the ending zero, four more bytes and its data: Network is 8
    // + 4 + 192 = 204, and the five together come to 842 bytes.
    EXPECT_EQ(blob.size(), size_t(8 + 4 + 192) + (6 + 4 + 3) + (9 + 4 + 267) + (9 + 4 + 61) + (8 + 4 + 259));

    SettingsData original = settings;
    settings.LoadDefaultSettings(PlayerData::FLAGS_SETTINGS);
    // A password that differs from the saved moment shows whether the update writes over the one
    // in memory.
    std::strcpy(settings.GetNetworkSettings().password, "after");
    ASSERT_TRUE(data->UpdateData(0, PlayerData::FLAGS_SETTINGS, blob.data(), int32_t(blob.size())));
    EXPECT_STREQ(settings.GetNetworkSettings().nick, "me");
    EXPECT_STREQ(settings.GetNetworkSettings().password, "after");
    // Puts back the one field the update leaves alone, so the whole object can be compared byte by
    // byte. The longer text covers every byte that "after" wrote, leaving no stray character
    // behind.
    std::strcpy(settings.GetNetworkSettings().password, "before");
    EXPECT_EQ(std::memcmp(&settings, &original, sizeof settings), 0);
}

TEST(PlayerData, AMissingSectionFailsTheUpdateWhileTheOthersAreTakenIn)
{
    PersistenceScope scope;
    Players players(1);
    PlayerData* data = players.data();
    SettingsData& settings = *data->GetSettings(0);
    settings.GetGeneralSettings().difficulty = 2;
    settings.GetAudioSettings().sound_volume = 1;
    std::vector<uint8_t> blob = Blob(0, PlayerData::FLAGS_SETTINGS);
    // Unpacking the blob into a Config lets the test drop or replace one section and pack a
    // well-formed blob again.
    Config config;
    ASSERT_TRUE(config.UnpackData(blob.data(), int32_t(blob.size())));
    config.RemoveSection("Audio");
    const ConfigPackedData* packed = config.GetPackedData();

    settings.LoadDefaultSettings(PlayerData::FLAGS_SETTINGS);
    // Starts at a value that is no valid answer, so the 0 below proves that UpdateData wrote to it
    // even though nothing was damaged.
    uint32_t refused = 99;
    EXPECT_FALSE(data->UpdateData(0, PlayerData::FLAGS_SETTINGS, packed->data, packed->size, &refused));
    EXPECT_EQ(refused, 0u) << "a missing section is no damage";
    EXPECT_EQ(settings.GetGeneralSettings().difficulty, 2);
    // The saved volume was 1; 10 is the default loaded above, which stays because the Audio
    // section was missing.
    EXPECT_EQ(settings.GetAudioSettings().sound_volume, 10);

    // A section of the wrong length is refused and marked.
    config.SetSectionData("Audio", "\x01\x02", 2);
    packed = config.GetPackedData();
    EXPECT_FALSE(data->UpdateData(0, PlayerData::FLAGS_SETTINGS, packed->data, packed->size, &refused));
    EXPECT_EQ(refused, SettingsData::FLAG_AUDIO);

    // A blob that does not unpack changes nothing.
    blob.resize(blob.size() - 1);
    settings.GetGeneralSettings().difficulty = 0;
    EXPECT_FALSE(data->UpdateData(0, PlayerData::FLAGS_SETTINGS, blob.data(), int32_t(blob.size()), &refused));
    EXPECT_EQ(refused, PlayerData::FLAGS_SETTINGS);
    EXPECT_EQ(settings.GetGeneralSettings().difficulty, 0);
}

TEST(PlayerData, StatisticsAndProgressBlobsTellTheRules)
{
    PersistenceScope scope;
    Players players(1);
    PlayerData* data = players.data();
    players.stats(0)->total = 1234;
    std::vector<uint8_t> blob = Blob(0, PlayerData::FLAG_STATS | PlayerData::FLAG_PROGRESS);
    players.stats(0)->total = 0;
    ASSERT_TRUE(data->UpdateData(0, PlayerData::FLAG_STATS | PlayerData::FLAG_PROGRESS, blob.data(),
                                 int32_t(blob.size())));
    EXPECT_EQ(players.stats(0)->total, 1234);
    EXPECT_EQ(scope.rules.count("OnUpdateStatsData"), 1);
    EXPECT_EQ(scope.rules.count("OnUpdateProgressData"), 1);

    // Refused sections: the statistics event still fires, the progress event does not.
    Config config;
    // One byte fails the four-byte size test of FakeStats, while two bytes have the right length
    // for FakeProgress but lack its leading P. The counts below add to those of the first update.
    config.SetSectionData("Stats", "x", 1);
    config.SetSectionData("Progress", "xx", 2);
    const ConfigPackedData* packed = config.GetPackedData();
    EXPECT_FALSE(data->UpdateData(0, PlayerData::FLAG_STATS | PlayerData::FLAG_PROGRESS, packed->data, packed->size));
    EXPECT_EQ(scope.rules.count("OnUpdateStatsData"), 2);
    EXPECT_EQ(scope.rules.count("OnUpdateProgressData"), 1);
    EXPECT_EQ(players.stats(0)->total, 1234);
}

TEST(PlayerData, CommittedCopyCompareRestoreAndChangedFlag)
{
    PersistenceScope scope;
    Players players(1);
    PlayerData* data = players.data();
    // Commits the current settings to g_config, the copy that later comparisons and restores work
    // against.
    data->UpdateConfigData(0, PlayerData::FLAGS_SETTINGS);
    EXPECT_FALSE(data->GetSettingsChanged());
    ASSERT_TRUE(data->SetSettingsParameter(0, "snd_volume", "4"));
    EXPECT_TRUE(data->GetSettingsChanged());
    EXPECT_TRUE(data->CheckSettingsChanged(0, SettingsData::FLAG_AUDIO));
    EXPECT_FALSE(data->CheckSettingsChanged(0, SettingsData::FLAG_GENERAL));
    // Brings back the committed volume of 10, undoing the 4 that was set but not committed.
    data->RestoreFromConfigData(0, SettingsData::FLAG_AUDIO);
    EXPECT_EQ(data->GetSettings(0)->GetAudioSettings().sound_volume, 10);
    data->SetSettingsParameter(0, "snd_volume", "4");
    data->UpdateConfigData(0, PlayerData::FLAGS_SETTINGS);
    EXPECT_FALSE(data->GetSettingsChanged());

    // The network section in g_config never holds the password, and it is not a change.
    std::strcpy(data->GetSettings(0)->GetNetworkSettings().password, "pw");
    EXPECT_FALSE(data->CheckSettingsChanged(0, SettingsData::FLAG_NETWORK));
    data->UpdateConfigData(0, SettingsData::FLAG_NETWORK);
    // The password fills the last 64 of the section's 192 bytes, so offsets 128 to 191 must be
    // zero even though "pw" is in memory.
    std::vector<uint8_t> network(192);
    ASSERT_EQ(g_config.GetSectionData("Network", network.data(), 192), 192);
    EXPECT_EQ(std::vector<uint8_t>(network.begin() + 128, network.end()), std::vector<uint8_t>(64, 0));

    // A missing section of g_config counts as unchanged; resetting settings sets the flag.
    g_config.Initialize();
    EXPECT_FALSE(data->GetSettingsChanged());
    EXPECT_TRUE(data->ResetToDefaultData(0, SettingsData::FLAG_GRAPHICS));
    EXPECT_TRUE(data->GetSettingsChanged());
}

TEST(PlayerData, ResetToDefaultDataBySelection)
{
    PersistenceScope scope;
    Players players(1);
    PlayerData* data = players.data();
    players.stats(0)->level = 3;
    players.stats(0)->total = 4;
    data->SetProgressParameter(0, "p", true);
    EXPECT_TRUE(data->ResetToDefaultData(0, PlayerData::FLAG_LEVEL_STATS));
    EXPECT_EQ(players.stats(0)->level, 0);
    EXPECT_EQ(players.stats(0)->total, 4);
    // The total goes back to 0 and the progress values are cleared, yet the settings do not count
    // as changed. A selection of 0 picks nothing and is reported as false.
    EXPECT_TRUE(data->ResetToDefaultData(0, PlayerData::FLAG_STATS | PlayerData::FLAG_PROGRESS));
    EXPECT_EQ(players.stats(0)->total, 0);
    bool p = false;
    EXPECT_FALSE(data->GetProgressParameter(0, "p", p));
    EXPECT_FALSE(data->GetSettingsChanged());
    EXPECT_FALSE(data->ResetToDefaultData(0, 0));
}

TEST(PlayerData, SaveStateCarriesTheCountAndEachPlayersStatistics)
{
    PersistenceScope scope;
    Players players(2);
    PlayerData* data = players.data();
    players.stats(0)->total = 11;
    players.stats(1)->total = 22;
    uint8_t buffer[64];
    scStream stream;
    stream.Initialize(buffer, sizeof buffer, 0);
    ASSERT_TRUE(data->SaveState(stream));
    uint32_t written = stream.GetDataSize();
    // One byte for the player count and four for each player's total make 9 bytes.
    EXPECT_EQ(written, 1u + 4 + 4);
    EXPECT_EQ(buffer[0], 2);

    players.stats(0)->total = players.stats(1)->total = 0;
    // Rewinds the stream to read back the 9 written bytes; without this it would stand at the end
    // of the data.
    stream.Reset(written);
    ASSERT_TRUE(data->LoadState(stream));
    EXPECT_EQ(players.stats(0)->total, 11);
    EXPECT_EQ(players.stats(1)->total, 22);

    // Fewer players now: the first is loaded, the mismatch is logged.
    Players one(1);
    tvk::test::LogCapture log;
    stream.Reset(written);
    // A saved count of 2 against one player is not a failure: the load still returns true and
    // player 0 gets 11.
    ASSERT_TRUE(one.data()->LoadState(stream));
    EXPECT_TRUE(log.contains("Less players are signed in than played the game!"));
    EXPECT_EQ(one.stats(0)->total, 11);

    // No room for, or no, count byte.
    scStream empty;
    empty.Initialize(buffer, 0, 0);
    EXPECT_FALSE(one.data()->SaveState(empty));
    empty.Reset(0);
    EXPECT_FALSE(one.data()->LoadState(empty));
}

}  // namespace
