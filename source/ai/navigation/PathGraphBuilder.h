// PathGraphBuilder.h: building a path graph from walkable triangles.
//
// The builder rasterises the upward-facing triangles of the path-graph meshes into a grid of height
// samples one point spacing apart, drops or exempts samples under path-collision volumes, lets the
// ground check settle each sample onto what the physics sees, cleans the raster (steps and thin
// parts), keeps what can be walked to from the seeds (placed actors, animals and AI objects),
// measures every sample's distance to the edge, places graph points greedily at the largest free
// squares, links neighbours both ways, thins the links and traces the outline of the walkable area.
//
// It knows nothing of the world: `AIPathBuildInput` carries the meshes' triangles, the volumes, the
// seeds and the ground ray cast, which the caller gathers. It lives for one build only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/math/Vector.h"

class AIPathGraph;

// One path-collision volume as the builder sees it: an oriented box (its base matrix's axes, which
// are unit and orthogonal, and translation) with half extents, a mode and a seed density.
struct AIPathVolume {
    enum EMode : uint32_t { AIPCM_KEEP = 0, AIPCM_EXCLUDE = 1, AIPCM_DENSITY = 2, AIPCM_INCLUDE = 3 };

    VECTOR3 axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    VECTOR3 translation{0.0f, 0.0f, 0.0f};
    VECTOR3 half_extent{1.0f, 1.0f, 1.0f};
    uint32_t mode = AIPCM_EXCLUDE;
    float density = 0.0f;
    // Derived by `Init`: the bounding radius and the axis-aligned world box of the oriented box.
    float bound_radius = 0.0f;
    VECTOR3 box_min{0.0f, 0.0f, 0.0f};
    VECTOR3 box_max{0.0f, 0.0f, 0.0f};

    void Init();
    // The oriented box overlaps an axis-aligned box (centre, half extents, bounding radius): the
    // spheres meet, the world boxes overlap, and the box carried into the volume's frame overlaps it.
    bool Overlaps(const VECTOR3& centre, const VECTOR3& half, float radius) const;
};

struct AIPathTriangle {
    VECTOR3 a, b, c;
};

// One path-graph mesh: its triangles in world space, its world box and its object id.
struct AIPathMesh {
    uint32_t object_id = 0xFFFFFFFF;
    VECTOR3 box_min{0.0f, 0.0f, 0.0f};
    VECTOR3 box_max{0.0f, 0.0f, 0.0f};
    std::vector<AIPathTriangle> triangles;
};

// A vertical ground ray from `from` down to `to`: the caller fills `hit` and `fraction` (0 at
// `from`, 1 at `to`).
struct AIPathGroundRay {
    VECTOR3 from, to;
    bool hit = false;
    float fraction = 1.0f;
};

struct AIPathBuildInput {
    float spacing = 0.25f;
    std::vector<AIPathMesh> meshes;
    std::vector<AIPathVolume> volumes;   // in level order; `Init` already run
    std::vector<VECTOR3> seeds;          // where actors, animals and AI objects stand
    // Casts a batch of rays; empty: nothing is hit, every checked sample sinks 1 m.
    std::function<void(std::vector<AIPathGroundRay>&)> cast_rays;
    // Put before the name of each step in the progress texts (tvk::NavigationProgress).
    std::string progress_prefix;
};

class AIPathGraphBuilder {
public:
    // A mesh spanning more raster cells than this is skipped with a message.
    static constexpr int64_t kMaxMeshCells = 500000;
    static constexpr float kMinSpacing = 0.1f;

    // Builds into `graph` (its points, links, outline and bounding box; the square indexation is
    // the caller's). Messages go to the graph's error text. -1 when the spacing is below 0.1,
    // else 0 (also when nothing could be built).
    static int Build(AIPathGraph& graph, const AIPathBuildInput& input);
    // Whether the raster cell (col, row) seeds the levels where the seed spacing is `density`
    // metres (15 outside the density volumes): every 2d - 1 cells, d = density / spacing but at
    // least 3, on a lattice whose odd rows and columns are shifted.
    static bool IsDensitySeedCell(int col, int row, float density, float spacing);
};
