// tvk-bake: the demo yard written by tvk-mkqew and baked in a copy of the demo data root, as the
// data build does: two bakes of the same level give the same bytes, the shots' decals are saved
// with the level, and whatever goes wrong (the shots file, the camera, a ray that meets another
// object or nothing, a shot outside the camera's view, a level that does not load whole) is
// refused with the level file left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "support/ChunkImage.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

namespace fs = std::filesystem;
using tvk::test::ChunkContent;
using tvk::test::ChunksOfImage;
using tvk::test::ReadWholeFile;
using tvk::test::RunCommand;
using tvk::test::ShellQuote;

constexpr const char* kYard = "maps/demo/yard.qew";
// Seconds a bake may take (the instrumented builds' bakes included).
constexpr int kBakeSeconds = 400;

int32_t I32(const std::vector<uint8_t>& a) { return a.size() == 4 ? int32_t(tvk::LoadLE32(a.data())) : -1; }
float F32(const std::vector<uint8_t>& a, size_t at = 0) { return a.size() >= at + 4 ? tvk::LoadLEFloat(a.data() + at) : 0.0f; }

// The placement of every object record by its name and id: the 64 bytes after the base record (the
// world's type array, type, id, name, link count, links, property count, three arrays a property).
std::map<std::string, std::vector<uint8_t>> PlacementsOf(const std::vector<ChunkContent>& chunks)
{
    std::map<std::string, std::vector<uint8_t>> placements;
    for (const ChunkContent& chunk : chunks) {
        if (chunk.name != "Object" || chunk.arrays.size() < 7) continue;
        const size_t at = 7 + 3 * size_t(std::max(I32(chunk.arrays[6]), 0));
        if (at >= chunk.arrays.size() || chunk.arrays[at].size() != 64) continue;
        const std::vector<uint8_t>& name = chunk.arrays[3];
        const std::string key = std::string(name.begin(), std::find(name.begin(), name.end(), uint8_t(0))) + " #" +
                                std::to_string(I32(chunk.arrays[2]));
        placements[key] = chunk.arrays[at];
    }
    return placements;
}

// The value array of the property `property` of the object record named `object`; empty when none.
std::vector<uint8_t> PropertyOf(const std::vector<ChunkContent>& chunks, const std::string& object, const std::string& property)
{
    for (const ChunkContent& chunk : chunks) {
        if (chunk.name != "Object" || chunk.arrays.size() < 7) continue;
        const std::vector<uint8_t>& name = chunk.arrays[3];
        if (std::string(name.begin(), std::find(name.begin(), name.end(), uint8_t(0))) != object) continue;
        const size_t count = size_t(std::max(I32(chunk.arrays[6]), 0));
        for (size_t i = 0; i < count && 7 + 3 * i + 2 < chunk.arrays.size(); ++i) {
            const std::vector<uint8_t>& key = chunk.arrays[7 + 3 * i];
            if (std::string(key.begin(), std::find(key.begin(), key.end(), uint8_t(0))) == property)
                return chunk.arrays[7 + 3 * i + 2];
        }
    }
    return {};
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A copy of the demo data root with the yard in it; the tools run on it.
class YardRoot {
public:
    YardRoot() { fs::copy(tvk::test::BinaryDir() / "demo_data", root.path(), fs::copy_options::recursive); }
    // The yard as tvk-mkqew writes it, before any bake: the tool's exit status.
    int WriteYard() const
    {
        return tvk::test::RunBuiltTool("tvk-mkqew", {"-data", (tvk::test::SourceDir() / "data").string(),
                                                     (tvk::test::SourceDir() / "data/maps/demo/yard.lvl").string(),
                                                     (root.path() / kYard).string()});
    }
    // tvk-bake on the yard with the shots file `hits` (its text); its exit status and its output.
    int Bake(const std::string& hits, std::string* output = nullptr) const
    {
        const fs::path file = root.path() / "shots.hits";
        root.write("shots.hits", hits);
        // A bake that never ends is a failure of its own, not the test's time running out.
        return RunCommand("env TVK_DATA_ROOT=" + ShellQuote(root.path().string()) + " timeout " +
                              std::to_string(kBakeSeconds) + " " +
                              ShellQuote((tvk::test::BinaryDir() / "tvk-bake").string()) + " " + kYard + " " +
                              ShellQuote(file.string()) + " 2>&1",
                          output);
    }
    std::vector<uint8_t> Yard() const { return ReadWholeFile(root.path() / kYard); }

    tvk::test::TempDir root;
};

std::string DemoShots()
{
    const std::vector<uint8_t> bytes = ReadWholeFile(tvk::test::SourceDir() / "data/maps/demo/yard.hits");
    return std::string(bytes.begin(), bytes.end());
}

// The yard as written and as baked with the demo shots, made once for the tests that read them
// (each tool start of the instrumented build is slow); the tests that run the tools again do so
// in roots of their own.
struct DemoBake {
    DemoBake()
    {
        writeStatus = yard.WriteYard();
        written = yard.Yard();
        if (writeStatus == 0) bakeStatus = yard.Bake(DemoShots(), &bakeOutput);
        baked = yard.Yard();
    }
    YardRoot yard;
    int writeStatus = -1, bakeStatus = -1;
    std::string bakeOutput;
    std::vector<uint8_t> written, baked;
};

class TvkBake : public ::testing::Test {
protected:
    static const DemoBake& Demo()
    {
        static const DemoBake demo;
        return demo;
    }
    // The written yard (not yet baked) in this test's root.
    void SetUp() override
    {
        ASSERT_EQ(Demo().writeStatus, 0);
        yard.root.write(kYard, Demo().written);
    }
    int Bake(const std::string& hits, std::string* output = nullptr) const { return yard.Bake(hits, output); }
    std::vector<uint8_t> Yard() const { return yard.Yard(); }

    YardRoot yard;
};

TEST_F(TvkBake, TwoBakesOfTheSameLevelGiveTheSameBytesWithTheShotsDecalsAndTheGrass)
{
    const std::vector<uint8_t>& written = Demo().written;
    ASSERT_EQ(Demo().bakeStatus, 0) << Demo().bakeOutput;
    const std::vector<uint8_t>& first = Demo().baked;
    // The tool writes the yard over a baked one, as a second data build would.
    yard.root.write(kYard, first);
    ASSERT_EQ(yard.WriteYard(), 0);
    ASSERT_EQ(Yard(), written);
    std::string output;
    ASSERT_EQ(Bake(DemoShots(), &output), 0) << output;
    const std::vector<uint8_t> second = Yard();
    EXPECT_NE(first, written);
    EXPECT_TRUE(first == second) << "two bakes of the same level differ";

    std::vector<std::string> names;
    const ChunkContent* decals = nullptr;
    const std::vector<ChunkContent> chunks = ChunksOfImage(first);
    for (const ChunkContent& chunk : chunks) {
        names.push_back(chunk.name);
        if (chunk.name == "Decals") decals = &chunk;
    }
    for (const char* name : {"Version", "Object", "LuaScriptSources", "Decals", "GrassDataAll", "GrassDataWii",
                             "BillboardGrassDataNG", "BillboardGrassDataWii", "WorldClipper"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    const std::vector<ChunkContent> before = ChunksOfImage(written);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Object"),
              std::count_if(before.begin(), before.end(), [](const ChunkContent& c) { return c.name == "Object"; }))
        << "every object of the level is written back";

    // The decals: one per shot, each the dirt's bullet hole laid onto the ground (object 10) with
    // its centre over the shot's point and its depth vector along the ground's normal.
    ASSERT_NE(decals, nullptr);
    const std::vector<std::vector<uint8_t>>& a = decals->arrays;
    const float shots[][2] = {{3.0f, 2.0f}, {-1.0f, 5.0f}, {-3.5f, 0.0f}};
    ASSERT_GE(a.size(), 1u);
    ASSERT_EQ(I32(a[0]), 3);
    size_t at = 1;
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("decal " + std::to_string(i));
        ASSERT_LE(at + 10, a.size());
        EXPECT_EQ(I32(a[at]), i);
        EXPECT_NEAR(F32(a[at + 1], 0), shots[i][0], 1e-4f);
        EXPECT_NEAR(F32(a[at + 1], 8), shots[i][1], 1e-4f);
        EXPECT_GT(F32(a[at + 2], 4), 0.0f) << "the depth vector is along the ground's normal";
        EXPECT_EQ(F32(a[at + 5]), 345600.0f) << "a shot's decal lasts until the level is reset";
        EXPECT_EQ(std::string(a[at + 7].begin(), a[at + 7].end()).find("materials\\demo\\bullet_hole.mtl"), 0u);
        EXPECT_EQ(I32(a[at + 8]), 1);
        EXPECT_EQ(I32(a[at + 9]), 10) << "on the ground";
        at += 10;
    }
}

// The bake's load runs the level's objects as the editor does, the dynamic ones too (the ragdoll
// lies 1.5 m above the ground, its crates higher): what it writes back is where the level placed
// them, to the byte. The soldiers, the walker and the player are the exception: their controllers
// keep a position and a yaw and build the matrix again from them, so their turned axes come back within
// the rounding of the yaw (the sine of pi as a float is not 0); their positions and up axes stay
// exact.
TEST_F(TvkBake, TheBakedLevelKeepsEveryObjectsPlacement)
{
    const std::map<std::string, std::vector<uint8_t>> before = PlacementsOf(ChunksOfImage(Demo().written));
    ASSERT_EQ(Demo().bakeStatus, 0) << Demo().bakeOutput;
    const std::map<std::string, std::vector<uint8_t>> after = PlacementsOf(ChunksOfImage(Demo().baked));
    ASSERT_NE(before.find("ragdoll #341"), before.end());
    ASSERT_EQ(after.size(), before.size());
    const auto row = [](const std::vector<uint8_t>& m, int r) {
        return std::to_string(F32(m, 16 * r)) + " " + std::to_string(F32(m, 16 * r + 4)) + " " +
               std::to_string(F32(m, 16 * r + 8));
    };
    int controlled = 0;
    for (const auto& [name, placement] : before) {
        const auto baked = after.find(name);
        ASSERT_NE(baked, after.end()) << name;
        if (name.rfind("soldier_", 0) == 0 || name.rfind("walker ", 0) == 0 || name.rfind("player ", 0) == 0) {
            ++controlled;
            for (int r = 0; r < 4; ++r) {
                const bool turned = r == 0 || r == 2;
                for (int c = 0; c < 4; ++c) {
                    const size_t at = size_t(16 * r + 4 * c);
                    if (turned) {
                        EXPECT_NEAR(F32(baked->second, at), F32(placement, at), 1e-6f) << name << " row " << r;
                    } else {
                        EXPECT_EQ(F32(baked->second, at), F32(placement, at)) << name << " row " << r;
                    }
                }
            }
            continue;
        }
        EXPECT_TRUE(baked->second == placement) << name << " moved from (" << row(placement, 3) << ") to ("
                                                << row(baked->second, 3) << "), its up axis from ("
                                                << row(placement, 1) << ") to (" << row(baked->second, 1) << ")";
    }
    EXPECT_EQ(controlled, 5);
}

// The yard's people load as the editor loads them (their skins' meshes post more uploads than
// the renderer's queue holds, which nothing drains in a bake) and the player keeps its weapon,
// which the bake knows from the data root's weapon list.
TEST_F(TvkBake, TheBakedLevelKeepsThePlayersWeapon)
{
    ASSERT_EQ(Demo().bakeStatus, 0) << Demo().bakeOutput;
    EXPECT_TRUE(Holds(PropertyOf(ChunksOfImage(Demo().written), "player", "Weapon"), "rifle_bolt"));
    EXPECT_TRUE(Holds(PropertyOf(ChunksOfImage(Demo().baked), "player", "Weapon"), "rifle_bolt"));
}

TEST_F(TvkBake, WhatCannotBeBakedIsRefusedAndTheLevelStaysAsItWas)
{
    struct Case {
        const char* what;
        std::string hits;
        const char* message;
    };
    const std::string camera = "camera \"yard_camera\"\n";
    const Case cases[] = {
        {"an unknown statement", camera + "shoot \"ground\" 0 3 -8 0 0 0\n", "line 2: unknown statement 'shoot'"},
        {"a hit without its six numbers", camera + "hit \"ground\" 0 3 -8 0 0\n", "line 2: hit needs six numbers"},
        {"no camera", "hit \"ground\" 3 2 0 3 0 2\n", "no camera named"},
        {"a camera the level lacks", "camera \"nowhere\"\nhit \"ground\" 3 2 0 3 0 2\n", "no camera \"nowhere\""},
        {"an object the level lacks", camera + "hit \"no_such_thing\" 3 2 0 3 0 2\n", "no object \"no_such_thing\""},
        {"a ray that meets a crate first", camera + "hit \"ground\" 4 3 -5 4 0 -2\n", "meets \"crate_fixed\" first"},
        {"a ray that meets nothing", camera + "hit \"ground\" 0 3 -8 0 5 0\n", "meets nothing"},
        {"a shot behind the camera", camera + "hit \"ground\" 0 2 -10 0 0 -12\n", "no decal was laid"},
    };
    const std::vector<uint8_t> written = Yard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        EXPECT_EQ(Bake(c.hits, &output), 1) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_TRUE(Yard() == written) << "the level file is left as it was";
    }

    // A level one of whose object records the engine does not read whole.
    std::vector<ChunkContent> chunks = ChunksOfImage(written);
    for (ChunkContent& chunk : chunks) {
        if (chunk.name != "Object") continue;
        chunk.arrays.resize(1);  // the type alone
        break;
    }
    const std::vector<uint8_t> damaged = tvk::test::BuildChunkFile(chunks).bytes;
    yard.root.write(kYard, damaged);
    std::string output;
    EXPECT_EQ(Bake(DemoShots(), &output), 1) << output;
    EXPECT_NE(output.find("does not load whole"), std::string::npos) << output;
    EXPECT_TRUE(Yard() == damaged);
}

}  // namespace
