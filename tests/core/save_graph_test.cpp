/*
 * Checks that a graph of nodes survives being saved to a signed image and loaded back, and that
 * damaged images are refused. Split takes an image apart into named chunks and Join signs a new
 * image from them, so a test can edit one table and still give the loader a container whose
 * signature fits. Loads then tells whether a fresh graph accepts the result. The last test keeps
 * the fuzz corpus on disk equal to the seeds the fixture makes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files/ReadWriteFile.h"
#include "files/SaveStreamTables.h"
#include "files/SavedGame.h"
#include "base/ByteOrder.h"
#include "support/SaveGraphFixture.h"
#include "support/TestSupport.h"

using tvk::test::GraphShape;
using tvk::test::TestGraph;

namespace {

// Join writes in this order, so it is the chunk order of the rebuilt files; Split uses the same
// names for its lookups.
const char* const kChunkOrder[] = {"Graph", "NodesA", "NodesB", "Strings", "Flags"};

using Chunks = std::map<std::string, std::vector<uint8_t>>;

// The data of each chunk of a graph file.
Chunks Split(const std::vector<uint8_t>& image)
{
    Chunks chunks;
    SavedGame save;
    EXPECT_EQ(save.InitializeForReading(image.data(), uint32_t(image.size())), 0);
    for (const char* name : kChunkOrder) {
        // No chunk can be larger than the image that holds it, so the image's size is room enough.
        std::vector<uint8_t> data(image.size());
        int size = save.LoadChunk(name, data.data(), int(data.size()));
        // A negative result from LoadChunk becomes size 0, so a chunk that can't be loaded gives
        // an empty entry, not an absent one. Join would write that entry as an empty chunk; to
        // leave a chunk out, a test has to erase its key.
        data.resize(size_t(std::max(size, 0)));
        chunks[name] = data;
    }
    return chunks;
}

// A signed file of the given chunks in save order; a chunk missing from the map is left out.
std::vector<uint8_t> Join(const Chunks& chunks)
{
    SavedGame save;
    EXPECT_EQ(save.InitializeForWriting(), 0);
    for (const char* name : kChunkOrder) {
        auto it = chunks.find(name);
        if (it != chunks.end()) {
            EXPECT_TRUE(save.SaveChunk(name, it->second.data(), int(it->second.size())));
        }
    }
    EXPECT_EQ(save.Finalize(), 0);
    uint32_t length = 0;
    // The bytes are copied out while save is still alive, so the returned vector doesn't depend on
    // it.
    const uint8_t* data = save.GetRWF()->getBuffer(length);
    return std::vector<uint8_t>(data, data + length);
}

bool Loads(const std::vector<uint8_t>& image)
{
    // A new graph for each call, so nothing restored from an earlier image can hide a failure.
    TestGraph graph;
    return graph.LoadFromImage(image.data(), image.size());
}

}  // namespace

TEST(SaveGraph, GraphsRoundTripThroughSavedGameChunks)
{
    // The shapes run from an empty graph to 2000 nodes, with counts on both sides of 254, where a
    // count grows from one byte to three.
    const GraphShape shapes[] = {{0, 0, 1, 1}, {1, 1, 1, 2}, {2, 0, 2, 3}, {9, 3, 4, 4}, {300, 3, 300, 5}, {2000, 4, 700, 6}};
    for (const GraphShape& shape : shapes) {
        TestGraph original = TestGraph::Build(shape);
        std::vector<uint8_t> image = original.SaveToImage();
        ASSERT_FALSE(image.empty()) << shape.nodes;
        TestGraph loaded;
        ASSERT_TRUE(loaded.LoadFromImage(image.data(), image.size())) << shape.nodes;
        EXPECT_TRUE(loaded.Equals(original)) << shape.nodes;
        // Saving what was loaded gives the same file.
        EXPECT_EQ(loaded.SaveToImage(), image) << shape.nodes;
    }
}

TEST(SaveGraph, TableChunksHoldTheCountsAndTheTexts)
{
    // The leading count of 300 is stored as the marker 255 and then 300 as a 16-bit little-endian
    // word. The string count follows in the same form, which puts its marker at offset 3 and its
    // value at offset 4.
    TestGraph graph = TestGraph::Build({300, 2, 300, 5});
    Chunks chunks = Split(graph.SaveToImage());
    const std::vector<uint8_t>& strings = chunks["Strings"];
    // 300 objects and more than 254 strings: both counts take the three-byte form.
    ASSERT_GE(strings.size(), 6u);
    EXPECT_EQ(strings[0], 255);
    EXPECT_EQ(tvk::LoadLE16(&strings[1]), 300);
    EXPECT_EQ(strings[3], 255);
    EXPECT_GT(tvk::LoadLE16(&strings[4]), 254);
    EXPECT_EQ(strings.back(), 0);
    // Flags: the clock's pause flag plus two per node.
    const std::vector<uint8_t>& flags = chunks["Flags"];
    ASSERT_EQ(flags[0], 255);
    EXPECT_EQ(tvk::LoadLE16(&flags[1]), 601);
    // 601 flags are 1 + 2 * 300. Packed eight to a byte they take (601 + 7) / 8 = 76 bytes, after
    // the three bytes of the count.
    EXPECT_EQ(flags.size(), 3u + (601 + 7) / 8);
}

TEST(SaveGraph, MalformedTablesAndReferencesFailTheLoad)
{
    const std::vector<uint8_t> good = TestGraph::Build({9, 3, 4, 4}).SaveToImage();
    const Chunks base = Split(good);
    // The undamaged chunks must load after a Split and Join, or the refusals below would prove
    // nothing about the damage.
    ASSERT_TRUE(Loads(Join(base)));
    const uint8_t object_count = base.at("Strings")[0];
    // With 9 objects the count fits one byte, so the string count sits at offset 1. The cases that
    // edit Strings[0] and Strings[1] rely on this.
    ASSERT_EQ(object_count, 9);

    struct Case {
        const char* what;
        void (*damage)(Chunks&);
    };
    // Each case breaks one rule and leaves the rest intact. Nine nodes read 1 + 2 * 9 = 19 flags,
    // which take 3 bytes; the case with 24 flags also has 3 bytes, so its size agrees with its
    // count and just the number of flags read can give it away. The count {255, 9} announces a
    // 16-bit value but holds one byte of it.
    const Case cases[] = {
        {"no Strings chunk", [](Chunks& c) { c.erase("Strings"); }},
        {"no Flags chunk", [](Chunks& c) { c.erase("Flags"); }},
        {"no nodes chunk", [](Chunks& c) { c.erase("NodesB"); }},
        {"a byte after the last string", [](Chunks& c) { c["Strings"].push_back('x'); }},
        {"last string unterminated", [](Chunks& c) { c["Strings"].pop_back(); }},
        {"more strings counted than present", [](Chunks& c) { c["Strings"][1] += 1; }},
        {"strings chunk cut inside its counts", [](Chunks& c) { c["Strings"] = {255, 9}; }},
        {"fewer objects than nodes", [](Chunks& c) { c["Strings"][0] = 8; }},
        {"flag bytes missing", [](Chunks& c) { c["Flags"].pop_back(); }},
        {"flag bytes extra", [](Chunks& c) { c["Flags"].push_back(0); }},
        {"fewer flags than read", [](Chunks& c) { c["Flags"] = {8, 0xFF}; }},
        {"more flags than read", [](Chunks& c) { c["Flags"] = {24, 0xFF, 0xFF, 0xFF}; }},
        {"node object index beyond the table", [](Chunks& c) { tvk::StoreLE16(c["NodesA"].data(), 10); }},
        {"node object index 0", [](Chunks& c) { tvk::StoreLE16(c["NodesA"].data(), 0); }},
        {"two nodes in one slot", [](Chunks& c) { tvk::StoreLE16(c["NodesB"].data(), 1); }},
        {"name index beyond the strings", [](Chunks& c) { tvk::StoreLE32(c["NodesA"].data() + 2, 0xFFFF); }},
        {"name index null", [](Chunks& c) { tvk::StoreLE32(c["NodesA"].data() + 2, 0); }},
        {"nodes chunk cut short", [](Chunks& c) { c["NodesB"].pop_back(); }},
        {"nodes chunk with a byte left over", [](Chunks& c) { c["NodesB"].push_back(0); }},
        {"node count beyond the data", [](Chunks& c) { c["Graph"][0] = 11; }},
        {"clock cut short", [](Chunks& c) { c["Graph"].resize(9); }},
    };
    for (const Case& c : cases) {
        // A fresh copy, so that damage doesn't add up from case to case.
        Chunks damaged = base;
        c.damage(damaged);
        // Join signs the damaged chunks anew, so the refusal has to come from reading the graph
        // and not from a stale signature.
        EXPECT_FALSE(Loads(Join(damaged))) << c.what;
    }
}

TEST(SaveGraph, ReferenceToANodeNotYetRestoredFails)
{
    // Node 0 of "NodesA" referring to itself is fine; pointing its parent at the last node (whose
    // slot is filled only later) must fail, not resolve to anything.
    TestGraph graph = TestGraph::Build({4, 0, 4, 7});
    // A null parent is stored as index 0, which gives the check below a known value to find.
    graph.nodes[0]->parent = nullptr;
    Chunks chunks = Split(graph.SaveToImage());
    std::vector<uint8_t>& nodes = chunks["NodesA"];
    // object index (2), name index (4), note index (1, null), value (4), weight (4), code (packed)
    size_t parent_at = 2 + 4 + 1 + 4 + 4 + (nodes[15] == 255 ? 3 : 1);
    // Confirms that the computed offset lands on the null parent before that place is overwritten.
    ASSERT_EQ(tvk::LoadLE16(&nodes[parent_at]), 0);
    EXPECT_TRUE(Loads(Join(chunks)));
    // Indexes count from 1, so 4 is the last of the four nodes. It is inside the table, and the
    // load must fail because of the order of restoring, not because of the range.
    tvk::StoreLE16(&nodes[parent_at], 4);
    EXPECT_FALSE(Loads(Join(chunks)));
}

TEST(SaveGraph, FuzzSeedCorpusIsMadeByTheFixtureBuilder)
{
    // TVK_WRITE_SEEDS=1 rewrites the corpus from the builder; otherwise it must match it.
    const std::filesystem::path dir = tvk::test::SourceDir() / "fuzz/corpus/save_stream";
    const char* write = std::getenv("TVK_WRITE_SEEDS");
    for (const tvk::test::SeedFile& seed : tvk::test::SaveStreamSeeds()) {
        ASSERT_FALSE(seed.bytes.empty()) << seed.name;
        TestGraph graph;
        EXPECT_TRUE(graph.LoadFromImage(seed.bytes.data(), seed.bytes.size())) << seed.name;
        if (write && std::string(write) == "1") {
            std::filesystem::create_directories(dir);
            // The stream is a temporary and closes at the end of this statement, so the comparison
            // below reads a complete file even in the run that writes it.
            std::ofstream(dir / seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        }
        EXPECT_EQ(tvk::test::ReadWholeFile(dir / seed.name), seed.bytes) << seed.name;
    }
}
