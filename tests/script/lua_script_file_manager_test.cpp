/*
 * Checks the manager that keeps script files in a table, one object per name, and hands out
 * counted references to them. A load first looks for the normalised name in the table and reads
 * the chunk from disk only when it is absent, while get looks in the table alone. The tests then
 * follow lifetime: leaving the table and being deleted are separate events, and a held reference
 * delays only the second. The fixture builds the manager on the harness's loader, so the manager
 * has to be destroyed before the harness.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/LuaScriptFileManager.h"
#include "foundation/CRC32.h"
#include "script/luaScriptFile.h"
#include "support/ManagerHarness.h"

namespace {

using Ref = SPtrReference<luaScriptFile>;

// Uses the stored size and not a terminating zero, because a compiled chunk may contain zero
// bytes.
std::string Bytes(const Ref& file) { return std::string(file->GetBuffer(), file->GetBufferSize()); }

class LuaScriptFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<tvk::test::ManagerHarness>();
        files = std::make_unique<LuaScriptFileManager>(*harness->loader);
        // Written as .luo although the tests ask for .lua: the manager keeps the script's name but
        // reads the chunk file beside it.
        harness->write("scripts/m1/level.luo", "chunk");
    }
    void TearDown() override
    {
        files.reset();
        harness.reset();
    }

    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<LuaScriptFileManager> files;
};

TEST_F(LuaScriptFileManagerTest, TheManagerIsTheRuntimesScriptFileSourceWhileItLives)
{
    EXPECT_EQ(tvk::GetScriptFileSource(), files.get());
    files.reset();
    EXPECT_EQ(tvk::GetScriptFileSource(), nullptr);
}

TEST_F(LuaScriptFileManagerTest, EquivalentNamesGiveOneFileReadFromItsChunkFile)
{
    const Ref level = files->load("Scripts/M1/Level.lua", 1);
    ASSERT_FALSE(level.isNull());
    EXPECT_STREQ(level->GetName().c_str(), "scripts\\m1\\level.lua");
    EXPECT_EQ(Bytes(level), "chunk");
    EXPECT_EQ(level->GetResourceCategory(), 1u);
    EXPECT_FALSE(level->isTemporaryResource());
    EXPECT_EQ(level->state(), ResourceOwner::State::Loaded);
    // Changes the file behind the manager's back, so that a second read would show up in the
    // contents.
    harness->write("scripts/m1/level.luo", "changed on disk");
    for (const char* name : {"scripts\\m1\\level.lua", "SCRIPTS//M1//LEVEL.LUA"}) {
        EXPECT_EQ(files->load(name, 0).get(), level.get()) << name;
        EXPECT_EQ(files->get(name).get(), level.get()) << name;
    }
    // The hash must be taken from the normalised name, in lower case with backslashes.
    EXPECT_EQ(files->get(CalcStringCRC32("scripts\\m1\\level.lua")).get(), level.get());
    EXPECT_EQ(Bytes(level), "chunk") << "a registered file is not read again";
}

TEST_F(LuaScriptFileManagerTest, AFileThatCannotBeReadIsNotKeptAndGetNeverReads)
{
    EXPECT_TRUE(files->load("scripts/none.lua", 0).isNull());
    // The fixture did write this file, so a null result shows that get does not fall back to the
    // disk.
    EXPECT_TRUE(files->get("scripts/m1/level.lua").isNull());
    EXPECT_EQ(files->getCount(), 0);
}

TEST_F(LuaScriptFileManagerTest, LoadingFromMemoryReplacesTheChunkOfTheRegisteredFile)
{
    const Ref level = files->load("scripts/m1/level.lua", 0);
    // Loading over a registered name returns the same object with new contents, so earlier holders
    // see the new chunk too.
    EXPECT_EQ(files->load("Scripts/M1/Level.lua", "print(1)", 8, 0).get(), level.get());
    EXPECT_EQ(Bytes(level), "print(1)");
    const Ref fresh = files->load("console/line", "x = 2", 5, 1);
    EXPECT_EQ(Bytes(fresh), "x = 2");
    EXPECT_EQ(fresh->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(files->getCount(), 2);
}

TEST_F(LuaScriptFileManagerTest, AFileLeavesTheTableWithItsLastReferenceOnlyWhenMarked)
{
    Ref level = files->load("scripts/m1/level.lua", 0);
    level.reset();
    // Without the mark, the table keeps a file that nobody references.
    EXPECT_EQ(files->getCount(), 1);
    level = files->get("scripts/m1/level.lua");
    level->setDestroyOnRelease(true);
    level.reset();
    EXPECT_EQ(files->getCount(), 0);
}

// A file taken out of the table while referenced must stay readable (the sanitizer build checks
// that nothing is read after it is deleted, and that it is deleted in the end).
TEST_F(LuaScriptFileManagerTest, DestroyingTakesFilesOutAtOnceAndAHeldOneLivesUntilReleased)
{
    files->load("a", "1", 1, 1);
    files->load("b", "2", 1, 1);
    files->load("c", "3", 1, 0);
    Ref held = files->get("b");
    files->destroyCategory(1);
    // "a" and "b" were loaded into category 1 and "c" into 0, so one file remains.
    EXPECT_EQ(files->getCount(), 1);
    EXPECT_TRUE(files->get("b").isNull());
    EXPECT_EQ(Bytes(held), "2");
    held.reset();

    held = files->get("C");
    files->destroy("c");
    EXPECT_EQ(files->getCount(), 0);
    EXPECT_EQ(Bytes(held), "3");
    files->destroy("c");  // absent: nothing
    files->load("d", "4", 1, 0);
    Ref last = files->get("d");
    files->destroyAll();
    EXPECT_EQ(Bytes(last), "4");
}

}  // namespace
