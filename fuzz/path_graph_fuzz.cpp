// Reads arbitrary bytes as a level file whose "AIPathGraph" chunk loads into a path graph, then
// indexes the graph and asks it the queries the bots ask, and checks that what loaded saves back
// to a record that loads the same.
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "files/UChunkFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UChunkFile file("maps/fuzz/graph.qew", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    AIPathGraph graph;
    float spacing = 0.0f;
    if (tvk::LoadPathGraphChunk(file, graph, spacing, tvk::kPathGraphChunkName) != 0) return 0;
    graph.CreateSquareIndexation();
    VECTOR3 min, max;
    graph.GetBoundingBox(min, max);
    const VECTOR3 mid{0.5f * (min.x + max.x), 0.5f * (min.y + max.y), 0.5f * (min.z + max.z)};
    int index = -1;
    graph.FindPoint(mid, index);
    graph.FindPoint(min, index);
    graph.FullLineTest2Dr(min, max, 0.5f, nullptr, &mid);
    graph.FullLineTest2D(max, min);
    graph.AddPointsWeightDec(1, 10, 200, mid, 5.0f);
    const std::vector<uint8_t> record = graph.SaveRecord();
    AIPathGraph again;
    if (again.LoadRecord(record.data(), record.size(), AIPathGraph::kChunkVersion) != 0) __builtin_trap();
    if (again.SaveRecord() != record) __builtin_trap();
    return 0;
}
