// The path graph's level chunks: layout, round trips, old versions and malformed records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "base/ByteOrder.h"
#include "files/UChunkFile.h"
#include "support/ChunkFileBuilder.h"
#include "support/PathGraphFixture.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::PathGraphChunkImage;

// The third array of the graph chunk of a chunk file.
std::vector<uint8_t> RecordOf(const std::vector<uint8_t>& file_bytes)
{
    // A chunk's arrays are numbered from 0, so array 2 is the record that follows the version and
    // the spacing. A chunk with whatever id is accepted as long as the name matches. If the chunk
    // can't be opened the result is an empty vector, which a size comparison then reports as 0.
    UChunkFile file("graph.qew", file_bytes.data(), uint32_t(file_bytes.size()));
    std::vector<uint8_t> record;
    if (!file.OpenChunk(tvk::kPathGraphChunkName, UChunkFile::kAnyId, COT_NAME)) return record;
    record.resize(size_t(file.GetArrayLength(2)));
    file.GetArray(2, record.data(), int(record.size()));
    return record;
}

// Gathers what one load leaves behind, so that a test can still check it after the UChunkFile of
// the load has gone out of scope.
struct LoadOutcome {
    int result;
    float spacing;
    std::string open_chunk_after;  // the chunk the file has open after the load
};

// The file object lives only for this call, while the graph belongs to the caller and keeps what
// the load did to it. `spacing_before` seeds the variable the loader may overwrite: a test that
// passes 0.7 and reads 0.7 back knows that the loader wrote no spacing.
LoadOutcome LoadImage(const std::vector<uint8_t>& image, AIPathGraph& graph, float spacing_before = -1.0f)
{
    UChunkFile file("graph.qew", image.data(), uint32_t(image.size()));
    LoadOutcome outcome{0, spacing_before, ""};
    outcome.result = tvk::LoadPathGraphChunk(file, graph, outcome.spacing, tvk::kPathGraphChunkName);
    // Must come after the load, because it records which chunk the loader leaves open on the file.
    outcome.open_chunk_after = file.GetChunkName();
    return outcome;
}

// Two linked points, one of them an object point, a boundary edge and its ends, a path length and
// a third point with an empty link list.
void MakeSmallGraph(AIPathGraph& graph)
{
    // Points 0 and 1 stand 3 m apart and link to each other, so each starts with exactly one link.
    tvk::test::MakeLatticeGraph(graph, 2, 1, 3.0f, 1.5f);
    tvk::test::AddOutlineWall(graph, {-2.0f, 0.0f, 2.0f}, {5.0f, 0.0f, 2.0f});
    AIGraphPoint& first = graph.GetAIGraphPoints()[0];
    first.SetUsage(4);
    // An index into the point's own link list, not a point number. Link 0 leads to point 1, which
    // is why the round trip expects GetObjConnectedPoint() to be 1.
    first.SetObjConnection(0);
    // Slopes are kept as signed bytes with the fraction cut off: 0.25 * 127 = 31.75 becomes 31,
    // and -0.5 * 127 = -63.5 becomes -63.
    first.SetBevelX(0.25f);
    first.SetBevelZ(-0.5f);
    graph.GetAIGraphPoints()[1].AddPathLength(AIGraphPoint::PackGraphPathLength(3.0f, 0));
    // Growing the vector may move its points, which would leave `first` dangling. Whatever is set
    // through `first` therefore has to come before this line.
    AIGraphPoint& lone = graph.GetAIGraphPoints().emplace_back();
    lone.SetPosition({1.0f, 0.5f, 1.0f});
    lone.CreateLinkList();
}

// Comparing two saved files catches a field that the load drops or alters, since the second save
// would then differ. The field checks in between cover what two equally lossy saves would hide,
// and show which value went astray.
TEST(PathGraphChunk, SaveLoadSaveIsByteIdentical)
{
    AIPathGraph graph;
    MakeSmallGraph(graph);
    // Starts at a value other than 0, so the check below passes only if the save really reports
    // success.
    int saved = -1;
    const std::vector<uint8_t> first = tvk::test::SavedPathGraphFile(graph, 0.25f, &saved);
    ASSERT_EQ(saved, 0);
    AIPathGraph loaded;
    const LoadOutcome outcome = LoadImage(first, loaded);
    ASSERT_EQ(outcome.result, 0);
    EXPECT_FLOAT_EQ(outcome.spacing, 0.25f);
    EXPECT_EQ(outcome.open_chunk_after, "");
    ASSERT_EQ(loaded.GetPointCount(), 3);
    EXPECT_EQ(loaded.GetPoint(0).GetUsage(), 4);
    EXPECT_EQ(loaded.GetPoint(0).GetObjConnection(), 0);
    EXPECT_EQ(loaded.GetPoint(0).GetBevelXByte(), 31);
    EXPECT_EQ(loaded.GetPoint(0).GetBevelZByte(), -63);
    EXPECT_EQ(loaded.GetPoint(0).GetObjConnectedPoint(), 1);
    EXPECT_EQ(loaded.GetPoint(1).GetPathLengthCount(), 1);
    EXPECT_EQ(loaded.GetAIGraphBoundary().size(), 1u);
    EXPECT_EQ(loaded.GetAIGraphBoundaryPoints().size(), 2u);
    // The spacing is not part of the graph, so the same 0.25 has to be passed again for the files
    // to match.
    EXPECT_EQ(tvk::test::SavedPathGraphFile(loaded, 0.25f), first);
}

TEST(PathGraphChunk, RecordSizeIsWhatIsWritten)
{
    AIPathGraph graph;
    MakeSmallGraph(graph);
    // The parts outside the points: a 24-byte box with the 4-byte point count, a count and 12
    // bytes for each of two boundary points, a count and 24 bytes for one edge. That makes 84; the
    // points add 34, 38 and 29, so the record is 185 bytes.
    size_t expected = 28 + 4 + 12 * 2 + 4 + 24 * 1;
    for (const AIGraphPoint& point : graph.GetAIGraphPoints()) {
        const int links = point.GetLinkCount(), lengths = point.GetPathLengthCount();
        // The fixed 29 bytes include 13 for position and radius and 4 for each of the two list
        // counts. A link takes 5 bytes and a path length 4, so a point with one of each measures
        // 38.
        EXPECT_EQ(point.SaveMeasure(), 29 + 5 * links + 4 * lengths);
        expected += size_t(29 + 5 * links + 4 * lengths);
    }
    EXPECT_EQ(graph.SaveRecord().size(), expected);
    EXPECT_EQ(RecordOf(tvk::test::SavedPathGraphFile(graph, 0.5f)).size(), expected);
}

// A list that was never created is saved with count -1 and a created but empty one with count 0.
// Were both written as 0, the loader could not restore the difference.
TEST(PathGraphChunk, AbsentAndEmptyListsStayApart)
{
    AIPathGraph graph;
    AIGraphPoint& without = graph.GetAIGraphPoints().emplace_back();
    without.SetPosition({1.0f, 2.0f, 3.0f});
    AIGraphPoint& empty = graph.GetAIGraphPoints().emplace_back();
    empty.CreateLinkList();
    empty.CreatePathLengthList();
    const std::vector<uint8_t> record = graph.SaveRecord();
    // Point 0's link count sits after the box, N, position and radius.
    EXPECT_EQ(int32_t(tvk::LoadLE32(record.data() + 28 + 13)), -1);
    // Point 0 has no list entries and so takes just 29 bytes. Point 1 therefore starts at 28 + 29,
    // with its link count 13 bytes further on.
    EXPECT_EQ(int32_t(tvk::LoadLE32(record.data() + 28 + 29 + 13)), 0);
    AIPathGraph loaded;
    ASSERT_EQ(loaded.LoadRecord(record.data(), record.size(), 17), 0);
    EXPECT_FALSE(loaded.GetPoint(0).HasLinkList());
    EXPECT_FALSE(loaded.GetPoint(0).HasPathLengths());
    EXPECT_TRUE(loaded.GetPoint(1).HasLinkList());
    EXPECT_TRUE(loaded.GetPoint(1).HasPathLengths());
    EXPECT_EQ(loaded.GetPoint(1).GetLinkCount(), 0);
}

// The outline doesn't depend on the points: with none in the graph, both boundary points and the
// edge are still written and read back, 84 bytes in all.
TEST(PathGraphChunk, EmptyGraphSavesBoxAndThreeCounts)
{
    AIPathGraph graph;
    tvk::test::AddOutlineWall(graph, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    const std::vector<uint8_t> record = graph.SaveRecord();
    EXPECT_EQ(record.size(), 28u + 4 + 24 + 4 + 24);
    AIPathGraph loaded;
    ASSERT_EQ(loaded.LoadRecord(record.data(), record.size(), 17), 0);
    EXPECT_EQ(loaded.GetPointCount(), 0);
    EXPECT_EQ(loaded.GetAIGraphBoundaryPoints().size(), 2u);
}

TEST(PathGraphChunk, VersionsOfTheChunk)
{
    AIPathGraph source;
    MakeSmallGraph(source);
    const std::vector<uint8_t> v17 = source.SaveRecord();
    const std::vector<uint8_t> v16 = tvk::test::PathGraphRecordV16(source);
    // Version 16 lacks two bytes per point, and the small graph has three points: 179 bytes
    // against 185.
    EXPECT_EQ(v16.size(), v17.size() - 2 * 3);
    struct Case {
        const char* name;
        uint32_t version;
        bool with_spacing;
        const std::vector<uint8_t>* record;
        int result;
        float spacing;
        int points;
    };
    // The two failing rows carry the same record that loads as version 16, so it is the version
    // that makes them fail. Version 15 still delivers its stored spacing of 0.3. Version 2 has no
    // spacing array, and the loader supplies 0.49 in place of the -1 that LoadImage passes in.
    const Case cases[] = {
        {"current", 17, true, &v17, 0, 0.3f, 3},
        {"without usage bytes", 16, true, &v16, 0, 0.3f, 3},
        // Graphs of 15 and older cannot be read: the load fails and the level has no graph.
        {"unreadable", 15, true, &v16, -1, 0.3f, 0},
        {"without spacing", 2, false, &v16, -1, 0.49f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIPathGraph graph;
        const LoadOutcome outcome = LoadImage(PathGraphChunkImage(c.version, c.with_spacing, 0.3f, *c.record), graph);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_FLOAT_EQ(outcome.spacing, c.spacing);
        EXPECT_EQ(graph.GetPointCount(), c.points);
        EXPECT_EQ(outcome.open_chunk_after, "");
        // The source's point 0 has usage 4 and connection 0, neither of which a version 16 record
        // holds. The loader has to fill in defaults, and "no connection" must differ from 0, which
        // is a valid link index.
        if (c.version == 16) {
            EXPECT_EQ(graph.GetPoint(0).GetUsage(), 0);
            EXPECT_EQ(graph.GetPoint(0).GetObjConnection(), AIGraphPoint::kNoConnection);
        }
    }
}

// The image holds a sound chunk under the console name, while the load asks for the other name.
// Unlike a malformed record, a chunk that isn't found leaves both the graph and the spacing as
// they were.
TEST(PathGraphChunk, MissingChunkLeavesTheGraph)
{
    AIPathGraph graph;
    MakeSmallGraph(graph);
    const std::vector<uint8_t> image =
        PathGraphChunkImage(17, true, 0.3f, graph.SaveRecord(), tvk::kPathGraphConsoleChunkName);
    const LoadOutcome outcome = LoadImage(image, graph, 0.7f);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_FLOAT_EQ(outcome.spacing, 0.7f);
    EXPECT_EQ(graph.GetPointCount(), 3);
}

// A record of two points linked to each other and no outline: point 0 at 28, point 1 at 62 (34
// bytes each), then M at 96 and E at 100.
std::vector<uint8_t> TwoPointRecord()
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 2, 1, 2.0f, 1.0f);
    return graph.SaveRecord();
}

// Each row damages one field of a record that is otherwise valid, so the failure can be traced to
// that field. Offsets 41, 45 and 58 are point 0's link count, first link target and path-length
// count.
TEST(PathGraphChunk, MalformedRecordsFailWithAnEmptyGraph)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Patch {
        const char* name;
        size_t offset;
        uint32_t value;
        int width;  // 4 or 2 bytes
    };
    // Copies the bits of the float, since the patch table holds integers. A plain conversion would
    // store the number's value instead, and is undefined for a NaN.
    auto f32 = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    // Count rows start at -2 because -1 is the legal mark of an absent list. Other values sit just
    // past a limit: target 2 is the first index beyond points 0 and 1, and one boundary point
    // needs 12 bytes where only the 4 of the edge count remain.
    const Patch patches[] = {
        {"point count below -1", 24, uint32_t(-2), 4},
        {"point count past the bytes", 24, 3, 4},
        {"point count far past the bytes", 24, 0x7FFFFFFF, 4},
        {"link count below -1", 41, uint32_t(-2), 4},
        {"link count past the bytes", 41, 1000, 4},
        {"link target past the points", 45, 2, 2},
        {"negative link target", 45, 0xFFFF, 2},
        {"path-length count past the bytes", 58, 100, 4},
        {"path-length count below -1", 58, uint32_t(-3), 4},
        {"boundary-point count past the bytes", 96, 1, 4},
        {"boundary-edge count below -1", 100, uint32_t(-2), 4},
        {"box not a number", 0, f32(nan), 4},
        {"box infinite", 12, f32(std::numeric_limits<float>::infinity()), 4},
        {"box out of order", 12, f32(-50.0f), 4},
        {"box too large for a grid", 12, f32(1.0e9f), 4},
    };
    const std::vector<uint8_t> good = TwoPointRecord();
    ASSERT_EQ(good.size(), 104u);
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        std::vector<uint8_t> record = good;
        // A link target is two bytes wide. A four-byte store there would also change the rest of
        // the link, and the row would no longer test the target alone.
        if (p.width == 4) tvk::StoreLE32(record.data() + p.offset, p.value);
        else tvk::StoreLE16(record.data() + p.offset, uint16_t(p.value));
        AIPathGraph graph;
        // Nine points are in place before the load, so a count of 0 afterwards proves that the
        // failed load emptied the graph.
        tvk::test::MakeLatticeGraph(graph, 3, 3, 2.0f, 1.0f);
        const LoadOutcome outcome = LoadImage(PathGraphChunkImage(17, true, 0.5f, record), graph);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_EQ(graph.GetPointCount(), 0);
        EXPECT_TRUE(graph.GetAIGraphBoundary().empty());
        EXPECT_EQ(outcome.open_chunk_after, "");
    }
    // Cuts of 1, 8, 15 and so on up to 99 bytes leave between 103 and 5 bytes, so the record ends
    // inside different fields.
    for (size_t cut = 1; cut < good.size(); cut += 7) {
        SCOPED_TRACE(cut);
        AIPathGraph graph;
        EXPECT_EQ(graph.LoadRecord(good.data(), good.size() - cut, 17), -1);
        EXPECT_EQ(graph.GetPointCount(), 0);
    }
}

TEST(PathGraphChunk, MorePointsThanLinksCanNameFail)
{
    AIPathGraph graph;
    std::vector<AIGraphPoint>& points = graph.GetAIGraphPoints();
    // The loop runs to kMaxPoints inclusive and so makes one point too many.
    for (int i = 0; i <= AIPathGraph::kMaxPoints; ++i) points.emplace_back().SetPosition({float(i), 0.0f, 0.0f});
    graph.SetBoundingBox({0.0f, 0.0f, 0.0f}, {float(AIPathGraph::kMaxPoints), 0.0f, 0.0f});
    const std::vector<uint8_t> record = graph.SaveRecord();
    AIPathGraph loaded;
    EXPECT_EQ(loaded.LoadRecord(record.data(), record.size(), 17), -1);
    EXPECT_EQ(loaded.GetPointCount(), 0);
    // `points` refers to the graph's own vector, so this brings the graph down to exactly
    // kMaxPoints. The same `loaded` object must then accept the record after its earlier failure.
    points.pop_back();
    const std::vector<uint8_t> fits = graph.SaveRecord();
    EXPECT_EQ(loaded.LoadRecord(fits.data(), fits.size(), 17), 0);
    EXPECT_EQ(loaded.GetPointCount(), AIPathGraph::kMaxPoints);
}

// A long narrow grid is allowed (1,000,004 squares), but an edge along it is sampled every 0.2 m:
// five long edges would stall the level's start for seconds, so such a record is refused.
TEST(PathGraphChunk, EdgesTooLongToIndexFail)
{
    // At one sample per 0.2 m an edge of this length takes 5,000,000 samples and five take
    // 25,000,000. The accepted limit lies between the two.
    const float length = 1.0e6f;
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 1, 1, 1.0f, 1.0f);
    graph.SetBoundingBox({0.0f, 0.0f, 0.0f}, {length, 0.0f, 0.0f});
    tvk::test::AddOutlineWall(graph, {0.0f, 0.0f, 0.5f}, {length, 0.0f, 0.5f});
    const std::vector<uint8_t> one_edge = graph.SaveRecord();
    for (int i = 0; i < 4; ++i) tvk::test::AddOutlineWall(graph, {0.0f, 0.0f, 1.0f}, {length, 0.0f, 1.0f});
    const std::vector<uint8_t> five_edges = graph.SaveRecord();

    AIPathGraph loaded;
    EXPECT_EQ(loaded.LoadRecord(five_edges.data(), five_edges.size(), 17), -1);
    EXPECT_EQ(loaded.GetPointCount(), 0);
    ASSERT_EQ(loaded.LoadRecord(one_edge.data(), one_edge.size(), 17), 0);
    ASSERT_TRUE(loaded.CreateSquareIndexation());
    // Ten columns short of the far end, the edge must still be listed: accepting the long edge is
    // not enough, its walk has to reach that far.
    const AIGraphSquare* far = loaded.GetSquareAt(loaded.GetSquaresW() - 10, 0);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->boundary_edges.size(), 1u);

    // A wall standing nearly upright spans the grid along its whole height, which can pass any count.
    AIPathGraph steep;
    // At 0.2 m a sample, a height of 1.0e19 gives 5.0e19 steps, more than a 64-bit integer holds.
    // The limit has to be applied before the step count is turned into an integer.
    tvk::test::MakeLatticeGraph(steep, 2, 2, 1.0f, 1.0f);
    tvk::test::AddOutlineWall(steep, {0.5f, 0.0f, 0.5f}, {0.5f, 1.0e19f, 0.5f});
    const std::vector<uint8_t> upright = steep.SaveRecord();
    EXPECT_EQ(loaded.LoadRecord(upright.data(), upright.size(), 17), -1);
    EXPECT_EQ(loaded.GetPointCount(), 0);
    // The failed load above emptied `loaded`, so the single edge is read again before the obstacle
    // walls join it.
    ASSERT_EQ(loaded.LoadRecord(one_edge.data(), one_edge.size(), 17), 0);

    // Obstacle walls join the walks at the level's start: too many give no grid, not a stall.
    for (int i = 0; i < 5; ++i) loaded.AddDynamicEdge({0.0f, 0.0f, 1.0f}, {length, 0.0f, 1.0f}, 2.0f, true);
    // The loaded edge and five obstacle walls come to about 30,000,000 samples. Refusal shows as a
    // false result and zero width, and a square lookup then returns null, which callers must
    // expect.
    EXPECT_FALSE(loaded.CreateSquareIndexation());
    EXPECT_EQ(loaded.GetSquaresW(), 0);
    EXPECT_EQ(loaded.GetSquareAt(0, 0), nullptr);
}

// One array at a time has the wrong size while the other two are right. The last load, with all
// three restored, shows that nothing else in the chunk caused the failures.
TEST(PathGraphChunk, ArraysOfTheWrongSizeFail)
{
    const std::vector<uint8_t> record = TwoPointRecord();
    // The version array has two bytes where four are needed. The spacing bytes are the
    // little-endian form of 0x3F800000, which is 1.0 and is checked at the end.
    tvk::test::ChunkContent chunk{tvk::kPathGraphChunkName, 0xFFFFFFFF, {{17, 0}, {0, 0, 0x80, 0x3F}, record}};
    AIPathGraph graph;
    EXPECT_EQ(LoadImage(tvk::test::BuildChunkFile({chunk}).bytes, graph).result, -1);
    chunk.arrays[0] = tvk::test::U32Array(17);
    chunk.arrays[1] = {0, 0, 0x80};
    EXPECT_EQ(LoadImage(tvk::test::BuildChunkFile({chunk}).bytes, graph).result, -1);
    chunk.arrays[1] = {0, 0, 0x80, 0x3F};
    chunk.arrays[2].clear();
    const LoadOutcome empty_record = LoadImage(tvk::test::BuildChunkFile({chunk}).bytes, graph);
    EXPECT_EQ(empty_record.result, -1);
    EXPECT_EQ(empty_record.open_chunk_after, "");
    chunk.arrays[2] = record;
    const LoadOutcome good = LoadImage(tvk::test::BuildChunkFile({chunk}).bytes, graph);
    EXPECT_EQ(good.result, 0);
    EXPECT_FLOAT_EQ(good.spacing, 1.0f);
}

// The array must be exactly four bytes; 0x3E800000 in little-endian order is 0.25. With a fifth
// byte the load fails and leaves the caller's spacing alone.
TEST(PathGraphChunk, MapSettingsHoldTheNextSpacing)
{
    tvk::test::ChunkContent chunk{tvk::kMapSettingsAIChunkName, 0, {{0, 0, 0x80, 0x3E}}};
    const std::vector<uint8_t> good = tvk::test::BuildChunkFile({chunk}).bytes;
    UChunkFile file("settings.qew", good.data(), uint32_t(good.size()));
    float spacing = 0.0f;
    EXPECT_TRUE(tvk::LoadMapSettingsAI(file, spacing));
    EXPECT_FLOAT_EQ(spacing, 0.25f);
    chunk.arrays[0].push_back(0);
    const std::vector<uint8_t> long_array = tvk::test::BuildChunkFile({chunk}).bytes;
    UChunkFile bad("settings.qew", long_array.data(), uint32_t(long_array.size()));
    EXPECT_FALSE(tvk::LoadMapSettingsAI(bad, spacing));
    EXPECT_FLOAT_EQ(spacing, 0.25f);
}

// Ties the seeds to the current builders: what SyncSeedFile returns for a name must equal the
// bytes just built. Each seed must also load, so a format change that leaves the builders behind
// fails here.
TEST(PathGraphChunk, FuzzSeedsAreTheBuildersAndLoad)
{
    for (const tvk::test::NamedRecord& seed : tvk::test::PathGraphChunkSeeds()) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(tvk::test::SyncSeedFile("path_graph", seed.name, seed.bytes), seed.bytes);
        AIPathGraph graph;
        EXPECT_EQ(LoadImage(seed.bytes, graph).result, 0);
    }
}

}  // namespace
