// Script files: the resource that holds a script's bytes, read from the compiled file of a
// script name, or handed over in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/SPtrReference.h"
#include "script/luaScriptFile.h"
#include "support/FileRoots.h"

TEST(ScriptFile, ARequestForALuaNameReadsTheCompiledFile)
{
    tvk::test::FileRoots roots;
    roots.data().write("maps/m1/scripts/m1.luo", "return 'compiled'");
    roots.data().write("noext", "plain");
    EXPECT_STREQ(luaScriptFile::ChunkFileName("maps\\m1\\scripts\\m1.lua").c_str(), "maps\\m1\\scripts\\m1.luo");

    std::unique_ptr<luaScriptFile> file = luaScriptFile::CreateLoaded("Maps\\M1\\Scripts\\m1.lua", 1);
    ASSERT_TRUE(file);
    EXPECT_STREQ(file->GetName().c_str(), "maps\\m1\\scripts\\m1.lua");
    EXPECT_EQ(std::string(file->GetBuffer(), file->GetBufferSize()), "return 'compiled'");
    EXPECT_EQ(file->getSize(), 17u);
    EXPECT_EQ(file->GetResourceCategory(), 1u);
    ASSERT_TRUE(luaScriptFile::CreateLoaded("noext", 0));

    luaScriptFile missing(0);
    missing.SetName("scripts\\missing.lua");
    EXPECT_FALSE(missing.LoadFromFile());
    EXPECT_TRUE(missing.isError());
    luaScriptFile unnamed(0);
    EXPECT_FALSE(unnamed.LoadFromFile());
    EXPECT_FALSE(unnamed.isError());
}

TEST(ScriptFile, SourceHandedOverIsKeptWithATerminatorAndUnloads)
{
    luaScriptFile file(2);
    file.SetSource("abc", 3);
    EXPECT_EQ(file.GetBufferSize(), 3u);
    EXPECT_STREQ(file.GetBuffer(), "abc");
    EXPECT_TRUE(file.Unload());
    EXPECT_EQ(file.GetBuffer(), nullptr);
    EXPECT_EQ(file.GetBufferSize(), 0u);
    EXPECT_EQ(file.getSize(), 0u);
}

TEST(ScriptFile, AReleasedFileMarkedForDestructionIsDeletedWithoutAManager)
{
    auto* file = new luaScriptFile(1);
    {
        SPtrReference<luaScriptFile> ref(file);
        SPtrReference<luaScriptFile> second(ref);
        EXPECT_EQ(file->GetReferenceCount(), 2);
    }
    EXPECT_EQ(file->GetReferenceCount(), 0);  // still alive: not marked
    file->setDestroyOnRelease(true);
    {
        SPtrReference<luaScriptFile> ref(file);
    }
    // Deleted by the release; the sanitizer builds would report a leak otherwise.
}
