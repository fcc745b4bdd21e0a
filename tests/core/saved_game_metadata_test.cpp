// The "MetaData" chunk that opens every saved game and checkpoint: its byte layout, its CRC, and
// reading it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "support/PersistenceFixtures.h"

namespace {

TEST(SavedGameMetadata, FieldsSitAtTheirFileOffsets)
{
    std::vector<uint8_t> file = tvk::test::SavedGameFile("T", "map_part1", 77, SavedGame::SAVE_QUICK);
    const uint8_t* b = file.data();
    // The 31 fixed bytes are the start marker, identifier, type and four session bytes (16), the
    // flags byte (1), two length words (8), two string terminators (2) and the end marker (4).
    // With texts of 1 and 9 characters the block takes 41 bytes.
    const uint32_t m = 31 + 1 + 9;
    EXPECT_EQ(tvk::LoadLE32(b + 12), CalcStringCRC32("MetaData"));
    EXPECT_EQ(tvk::LoadLE32(b + 16), 8 + m) << "chunk size: size word, CRC and the block";
    EXPECT_EQ(tvk::LoadLE32(b + 24), m);
    EXPECT_EQ(tvk::LoadLE32(b + 28), ~CRC32Update(0xFFFFFFFFu, b + 32, int32_t(m)));
    EXPECT_EQ(tvk::LoadLE32(b + 32), 0x79ABCDE0u);
    EXPECT_EQ(tvk::LoadLE32(b + 36), 77u);
    EXPECT_EQ(tvk::LoadLE32(b + 40), SavedGame::SAVE_QUICK);
    EXPECT_EQ(std::vector<uint8_t>(b + 44, b + 48), (std::vector<uint8_t>{1, 2, 3, 4})) << "the session's first 4 bytes";
    EXPECT_EQ(b[48], 7);
    EXPECT_EQ(tvk::LoadLE32(b + 49), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 53)), "T");
    EXPECT_EQ(tvk::LoadLE32(b + 54 + 1), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 58 + 1)), "map_part1");
    EXPECT_EQ(tvk::LoadLE32(b + 59 + 1 + 9), 0x89ABCDE0u);
    // 28 + 41 = 69 is the same place as 59 + 1 + 9 above, so a reader can find the end marker from
    // the size word alone, without walking through the strings.
    EXPECT_EQ(tvk::LoadLE32(b + 28 + m), 0x89ABCDE0u);
}

TEST(SavedGameMetadata, ReadsBackTheFieldsAndTheTextWhateverTheTitlesLength)
{
    // 300 is far more than the 32 bytes of the buffer, and 0 leaves just the terminator to skip.
    for (size_t title_length : {size_t(0), size_t(5), size_t(300)}) {
        std::vector<uint8_t> file = tvk::test::SavedGameFile(std::string(title_length, 't'), "level_part2", -3, 2);
        SavedGame save;
        ASSERT_EQ(save.InitializeForReading(file.data(), uint32_t(file.size())), 0);
        ASSERT_TRUE(save.OpenChunk("MetaData"));
        char text[32] = "unchanged";
        uint8_t flags = 0;
        uint32_t type = 0;
        GameSessionID session;
        int32_t id = 0;
        ASSERT_TRUE(save.ReadMetadata(text, sizeof text, &flags, &type, &session, &id));
        EXPECT_STREQ(text, "level_part2") << "a title longer than the buffer is skipped, not read as the text";
        EXPECT_EQ(flags, 7);
        EXPECT_EQ(type, 2u);
        EXPECT_EQ(id, -3);
        EXPECT_EQ(session.bytes[3], 4);
        EXPECT_EQ(session.bytes[4], 0) << "only four session bytes are stored";

        char tiny[4] = "abc";
        // Opening the chunk again puts reading back at its start; the first call has already gone
        // through the block.
        ASSERT_TRUE(save.OpenChunk("MetaData"));
        // Null is accepted for every value the caller doesn't want.
        EXPECT_TRUE(save.ReadMetadata(tiny, sizeof tiny, nullptr, nullptr, nullptr, nullptr));
        EXPECT_STREQ(tiny, "") << "a text that does not fit is not half read";
        ASSERT_TRUE(save.CloseChunk());
        EXPECT_FALSE(save.ReadMetadata(text, sizeof text, &flags, &type, &session, &id)) << "no chunk open";
    }
}

// Writing is refused before the save is initialized and again while no chunk is open. Null strings
// are stored as empty ones, so the chunk holds its 8 leading bytes and the 31 fixed ones.
TEST(SavedGameMetadata, WritingNeedsAnOpenChunk)
{
    SavedGame save;
    EXPECT_FALSE(save.WriteMetadata("t", "x", 0, 0, GameSessionID{}, 1));
    ASSERT_EQ(save.InitializeForWriting(), 0);
    EXPECT_FALSE(save.WriteMetadata("t", "x", 0, 0, GameSessionID{}, 1));
    ASSERT_TRUE(save.CreateChunk("MetaData"));
    EXPECT_TRUE(save.WriteMetadata(nullptr, nullptr, 0, 0, GameSessionID{}, 1));
    EXPECT_EQ(save.GetChunkSize(), 8u + 31);
}

TEST(SavedGameMetadata, FilePathAndCheckpointNames)
{
    SavedGame save;
    save.SetFilePath("Profiles\\Profile00\\x.qes");
    EXPECT_STREQ(save.GetFilePath(), "Profiles\\Profile00\\x.qes");
    // Null clears the path, and reading it back gives an empty string instead of a null pointer.
    save.SetFilePath(nullptr);
    EXPECT_STREQ(save.GetFilePath(), "");
    // The suffix goes between "checkpoint" and the extension, and the folder is joined on with a
    // backslash.
    EXPECT_EQ(tvk::CheckpointFileName("Profiles\\Profile03", "_hunt"), "Profiles\\Profile03\\checkpoint_hunt.qes");
    EXPECT_EQ(tvk::CheckpointFileName("save", ""), "save\\checkpoint.qes");
}

}  // namespace
