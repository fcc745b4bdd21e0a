// The seed corpora of the player-data fuzz targets, made by the same builders as the tests' files,
// and read by the game's readers. With TVK_WRITE_CORPUS set the seeds are rewritten from the
// builders.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/SettingsData.h"
#include "core/pc/ProfileManagerPC.h"
#include "files/SavedGame.h"
#include "files/TextDatabase.h"
#include "files/TextLibraryWriter.h"
#include "support/PersistenceFixtures.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::NamedInput;

// Builds sample player files and passes them to the readers the game uses for settings, profiles,
// saves and texts. Check compares a target's stored seeds with freshly built bytes, then requires
// its ReadsAs function to accept them all. Those functions share one shape, bytes in and a bool
// out, and create a new reader object per call, so no state passes from one seed to the next.
// Packed copies the bytes out, so the result does not depend on the Config's lifetime.
std::vector<uint8_t> Packed(Config& config)
{
    const ConfigPackedData* packed = config.GetPackedData();
    return std::vector<uint8_t>(packed->data, packed->data + packed->size);
}

// Packs five settings groups into one config, one section per flag.
std::vector<uint8_t> SettingsBlob()
{
    SettingsData settings;
    Config config;
    // This order fixes the order in which sections are added: 128 comes before 64, so "Audio" goes
    // in ahead of "Network".
    for (uint32_t flag : {8u, 16u, 32u, 128u, 64u}) {
        std::unique_ptr<uint8_t[]> block;
        int32_t size = settings.GetSettingsData(flag, block);
        static const char* kNames[] = {"General", "Controls", "Graphics", "Network", "Audio"};
        int index = flag == 8 ? 0 : flag == 16 ? 1 : flag == 32 ? 2 : flag == 64 ? 3 : 4;
        config.SetSectionData(kNames[index], block.get(), size);
    }
    return Packed(config);
}

// The committed seeds are the builder's, and the reader takes every one of them (each is a file
// the game itself writes), so fuzzing starts past the reader's checks.
void Check(const std::string& target, const std::vector<NamedInput>& seeds,
           const std::function<bool(const std::vector<uint8_t>&)>& reads)
{
    std::set<std::string> names;
    for (const NamedInput& seed : seeds) {
        // The comparison is byte for byte, so a builder whose output changes fails here until the
        // stored seeds are rewritten.
        EXPECT_EQ(tvk::test::SyncSeedFile(target, seed.name, seed.bytes), seed.bytes) << target << "/" << seed.name;
        names.insert(seed.name);
    }
    // Comparing sets of names rather than counts makes a failure show which seed was refused.
    EXPECT_EQ(tvk::test::SeedsAccepted(target, {names.begin(), names.end()}, reads), names) << target;
}

bool ReadsAsConfig(const std::vector<uint8_t>& bytes)
{
    Config config;
    return config.UnpackData(bytes.data(), int32_t(bytes.size()));
}

// The seeds include a list without profiles, which must pass too, so the loader's result cannot be
// read as the number of profiles in the file.
bool ReadsAsProfileList(const std::vector<uint8_t>& bytes)
{
    ProfileManagerPC manager;
    return manager.LoadListFromBytes(bytes.data(), uint32_t(bytes.size())) > 0;
}

bool ReadsAsSaveMetadata(const std::vector<uint8_t>& bytes)
{
    SavedGame save;
    // Zero means success here, unlike the bool results of the calls below.
    if (save.InitializeForReading(bytes.data(), uint32_t(bytes.size())) != 0) return false;
    // The largest seed's 400-character title fits with its terminator.
    char text[512];
    uint8_t flags = 0;
    uint32_t type = 0;
    GameSessionID session;
    int32_t id = 0;
    // The metadata is read only if its chunk opened; Close then runs whichever of the two failed.
    const bool read = save.OpenChunk(SavedGame::METADATA_CHUNK) &&
                      save.ReadMetadata(text, sizeof text, &flags, &type, &session, &id);
    save.Close();
    return read;
}

bool ReadsAsTextLibrary(const std::vector<uint8_t>& bytes)
{
    TextDatabase database;
    return database.LoadFromMemory(bytes.data(), uint32_t(bytes.size()), 0, true);
}

TEST(PersistenceCorpus, SeedsFollowTheBuilders)
{
    Config stats;
    // The temporary vector lives until the end of this statement, so its pointer is valid for the
    // whole call.
    stats.SetSectionData("Stats", std::vector<uint8_t>(2040, 1).data(), 2040);
    // The profile list is also a seed here because it is stored in the config format; the next
    // target reads it as profiles.
    Check("config", {{"settings.dat", SettingsBlob()},
                     {"stats.dat", Packed(stats)},
                     {"profiles.dat", tvk::test::ProfileListFile({{0, "Default Profile"}, {1, "Ann"}}, 1)}},
          ReadsAsConfig);

    std::vector<std::pair<int, std::string>> full;
    // Sixteen profiles with falling ids, from 15 for "Player 0" to 0 for "Player 15", so position
    // and id differ.
    for (int i = 0; i < 16; ++i) full.emplace_back(15 - i, "Player " + std::to_string(i));
    Check("profile_list", {{"one.dat", tvk::test::ProfileListFile({{0, "Default Profile"}}, 0)},
                           {"full.dat", tvk::test::ProfileListFile(full, 7)},
                           {"empty.dat", tvk::test::ProfileListFile({}, 0)}},
          ReadsAsProfileList);

    Check("save_metadata", {{"checkpoint.qes", tvk::test::SavedGameFile("[3] - Checkpoint", "map1_part2", 3, 2)},
                            {"quick.qes", tvk::test::SavedGameFile("[1] - QUICKSAVE - Range", "range_part1", 1, 1)},
                            {"largest.qes", tvk::test::SavedGameFile(std::string(400, 't'), std::string(81, 'm'), 9, 0)}},
          ReadsAsSaveMetadata);

    // The ids are out of order, and the texts include an empty one and a character that takes two
    // UTF-16 units.
    std::vector<tvk::TextLibraryEntry> texts = {
        {243, "MSG_SIGN_IN", u"Sign in?"}, {302, "OPT_1", u"1x"}, {310, "MSG_CURRENT", u"You can't delete it!"},
        {100091, "MENU", u"Change profile"}, {7, "UNICODE", u"\u00e4\U0001F600"}, {8, "EMPTY", u""},
    };
    // One bucket holds all six entries, four buckets force at least two entries to share, and the
    // empty library has no buckets at all.
    Check("text_library", {{"one_bucket.eng", tvk::WriteTextLibrary(texts, 1)},
                           {"four_buckets.eng", tvk::WriteTextLibrary(texts, 4)},
                           {"empty.eng", tvk::WriteTextLibrary({}, 0)}},
          ReadsAsTextLibrary);
}

}  // namespace
