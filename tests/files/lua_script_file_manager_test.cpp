/*
 * Exercises a script file manager over a test resource kind that counts its reads and its live
 * objects. Each test starts with a fresh harness and one chunk on disk, drives the manager through
 * load, get and destroy, and compares pointers, the table's count and the two counters. Teardown
 * drops the manager and then the harness before it expects no live object, so a leaked reference
 * fails the test that caused it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/LuaScriptFileManager.h"
#include "foundation/CRC32.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace {

using tvk::test::TestScriptFile;
using ScriptFiles = tvk::BasicLuaScriptFileManager<TestScriptFile>;
using Ref = SPtrReference<TestScriptFile>;

class LuaScriptFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestScriptFile::s_reads = 0;
        harness = std::make_unique<tvk::test::ManagerHarness>();
        files = std::make_unique<ScriptFiles>(*harness->loader);
        // The tests ask for level.lua while the disk holds level.luo: the registered name keeps
        // .lua, and the read finds the other extension.
        harness->write("scripts/m1/level.luo", "chunk");
    }
    void TearDown() override
    {
        files.reset();
        harness.reset();
        EXPECT_EQ(TestScriptFile::s_live, 0);
    }

    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<ScriptFiles> files;
};

TEST_F(LuaScriptFileManagerTest, EquivalentNamesGiveOneFileReadOnce)
{
    const Ref level = files->load("Scripts/M1/Level.lua", 1);
    ASSERT_FALSE(level.isNull());
    EXPECT_STREQ(level->GetName(), "scripts\\m1\\level.lua");
    EXPECT_EQ(level->bytes(), "chunk");
    EXPECT_EQ(level->GetResourceCategory(), 1u);
    EXPECT_FALSE(level->isTemporaryResource());
    for (const char* name : {"scripts\\m1\\level.lua", "SCRIPTS//M1//LEVEL.LUA"}) {
        EXPECT_EQ(files->load(name, 0).get(), level.get()) << name;
        EXPECT_EQ(files->get(name).get(), level.get()) << name;
    }
    // The key is the CRC of the normalized name, so a caller that hashes a name itself must first
    // lower its case and use single backslashes.
    EXPECT_EQ(files->get(CalcStringCRC32("scripts\\m1\\level.lua")).get(), level.get());
    EXPECT_EQ(TestScriptFile::s_reads, 1);
}

TEST_F(LuaScriptFileManagerTest, AFileThatCannotBeReadIsNotKeptAndGetNeverReads)
{
    EXPECT_TRUE(files->load("scripts/none.lua", 0).isNull());
    EXPECT_TRUE(files->get("scripts/m1/level.lua").isNull());
    EXPECT_EQ(files->getCount(), 0);
    // The one read is the failed attempt at none.lua; get added none, although level.luo exists on
    // disk.
    EXPECT_EQ(TestScriptFile::s_reads, 1);
}

TEST_F(LuaScriptFileManagerTest, LoadingFromMemoryReplacesTheChunkOfTheRegisteredFile)
{
    const Ref level = files->load("scripts/m1/level.lua", 0);
    EXPECT_EQ(files->load("Scripts/M1/Level.lua", "print(1)", 8, 0).get(), level.get());
    EXPECT_EQ(level->bytes(), "print(1)");
    const Ref fresh = files->load("console/line", "x = 2", 5, 1);
    EXPECT_EQ(fresh->bytes(), "x = 2");
    EXPECT_EQ(fresh->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(files->getCount(), 2);
    // Only the first load went to disk. Chunks given from memory, whether for a known or a new
    // name, leave the counter alone.
    EXPECT_EQ(TestScriptFile::s_reads, 1);
}

TEST_F(LuaScriptFileManagerTest, AFileMarkedDestroyOnReleaseLeavesTheTableWithItsLastReference)
{
    Ref level = files->load("scripts/m1/level.lua", 0);
    level->setDestroyOnRelease(true);
    level.reset();
    EXPECT_EQ(files->getCount(), 0);
    EXPECT_EQ(TestScriptFile::s_live, 0);
}

TEST_F(LuaScriptFileManagerTest, AReleasedFileThatIsNotMarkedStays)
{
    // The returned reference dies at the end of this statement, so only the manager still holds
    // the file.
    files->load("scripts/m1/level.lua", 0);
    EXPECT_EQ(files->getCount(), 1);
    EXPECT_EQ(TestScriptFile::s_live, 1);
}

TEST_F(LuaScriptFileManagerTest, DestroyingTakesFilesOutAtOnceAndAHeldOneLivesUntilReleased)
{
    files->load("a", "1", 1, 1);
    files->load("b", "2", 1, 1);
    files->load("c", "3", 1, 0);
    Ref held = files->get("b");
    // Takes out a and b, leaving c in the table. Since held still refers to b, two objects live
    // on: b and c.
    files->destroyCategory(1);
    EXPECT_EQ(files->getCount(), 1);
    EXPECT_TRUE(files->get("b").isNull());
    EXPECT_EQ(held->bytes(), "2");
    EXPECT_EQ(TestScriptFile::s_live, 2);
    held.reset();
    EXPECT_EQ(TestScriptFile::s_live, 1);

    files->destroy("C");
    EXPECT_EQ(files->getCount(), 0);
    EXPECT_EQ(TestScriptFile::s_live, 0);
    files->destroy("c");  // absent: nothing
}

}  // namespace
