// tvk-navgraph: looks at the path graph a level file holds.
//
//   tvk-navgraph stats LEVEL
//
// Loads the level's "AIPathGraph" chunk with the engine's own reader and prints the graph's
// spacing and counts: points, links (each pair of opposite links counted once), links without a
// partner in the opposite direction, points without links, boundary edges and boundary points.
// The exit status is 1 when the file is not a chunk file, holds no graph chunk or a malformed one,
// or the graph has no points.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "files/UChunkFile.h"
#include "platform/Roots.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: tvk-navgraph stats LEVEL\n");
    return 2;
}

int Stats(const std::string& argument)
{
    // The engine opens names below its roots: both roots become the level's folder.
    const std::filesystem::path path = std::filesystem::absolute(argument);
    tvk::platform::SetDataRoot(path.parent_path().string());
    tvk::platform::SetUserRoot(path.parent_path().string());
    UChunkFile file(path.filename().string().c_str(), CFM_READ);
    if (!file.IsValid()) {
        std::fprintf(stderr, "%s: not a valid chunk file\n", argument.c_str());
        return 1;
    }
    AIPathGraph graph;
    float spacing = 0.0f;
    if (tvk::LoadPathGraphChunk(file, graph, spacing, tvk::kPathGraphChunkName) != 0) {
        std::fprintf(stderr, "%s: no readable \"%s\" chunk\n", argument.c_str(), tvk::kPathGraphChunkName);
        return 1;
    }
    int unpaired = 0, lone = 0;
    for (int i = 0; i < graph.GetPointCount(); ++i) {
        const AIGraphPoint& point = graph.GetPoint(i);
        if (point.GetLinkCount() == 0) ++lone;
        for (int k = 0; k < point.GetLinkCount(); ++k)
            if (graph.GetPoint(point.GetLink(k).target).FindLink(i) < 0) ++unpaired;
    }
    int a = 0, points = 0, c = 0, boundary_bytes = 0, links = 0;
    graph.GetStatistics(a, points, c, boundary_bytes, links);
    std::printf("%s: spacing %g\n", argument.c_str(), double(spacing));
    std::printf("points %d\nlinks %d\nunpaired links %d\npoints without links %d\n", points, links, unpaired, lone);
    std::printf("boundary edges %zu\nboundary points %zu\n", graph.GetAIGraphBoundary().size(),
                graph.GetAIGraphBoundaryPoints().size());
    if (points == 0) {
        std::fprintf(stderr, "%s: the path graph is empty\n", argument.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "stats") == 0) return Stats(argv[2]);
    return Usage();
}
