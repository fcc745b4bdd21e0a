// Runs the built tvk-mkqew tool and reads its levels back through the engine; runs tvk-chunkdump
// on a level written by the engine to see the records laid out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "objects/BoxTrigger.h"
#include "objects/DamageZone.h"
#include "objects/ObjectFactory.h"
#include "objects/RadialTrigger.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"
#include "world/LevelDescription.h"
#include "world/World.h"

namespace fs = std::filesystem;

namespace {

// Runs a tool of this build; its exit status, and its standard output and error in `output`.
int RunTool(const char* tool, const std::vector<std::string>& args, std::string* output = nullptr)
{
    std::string command = tvk::test::ShellQuote((tvk::test::BinaryDir() / tool).string());
    for (const std::string& arg : args) command += " " + tvk::test::ShellQuote(arg);
    return tvk::test::RunCommand(command + " 2>&1", output);
}

}  // namespace

TEST(TvkMkqew, WritesTheVersionAndScriptSourcesOfADescription)
{
    tvk::test::TempDir dir;
    const fs::path description = dir.write("level.txt", std::string("# no objects yet\nversion 45\n"
                                                                    "script 7 \"intro\"\n  print(\"hi\")\nendscript\n"));
    const fs::path level = dir.path() / "out" / "level.qew";
    std::string output;
    ASSERT_EQ(RunTool("tvk-mkqew", {description.string(), level.string()}, &output), 0) << output;

    tvk::platform::SetDataRoot(level.parent_path().string());
    tvk::platform::SetUserRoot(level.parent_path().string());
    {
        UChunkFile file("level.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(tvk::ReadLevelVersion(&file), 45u);
        ASSERT_TRUE(file.OpenChunk("LuaScriptSources", UChunkFile::kAnyId, COT_NAME));
        uint8_t id[4];
        ASSERT_TRUE(file.GetNextArray(id, 4));
        EXPECT_EQ(id[0], 7);
        char* name = nullptr;
        char* text = nullptr;
        ASSERT_TRUE(file.GetNextString(name));
        ASSERT_TRUE(file.GetNextString(text));
        EXPECT_STREQ(name, "intro");
        EXPECT_STREQ(text, "  print(\"hi\")\n");
        delete[] name;
        delete[] text;
        EXPECT_FALSE(file.ChunkExists("Object"));
        EXPECT_TRUE(file.ChunkExists("SoundBank"));
    }
    tvk::platform::ResetRoots();
    EXPECT_FALSE(fs::exists(level.string() + ".part"));
}

TEST(TvkMkqew, RefusesClassesTheEngineDoesNotCreateAndLeavesNoFile)
{
    tvk::test::TempDir dir;
    const fs::path description = dir.write("bad.txt", std::string("version 43\nobject Mesh 1 \"crate\"\nend\n"));
    const fs::path level = dir.path() / "bad.qew";
    std::string output;
    EXPECT_EQ(RunTool("tvk-mkqew", {description.string(), level.string()}, &output), 1);
    EXPECT_NE(output.find("line 2: unknown class 'Mesh'"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(level));
    EXPECT_FALSE(fs::exists(level.string() + ".part"));

    const fs::path broken = dir.write("broken.txt", std::string("object\n"));
    EXPECT_EQ(RunTool("tvk-mkqew", {broken.string(), level.string()}, &output), 1);
    EXPECT_NE(output.find("line 1: object takes a class"), std::string::npos) << output;
    EXPECT_EQ(RunTool("tvk-mkqew", {}, &output), 2);
}

TEST(TvkMkqew, WritesTriggersAndDamageZonesThatLoadBack)
{
    tvk::test::TempDir dir;
    const fs::path description = dir.write(
        "triggers.txt", std::string("version 43\n"
                                    "object BoxTrigger 1 \"gate\"\n property \"TriggerOnce\" true\n"
                                    " property \"ZBase\" 4\n position 1 0 0\nend\n"
                                    "object RadialTrigger 2\n property \"Range\" 2.5\n property \"Exclusive\" true\nend\n"
                                    "object DamageZone 3 \"fire\"\n property \"Damage Type\" 1\n"
                                    " property \"Time Interval\" 0.5\n link 1 out\nend\n"));
    const fs::path level = dir.path() / "triggers.qew";
    std::string output;
    ASSERT_EQ(RunTool("tvk-mkqew", {description.string(), level.string()}, &output), 0) << output;

    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    tvk::platform::SetDataRoot(dir.path().string());
    tvk::platform::SetUserRoot(dir.path().string());
    {
        World world(true);
        UChunkFile file("triggers.qew", CFM_READ);
        ASSERT_TRUE(file.IsValid());
        world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
        auto* gate = dynamic_cast<BoxTrigger*>(BaseObject::GetObjectFromID(1));
        auto* ring = dynamic_cast<RadialTrigger*>(BaseObject::GetObjectFromID(2));
        auto* fire = dynamic_cast<DamageZone*>(BaseObject::GetObjectFromID(3));
        ASSERT_NE(gate, nullptr);
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(fire, nullptr);
        EXPECT_TRUE(gate->GetTriggerOnce());
        EXPECT_FLOAT_EQ(gate->GetHalfExtentZ(), 4.0f);
        EXPECT_FLOAT_EQ(gate->GetPosition().x, 1.0f);
        EXPECT_FLOAT_EQ(ring->GetRange(), 2.5f);
        EXPECT_TRUE(ring->GetExclusive());
        EXPECT_EQ(fire->GetDamageType(), 1u);
        EXPECT_FLOAT_EQ(fire->GetMaxDamage(), 10.0f) << "the fire preset";
        EXPECT_FLOAT_EQ(fire->GetTimeInterval(), 0.5f) << "written after the type";
        EXPECT_EQ(fire->GetLinkedObject(0), gate);
    }
    tvk::platform::ResetRoots();
}

TEST(TvkChunkdump, ShowsTheLevelObjectRecordsArrayByArray)
{
    tvk::test::ObjectStatics statics;
    tvk::test::FileRoots roots;
    tvk::LevelSource source;
    std::string error;
    ASSERT_TRUE(tvk::ParseLevelSource("version 43\nobject TestObject 10 \"gate\"\n link 11 out\n link 12 in helper 12\nend\n"
                                      "object TestObject 11\nend\nobject TestObject 12\nend\n",
                                      source, error))
        << error;
    {
        UChunkFile file("level.qew", CFM_WRITE);
        ASSERT_TRUE(tvk::WriteLevel(source, file, error)) << error;
        ASSERT_TRUE(file.CloseChunkFile());
    }
    std::string output;
    ASSERT_EQ(RunTool("tvk-chunkdump", {"-p", "4", (roots.user().path() / "level.qew").string()}, &output), 0) << output;
    // The gate's "Object" chunk: type (world), type, id, name, link count, links, property count,
    // then name, type code and text of each property.
    const char* expected[] = {
        "chunk 1 \"Object\" id 0, 16 arrays",
        "  [0] 4 bytes   c8 00 00 00",
        "  [1] 4 bytes   c8 00 00 00",
        "  [2] 4 bytes   0a 00 00 00",
        "  [3] 5 bytes   67 61 74 65",
        "  [4] 4 bytes   02 00 00 00",
        "  [5] 24 bytes   0b 00 00 00",
        "  [6] 4 bytes   03 00 00 00",
        "  [7] 17 bytes   30 20 45 78",
        "  [8] 4 bytes   07 00 00 00",
        "  [9] 3 bytes   33 31 00",
        "  [10] 17 bytes   41 75 74 68",
        "  [11] 4 bytes   09 00 00 00",
        "  [12] 1 bytes   00",
        "chunk 2 \"Object\" id 0, 16 arrays",
        "  [4] 4 bytes   01 00 00 00",
    };
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing: " << line << "\n" << output;
        at = found;
    }
}
