/*
 * Takes saved games through real files in a temporary user folder, and through the checkpoint that
 * is held in memory. SaveGraph and LoadGraph run the whole sequence of a SavedGame, and the tests
 * compare the graph or the bytes on disk with the original. Other tests cover replacing a file, a
 * save that can't take its name, the result codes for unusable files, and the platform hooks of
 * ReadWriteFile. Checkpoint data and game mode are shared by the whole process, so they have to be
 * reset between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/FileObject.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "files/pc/ReadWriteFilePC.h"
#include "support/FileRoots.h"
#include "support/SaveGraphFixture.h"
#include "support/TestSupport.h"

using tvk::test::TempDir;
using tvk::test::TestGraph;

namespace fs = std::filesystem;

class SavedGameFileTest : public ::testing::Test {
protected:
    // Checkpoint data is static to ReadWriteFile and outlives the fixture. It is cleared before
    // and after a test so that one test's checkpoint can't be found by another.
    void SetUp() override { ReadWriteFile::ClearCheckPointData(); }
    void TearDown() override { ReadWriteFile::ClearCheckPointData(); }
    fs::path Path(const char* name) const { return m_roots.user().path() / name; }
    const TempDir& User() const { return m_roots.user(); }

    // Saves a graph under the name; the image is written through its storage side.
    static bool SaveGraph(const TestGraph& graph, const char* name)
    {
        SavedGame save;
        save.SetFileName(name);
        // The steps depend on this order: the chunks need an image opened for writing, Finalize
        // completes it, and WriteBuffer stores the completed image. The && chain stops at the
        // first failure, so an image that failed to build isn't stored.
        return save.InitializeForWriting() == 0 && graph.Save(save) && save.Finalize() == 0 &&
               save.GetRWF()->WriteBuffer() == 0;
    }
    // Returns 0 on success, the code of InitializeForReading if the file itself is refused, and 1
    // if the file opens but the graph in it doesn't load. A test that expects -1 or -256 therefore
    // knows the refusal came before any graph data was read.
    static int LoadGraph(TestGraph& graph, const char* name)
    {
        SavedGame save;
        save.SetFileName(name);
        int result = save.InitializeForReading();
        if (result != 0) return result;
        return graph.Load(save) ? 0 : 1;
    }

    tvk::test::FileRoots m_roots;
};

TEST_F(SavedGameFileTest, GraphRoundTripsThroughAFile)
{
    TestGraph original = TestGraph::Build({120, 3, 50, 9});
    ASSERT_TRUE(SaveGraph(original, "graph.qes"));
    // The file holds exactly the image that SaveToImage builds in memory, with nothing added on
    // the way to disk.
    EXPECT_EQ(tvk::test::ReadWholeFile(Path("graph.qes")), original.SaveToImage());
    TestGraph loaded;
    ASSERT_EQ(LoadGraph(loaded, "graph.qes"), 0);
    EXPECT_TRUE(loaded.Equals(original));
}

TEST_F(SavedGameFileTest, ALevelInGameModeStillWritesAndReadsItsSavedGames)
{
    // Game mode keeps level data from being opened mid-level; a checkpoint is written and read then.
    FileObject::SetGameMode(true);
    TestGraph original = TestGraph::Build({40, 2, 20, 3});
    const bool saved = SaveGraph(original, "checkpoint.qes");
    TestGraph loaded;
    const int result = LoadGraph(loaded, "checkpoint.qes");
    FileObject::SetGameMode(false);
    // The results are checked after game mode is off again. A failed ASSERT returns from the test
    // at once, and made earlier it would leave the mode on for the tests that follow.
    ASSERT_TRUE(saved);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(loaded.Equals(original));
}

TEST_F(SavedGameFileTest, RewritingReplacesTheWholeFileAndLeavesNoTemporaries)
{
    // The larger graph goes first, so that any tail of the old file left behind the shorter one
    // would show in the comparison.
    ASSERT_TRUE(SaveGraph(TestGraph::Build({300, 3, 300, 1}), "slot.qes"));
    TestGraph smaller = TestGraph::Build({3, 1, 2, 2});
    ASSERT_TRUE(SaveGraph(smaller, "slot.qes"));
    EXPECT_EQ(tvk::test::ReadWholeFile(Path("slot.qes")), smaller.SaveToImage());
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(User().path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(SavedGameFileTest, ASaveThatCannotTakeItsNameFailsAndKeepsWhatWasThere)
{
    // A folder holds the save's name: the written image can never be renamed over it.
    User().write("slot.qes/keep", std::string("kept"));
    EXPECT_FALSE(SaveGraph(TestGraph::Build({20, 2, 5, 1}), "slot.qes"));
    EXPECT_TRUE(fs::is_directory(Path("slot.qes")));
    // Counts the entries directly in the user folder; the one expected is the folder slot.qes
    // itself.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(User().path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";
}

TEST_F(SavedGameFileTest, CheckpointStaysInMemory)
{
    TestGraph original = TestGraph::Build({10, 2, 3, 4});
    EXPECT_FALSE(ReadWriteFile::CheckPointAvailable());
    // The bare name "checkpoint", without an extension, selects the copy in memory: the save
    // succeeds and no file of that name appears.
    ASSERT_TRUE(SaveGraph(original, "checkpoint"));
    EXPECT_TRUE(ReadWriteFile::CheckPointAvailable());
    EXPECT_FALSE(fs::exists(Path("checkpoint")));
    TestGraph loaded;
    ASSERT_EQ(LoadGraph(loaded, "checkpoint"), 0);
    EXPECT_TRUE(loaded.Equals(original));
    ReadWriteFile::ClearCheckPointData();
    // The earlier load doesn't matter here: once the data is cleared, the name gives -1, as a
    // missing file does.
    EXPECT_EQ(LoadGraph(loaded, "checkpoint"), -1);
}

// Two codes are told apart: -1 for a file that is missing or larger than the buffer, and -256 for
// one that is read but fails its checks, which includes an empty file.
TEST_F(SavedGameFileTest, MissingShortCorruptAndOversizedFilesAreRefused)
{
    TestGraph loaded;
    EXPECT_EQ(LoadGraph(loaded, "missing.qes"), -1);

    std::vector<uint8_t> image = TestGraph::Build({5, 1, 2, 3}).SaveToImage();
    User().write("short.qes", std::vector<uint8_t>(image.begin(), image.end() - 1));
    EXPECT_EQ(LoadGraph(loaded, "short.qes"), -256);
    // The image keeps its full length and differs in one bit, so here the length can't be the
    // reason for the refusal.
    image[20] ^= 0x40;
    User().write("flipped.qes", image);
    EXPECT_EQ(LoadGraph(loaded, "flipped.qes"), -256);
    User().write("huge.qes", std::vector<uint8_t>(ReadWriteFile::GLOBAL_BUFFER_SIZE + 1));
    EXPECT_EQ(LoadGraph(loaded, "huge.qes"), -1);
    User().write("empty.qes", std::vector<uint8_t>{});
    EXPECT_EQ(LoadGraph(loaded, "empty.qes"), -256);
}

TEST_F(SavedGameFileTest, ThePlatformSlotsDoNothingOnThePcAndAreVirtual)
{
    ReadWriteFilePC image("slots.qes", ReadWriteFile::MODE_WRITE);
    ASSERT_TRUE(image.AllocateBuffer(64));
    image.WriteData("abc", 3);
    image.SetAdditionalData("title", "text", "extra");
    image.StorePlatformSpecificData();
    image.RestorePlatformSpecificData();
    // The PC class reports 0 even though three bytes have been written; the written length comes
    // from getBuffer.
    EXPECT_EQ(image.GetFileSize(), 0u);
    uint32_t length = 0;
    const uint8_t* bytes = image.getBuffer(length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "abc") << "the image is unchanged";
    EXPECT_EQ(image.GetPosition(), 3u);

    // A platform's own image takes them over.
    struct PlatformImage : ReadWriteFile {
        using ReadWriteFile::ReadWriteFile;
        void SetAdditionalData(const char* a, const char* b, const char* c) override { calls += std::string(a) + b + c; }
        uint32_t GetFileSize() override { return 99; }
        void StorePlatformSpecificData() override { calls += "store"; }
        void RestorePlatformSpecificData() override { calls += "restore"; }
        std::string calls;
    } platform("p", ReadWriteFile::MODE_WRITE);
    // The calls go through a base reference, so the overrides are reached just because the
    // functions are virtual. Without that, calls would stay empty and the size would not be 99.
    ReadWriteFile& base = platform;
    base.SetAdditionalData("a", "b", "c");
    base.StorePlatformSpecificData();
    base.RestorePlatformSpecificData();
    EXPECT_EQ(base.GetFileSize(), 99u);
    EXPECT_EQ(platform.calls, "abcstorerestore");
}

TEST_F(SavedGameFileTest, ReadHeaderReadsTheStartOfAFile)
{
    User().write("list.qes", std::string("0123456789"));
    // ReadHeader opens the file named in its argument, not the one the object was made with.
    ReadWriteFilePC image("unused", ReadWriteFile::MODE_READ);
    char out[4] = {};
    uint32_t read = 99;
    EXPECT_TRUE(image.ReadHeader("list.qes", out, sizeof out, &read));
    EXPECT_EQ(read, 4u);
    // The four bytes fill the array and leave no room for a terminator, so the string is built
    // with an explicit length.
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_FALSE(image.ReadHeader("absent.qes", out, sizeof out, &read));
    // The count still held 4 from the read before, so 0 shows that a failed read resets it.
    EXPECT_EQ(read, 0u);
}
