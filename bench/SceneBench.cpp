// Benchmarks of the render objects and lights, each beside the plain loop a reader would write:
// segments against one 20,000-triangle static block (the octant table rejects most triangles
// before any arithmetic) against a plain segment-triangle test of every triangle; and the closest
// lights of 1,000 renderables among 64 point lights (candidates from the world clipper, weights,
// the three nearest averaged) against a plain loop over every light's distance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "BenchAims.h"
#include "anim/GeometrySet.h"
#include "foundation/math/Vector.h"
#include "materials/RenderableObject.h"
#include "scene/BaseLight.h"
#include "scene/PointLight.h"
#include "support/MeshFixture.h"
#include "support/SceneFixture.h"

namespace {

// The grid has 101 x 101 = 10,201 vertices, which fits the 16-bit indices of Ground. 255 cells a
// side is the limit; 256 would need 66,049 vertices.
constexpr int kGridCells = 100;  // 100 x 100 squares: 20,000 triangles
constexpr float kGridSize = 100.0f;
constexpr int kSegments = 256;

// Rolling ground: a grid in the xz plane whose height waves.
tvk::MeshDescription Ground()
{
    tvk::MeshDescription mesh;
    const float step = kGridSize / kGridCells;
    for (int z = 0; z <= kGridCells; ++z)
        for (int x = 0; x <= kGridCells; ++x) {
            const float fx = float(x) * step, fz = float(z) * step;
            // The two waves keep the height between -2 and 2, and Segments counts on that range.
            mesh.vertices.push_back(tvk::test::MakeVertex(VECTOR3(fx, std::sin(fx * 0.3f) + std::cos(fz * 0.2f), fz)));
        }
    for (int z = 0; z < kGridCells; ++z)
        for (int x = 0; x < kGridCells; ++x) {
            // Vertices were pushed row by row along x, so grid point (3, 2) is index 2 * 101 + 3 =
            // 205.
            const auto at = [](int gx, int gz) { return uint16_t(gz * (kGridCells + 1) + gx); };
            // The two triangles of a square share the diagonal from (x, z) to (x + 1, z + 1) and
            // are wound the same way, so on flat ground the cross product of their edges points up
            // for both.
            mesh.triangles.push_back({{at(x, z), at(x, z + 1), at(x + 1, z + 1)}});
            mesh.triangles.push_back({{at(x, z), at(x + 1, z + 1), at(x + 1, z)}});
        }
    return mesh;
}

// Segments falling from above the ground at random places, at a slant.
std::vector<std::pair<VECTOR3, VECTOR3>> Segments()
{
    // The fixed seed gives both ray benchmarks the same segments.
    std::mt19937 random(11);
    // Starting 2 units inside the edge and slanting by at most 1, a segment stays between 1 and 99
    // in x and z, so it cannot leave the grid.
    std::uniform_real_distribution<float> across(2.0f, kGridSize - 2.0f), slant(-1.0f, 1.0f);
    std::vector<std::pair<VECTOR3, VECTOR3>> segments;
    // Each segment runs from y = 10 to y = -10, right through the height range of the ground, so
    // it must hit. The direction is the whole segment rather than a unit vector: t = 1 is its end,
    // and hits lie between 0.4 and 0.6.
    for (int i = 0; i < kSegments; ++i)
        segments.emplace_back(VECTOR3(across(random), 10.0f, across(random)), VECTOR3(slant(random), -20.0f, slant(random)));
    return segments;
}

struct GroundObject {
    GroundObject()
    {
        set = new GeometrySet();
        tvk::test::AddMeshBlock(*set, mesh);
        // The object takes over the reference that came with new, so nothing here releases the
        // set.
        drawn.SetGeometrySet(set);
        drawn.InitializeMatrixArrays(1, 0);
        // Identity matrices make object space and world space the same, so the peer can test the
        // same segments against the raw mesh without transforming them.
        drawn.SetMeshMatrix(0, MATRIX4::IdentityMatrix);
        drawn.SetRootMatrix(MATRIX4::IdentityMatrix, false);
    }
    tvk::MeshDescription mesh = Ground();
    GeometrySet* set = nullptr;
    RenderableObject drawn;  // releases the set
};

void RayIntersectOurs(benchmark::State& state)
{
    GroundObject ground;
    const auto segments = Segments();
    int hits = 0;
    for (auto _ : state) {
        // Counting starts again in each iteration, so the check after the loop compares one full
        // pass with 256 instead of a running total.
        hits = 0;
        for (const auto& [origin, dir] : segments) {
            // The outputs are fresh for each segment, so a hit distance cannot carry over into the
            // next call.
            float t = 1.0f;
            VECTOR3 normal, point;
            int32_t block = -1;
            hits += ground.drawn.RayIntersect(origin, dir, &block, &t, &normal, &point) ? 1 : 0;
            benchmark::DoNotOptimize(t);
        }
    }
    if (hits != kSegments) state.SkipWithError("a segment missed the ground");
    state.counters["segments"] = kSegments;
}

// The nearest hit of the segment on every triangle (both sides), the plain way.
bool PlainSegment(const tvk::MeshDescription& mesh, const VECTOR3& origin, const VECTOR3& dir, float& t)
{
    bool hit = false;
    t = 1.0f;
    for (const TRIANGLE& triangle : mesh.triangles) {
        const VECTOR3& a = mesh.vertices[triangle.v[0]].position;
        const VECTOR3 e1 = mesh.vertices[triangle.v[1]].position - a, e2 = mesh.vertices[triangle.v[2]].position - a;
        // This is the Möller-Trumbore test: it solves for the barycentric u and v and the distance
        // along dir without building the plane. A determinant near zero means a segment parallel
        // to the triangle or a triangle without area. Its sign tells the side, and fabs lets both
        // sides count.
        const VECTOR3 p = CrossProduct(dir, e2);
        const float det = mtDot(e1, p);
        if (std::fabs(det) < 1e-12f) continue;
        const float inverse = 1.0f / det;
        const VECTOR3 s = origin - a;
        const float u = mtDot(s, p) * inverse;
        if (u < 0.0f || u > 1.0f) continue;
        const VECTOR3 q = CrossProduct(s, e1);
        const float v = mtDot(dir, q) * inverse;
        // u and v are the weights of the second and third vertex; a sum above 1 lies beyond the
        // edge opposite the first.
        if (v < 0.0f || u + v > 1.0f) continue;
        const float at = mtDot(e2, q) * inverse;
        // t holds the nearest hit so far and starts at the end of the segment, so this drops hits
        // behind the origin, past the end or farther than the best. At y = 0 a hit has t = 10 / 20
        // = 0.5.
        if (at < 0.0f || at > t) continue;
        t = at;
        hit = true;
    }
    return hit;
}

void RayIntersectPeer(benchmark::State& state)
{
    const tvk::MeshDescription mesh = Ground();
    const auto segments = Segments();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& [origin, dir] : segments) {
            float t = 1.0f;
            hits += PlainSegment(mesh, origin, dir, t) ? 1 : 0;
            benchmark::DoNotOptimize(t);
        }
    }
    if (hits != kSegments) state.SkipWithError("a segment missed the ground");
    state.counters["segments"] = kSegments;
}

// ---- Closest lights ---------------------------------------------------------------------------

constexpr int kRenderables = 1000;
constexpr int kLights = 64;
// A light reaches about 707 of the 40,000 square units, so on average roughly one of the 64 is
// near a renderable, and many objects fill fewer than three slots.
constexpr float kLightRange = 15.0f;
constexpr float kArea = 200.0f;

struct LitYard {
    LitYard()
    {
        // The fixed seed builds the same yard for both benchmarks. Identifiers run on from the
        // objects (1 to 1,000) to the lights (1,001 to 1,064), so none repeats.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(0.0f, kArea), up(0.0f, 4.0f);
        uint32_t id = 1;
        for (int i = 0; i < kRenderables; ++i) {
            const VECTOR3 at(across(random), up(random), across(random));
            objects.push_back(scene.Add(new tvk::test::LitMesh(id++, at - VECTOR3(0.5f), at + VECTOR3(0.5f))));
        }
        for (int i = 0; i < kLights; ++i) {
            auto* light = new PointLight();
            light->SetID(id++);
            light->SetRange(kLightRange);
            MATRIX4 m = MATRIX4::IdentityMatrix;
            m.SetTranslation(VECTOR3(across(random), 3.0f + up(random), across(random)));
            light->SetCurrentMatrix(m);
            light->LoadPhase2();
            lights.push_back(scene.Add(light));
        }
        // Build comes after the last Add, once all objects and lights are in place.
        scene.Build();
    }
    tvk::test::SceneWorld scene;
    std::vector<tvk::test::LitMesh*> objects;
    std::vector<PointLight*> lights;
};

void ClosestLightsOurs(benchmark::State& state)
{
    LitYard yard;
    for (auto _ : state) {
        // A full query attaches what it finds: the object lets its lights go first, as the
        // renderer's light countdown does.
        for (tvk::test::LitMesh* object : yard.objects) {
            object->drawn.RemoveLights();
            BaseLight::GetClosestLights(&object->drawn, false, false);
        }
        benchmark::ClobberMemory();
    }
    state.counters["renderables"] = kRenderables;
}

// Every light's distance to every object's centre; the three nearest in range weighed and averaged.
void ClosestLightsPeer(benchmark::State& state)
{
    LitYard yard;
    std::vector<VECTOR3> centres, positions;
    // The centres and positions are copied out before timing, and the results are allocated once,
    // so the loop measures plain arithmetic on arrays.
    for (tvk::test::LitMesh* object : yard.objects) centres.push_back(object->GetBoundingVolume()->GetPivot());
    for (PointLight* light : yard.lights) positions.push_back(light->GetPosition());
    std::vector<AVERAGE_LIGHT_BLOCK> averages(centres.size());
    const float range2 = kLightRange * kLightRange;
    for (auto _ : state) {
        for (size_t o = 0; o < centres.size(); ++o) {
            struct Near {
                // Empty slots start at the squared range, 225, so a light at or beyond the range
                // fails the test against slot 2 and needs no range check of its own.
                float d2;
                int light;
            } nearest[3] = {{range2, -1}, {range2, -1}, {range2, -1}};
            for (int l = 0; l < int(positions.size()); ++l) {
                const VECTOR3 to = positions[size_t(l)] - centres[o];
                const float d2 = mtDot(to, to);
                if (d2 >= nearest[2].d2) continue;
                int slot = 2;
                // The slots stay sorted by distance, nearest first. With 100, 150 and 225 in them,
                // a light at 120 moves 150 to the last slot and takes the middle one: 100, 120,
                // 150.
                while (slot > 0 && nearest[slot - 1].d2 > d2) {
                    nearest[slot] = nearest[slot - 1];
                    --slot;
                }
                nearest[slot] = {d2, l};
            }
            AVERAGE_LIGHT_BLOCK& block = averages[o];
            for (int i = 0; i < 3; ++i) {
                AVERAGE_LIGHT& average = block.lights[i];
                if (nearest[i].light < 0) {
                    // The blocks are reused in each iteration, so an unfilled slot is reset
                    // explicitly.
                    average = AVERAGE_LIGHT();
                    continue;
                }
                const float q = nearest[i].d2 / range2;
                // The weight falls from 2 at the light to 0 at its range. At half the range q is
                // 0.25 and the weight 2 * (1 - 0.0625) = 1.875.
                average.weight = 2.0f * (1.0f - q * q);
                const VECTOR3 to = positions[size_t(nearest[i].light)] - centres[o];
                // The lower bound avoids a division by zero when a light sits exactly on the
                // centre; the direction is then zero.
                average.direction = to * (1.0f / std::max(std::sqrt(nearest[i].d2), 1e-6f));
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["renderables"] = kRenderables;
}

}  // namespace

BENCHMARK(RayIntersectOurs)->Name("ours:render_objects/segments_on_20000_triangles")->Unit(benchmark::kMicrosecond);
BENCHMARK(RayIntersectPeer)->Name("peer:render_objects/segments_on_20000_triangles")->Unit(benchmark::kMicrosecond);
// A ratio of 2.0 asks for at most half the time of the plain loop.
TVK_BENCH_AIM("render_objects/segments_on_20000_triangles", 2.0);  // the octant table rejects most triangles first
BENCHMARK(ClosestLightsOurs)->Name("ours:lights/closest_lights_1000_renderables_64_lights")->Unit(benchmark::kMicrosecond);
BENCHMARK(ClosestLightsPeer)->Name("peer:lights/closest_lights_1000_renderables_64_lights")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("lights/closest_lights_1000_renderables_64_lights", 1.0 / 1.5);  // within 1.5x of the plain loop
