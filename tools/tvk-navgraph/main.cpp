// tvk-navgraph: looks at the path graph a level file holds, and searches it.
//
//   tvk-navgraph stats LEVEL
//   tvk-navgraph path LEVEL FX FY FZ TX TY TZ
//   tvk-navgraph build LEVEL [--spacing S]
//
// Loads the level's "AIPathGraph" chunk with the engine's own reader and prints the graph's
// spacing and counts: points, links (each pair of opposite links counted once), links without a
// partner in the opposite direction, points without links, object points (the points a level
// object added: an obstacle's crossings, an action point), boundary edges and boundary points.
// The exit status is 1 when the file is not a chunk file, holds no graph chunk or a malformed one,
// or the graph has no points.
//
// `path` searches the graph from (FX, FY, FZ) to (TX, TY, TZ) with the engine's path finder (no
// weights, the snap offset the behaviours use, the level's objects present: object points are not
// locked) and prints each node (graph point index, -1 for a position off the graph, and position;
// "(crossing)" when the step to the next node crosses an obstacle), then the finder's result text
// ("Path: OK" when found).
// The exit status is 1 when the graph cannot be read or no path is found, 2 for bad arguments.
//
// `build` rebuilds the graph as the level editor does: LEVEL is the level's name below the data
// root (TVK_DATA_ROOT, or the current folder), the engine loads it in its editor mode, gathers the
// builder's input from the world (path-graph meshes, path-collision volumes, the AI points' and
// characters' seeds, the physics ground ray) and runs the rebuild at the level's next spacing, or
// S (which also becomes the level's next spacing), with grass generation on as in the editor (the
// grass chunks the file lacks are generated). The level is written back with the world's save only
// when the build succeeded: builder messages, or a graph without points, exit 1 and
// leave the file as it was.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ai/navigation/PathBuildGathering.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "core/EditorLevel.h"
#include "files/UChunkFile.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassGenerator.h"
#include "platform/Roots.h"
#include "world/World.h"

namespace {

// The snap offset of the behaviours' searches.
constexpr float kSearchSnap = 0.75f;

int Usage()
{
    std::fprintf(stderr, "usage: tvk-navgraph stats LEVEL\n       tvk-navgraph path LEVEL FX FY FZ TX TY TZ\n"
                         "       tvk-navgraph build LEVEL [--spacing S]\n");
    return 2;
}

// Reads the level's graph chunk; false (with the reason on stderr) when there is none to read.
bool ReadGraph(const std::string& argument, AIPathGraph& graph, float& spacing)
{
    // The engine opens names below its roots: both roots become the level's folder.
    const std::filesystem::path path = std::filesystem::absolute(argument);
    tvk::platform::SetDataRoot(path.parent_path().string());
    tvk::platform::SetUserRoot(path.parent_path().string());
    UChunkFile file(path.filename().string().c_str(), CFM_READ);
    if (!file.IsValid()) {
        std::fprintf(stderr, "%s: not a valid chunk file\n", argument.c_str());
        return false;
    }
    if (tvk::LoadPathGraphChunk(file, graph, spacing, tvk::kPathGraphChunkName) != 0) {
        std::fprintf(stderr, "%s: no readable \"%s\" chunk\n", argument.c_str(), tvk::kPathGraphChunkName);
        return false;
    }
    return true;
}

int Stats(const std::string& argument)
{
    AIPathGraph graph;
    float spacing = 0.0f;
    if (!ReadGraph(argument, graph, spacing)) return 1;
    int unpaired = 0, lone = 0, object_points = 0;
    for (int i = 0; i < graph.GetPointCount(); ++i) {
        const AIGraphPoint& point = graph.GetPoint(i);
        if (point.GetLinkCount() == 0) ++lone;
        if (point.GetObjectId() != AIGraphPoint::kNoObject) ++object_points;
        for (int k = 0; k < point.GetLinkCount(); ++k)
            if (graph.GetPoint(point.GetLink(k).target).FindLink(i) < 0) ++unpaired;
    }
    int a = 0, points = 0, c = 0, boundary_bytes = 0, links = 0;
    graph.GetStatistics(a, points, c, boundary_bytes, links);
    std::printf("%s: spacing %g\n", argument.c_str(), double(spacing));
    std::printf("points %d\nlinks %d\nunpaired links %d\npoints without links %d\nobject points %d\n", points, links,
                unpaired, lone, object_points);
    std::printf("boundary edges %zu\nboundary points %zu\n", graph.GetAIGraphBoundary().size(),
                graph.GetAIGraphBoundaryPoints().size());
    if (points == 0) {
        std::fprintf(stderr, "%s: the path graph is empty\n", argument.c_str());
        return 1;
    }
    return 0;
}

bool ParseFloat(const char* text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

int Path(const std::string& argument, char** coordinates)
{
    float c[6];
    for (int i = 0; i < 6; ++i)
        if (!ParseFloat(coordinates[i], c[i])) {
            std::fprintf(stderr, "tvk-navgraph: \"%s\" is not a finite number\n", coordinates[i]);
            return 2;
        }
    AIPathGraph graph;
    float spacing = 0.0f;
    if (!ReadGraph(argument, graph, spacing)) return 1;
    // The load locks the object points, finding none of their objects with no world loaded; the
    // build made them for objects of this level, which the game finds.
    for (AIGraphPoint& point : graph.GetAIGraphPoints())
        if (point.GetObjectId() != AIGraphPoint::kNoObject) point.Unlock();
    graph.CreateSquareIndexation();
    AIPathFinder finder(&graph);
    AIPathResult result;
    finder.FindPath(VECTOR3(c[0], c[1], c[2]), VECTOR3(c[3], c[4], c[5]), 0.0f, 0, result, kSearchSnap, 1);
    for (int i = 0; i < result.nodes.GetCount(); ++i) {
        const AIPathNode& node = result.nodes[i];
        std::printf("node %d: point %d at %g %g %g%s\n", i, node.index, double(node.position.x),
                    double(node.position.y), double(node.position.z), node.obj_connection ? " (crossing)" : "");
    }
    std::printf("%s\n", AIPathFinder::TranslateResult(result.result));
    return result.result == AIPFR_OK ? 0 : 1;
}

// Rebuilds the loaded level's graph; false with the reason when it is not to be written.
bool RebuildGraph(bool has_spacing, float spacing, std::string& error)
{
    // The level's AI manager owns the facade.
    AIPathFunctions* facade = AIPathFunctions::GetInstance();
    AIPathGraph* graph = facade ? facade->GetPathGraph() : nullptr;
    if (!graph) {
        error = "the world holds no path graph";
        return false;
    }
    if (has_spacing) facade->SetNewPathGraphSubdivision(spacing);
    const int result = facade->RecreatePathgraph(tvk::GatherPathBuildInput(World::GetWorld()), true);
    const std::string messages = graph->GetErrorString();
    if (result != 0 || !messages.empty()) {
        error = "the builder reported: " + messages;
        return false;
    }
    if (graph->GetPointCount() == 0) {
        error = "the built path graph is empty";
        return false;
    }
    int a = 0, points = 0, c = 0, boundary_bytes = 0, links = 0;
    graph->GetStatistics(a, points, c, boundary_bytes, links);
    std::printf("spacing %g\npoints %d\nlinks %d\nboundary edges %zu\n", double(facade->GetPathGraphSubdivision()),
                points, links, graph->GetAIGraphBoundary().size());
    return true;
}

int Build(int argc, char** argv)
{
    const char* level = argv[2];
    bool has_spacing = false;
    float spacing = 0.0f;
    if (argc == 5) {
        if (std::strcmp(argv[3], "--spacing") != 0 || !ParseFloat(argv[4], spacing)) return Usage();
        has_spacing = true;
    } else if (argc != 3) {
        return Usage();
    }
    // The save writes every grass chunk; the load generates those the file lacks only while grass
    // generation is on, as in the editor. Off, a level not baked yet would be written with empty
    // billboard grass, which its bake would then load instead of generating it.
    GrassGenerator::SetGrassGenerationEnabled(true);
    BillboardGrassGenerator::SetGrassGenerationEnabled(true);
    std::string error;
    bool built = false;
    {
        tvk::EditorEngine engine(tvk::ToolDataRoot());
        if (!engine.Started()) error = "the engine could not be created";
        built = engine.Started() && tvk::LoadEditorLevel(level, error) && RebuildGraph(has_spacing, spacing, error) &&
                tvk::SaveEditorLevel(level, error);
    }
    if (!built) {
        std::fprintf(stderr, "%s: %s\n", level, error.c_str());
        return 1;
    }
    std::printf("tvk-navgraph: %s built\n", level);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "build") == 0) return Build(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "stats") == 0) return Stats(argv[2]);
    if (argc == 9 && std::strcmp(argv[1], "path") == 0) return Path(argv[2], argv + 3);
    return Usage();
}
