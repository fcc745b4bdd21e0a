// Hunter-sense points measuring the player: 2,000 active points (check points, pickup points and
// cover points, without markers) on a grid, in the world's per-frame pass, while the player walks
// a circle across the grid, so that a few points a frame send their events and report a reach.
// Ours is the world's frame as the game runs it (its pass hands the points to their batch, which
// steps the quiet ones, and the rest step themselves), with nothing else in the world. The peer
// runs the same distance tests over arrays: the horizontal test against 1.5 and Range for the
// check and pickup points, the full one against Range + 1.5 for the covers, with their flags, their
// once-only reach and a count standing for each event sent.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchAims.h"
#include "gameplay/objects/CoverScoring.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/HSPickup.h"
#include "gameplay/objects/HunterSenseRules.h"
#include "objects/ControllableObject.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace hunter_sense_bench {

constexpr int kPoints = 2000;
constexpr int kColumns = 50;
constexpr float kSpacing = 4.0f;
constexpr float kStep = 1.0f / 30.0f;
constexpr float kInPointSquared = 2.25f;
constexpr float kCoverMargin = 1.5f;

enum class Kind { CheckPoint, Pickup, Cover };

// Every fifth point is a cover, the rest alternate check and pickup points.
Kind KindOf(int i) { return i % 5 == 4 ? Kind::Cover : (i % 2 == 0 ? Kind::CheckPoint : Kind::Pickup); }
VECTOR3 PointAt(int i) { return VECTOR3(float(i % kColumns) * kSpacing, 0.0f, float(i / kColumns) * kSpacing); }
float RangeOf(int i) { return 1.0f + float(i % 3); }

// The player walks a wide circle over the grid at a brisk pace.
VECTOR3 PlayerAt(float t)
{
    const VECTOR3 middle(float(kColumns) * kSpacing * 0.5f, 0.0f, float(kPoints / kColumns) * kSpacing * 0.5f);
    return middle + VECTOR3(60.0f * std::cos(t * 0.1f), 0.0f, 60.0f * std::sin(t * 0.1f));
}

MATRIX4 Standing(const VECTOR3& at)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(at);
    return m;
}

// A point of the class at grid place i with its range, not yet in the world.
template <class Point>
Point* MakePoint(int i)
{
    auto* point = new Point();
    point->SetID(uint32_t(10 + i));
    point->setRange(RangeOf(i));
    point->SetBaseMatrix(Standing(PointAt(i)));
    return point;
}

class CountingRules : public tvk::HunterSenseRules {
public:
    void OnHSReached(GeometricObject*) override { ++reached; }
    long reached = 0;
};

void OursPoints(benchmark::State& state)
{
    tvk::test::ObjectStatics statics;
    CountingRules rules;
    tvk::HunterSenseRules* previous = tvk::HunterSenseRules::Installed();
    tvk::HunterSenseRules::Install(&rules);
    {
        World world(true);
        auto* player = new ControllableObject();
        player->SetID(1);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        world.AddObjectToWorld(player, false);
        world.AddPlayer(player);
        for (int i = 0; i < kPoints; ++i) {
            BaseObject* point = nullptr;
            switch (KindOf(i)) {
            case Kind::CheckPoint: point = MakePoint<HSCheckPoint>(i); break;
            case Kind::Pickup: point = MakePoint<HSPickup>(i); break;
            case Kind::Cover: point = MakePoint<CoverScoring>(i); break;
            }
            world.AddObjectToWorld(point, false);
            point->Initialize();
            point->Activate();
            // A pickup point is in the pass while something keeps it there (the others register
            // themselves as they activate).
            world.RegisterObjectToAdvanceTime(point);
        }
        float t = 0.0f;
        for (auto _ : state) {
            t += kStep;
            player->SetCurrentMatrix(Standing(PlayerAt(t)));
            world.AdvanceTime();
        }
        benchmark::DoNotOptimize(rules.reached);
        CoverScoring::ResetStatics();
        HSCheckPoint::ResetStatics();
    }
    tvk::HunterSenseRules::Install(previous);
}

struct PointRow {
    VECTOR3 position;
    float range = 1.0f;
    Kind kind = Kind::CheckPoint;
    bool close_range = false;
    bool score_picked = false;
    bool inside = false;
};

void PeerPoints(benchmark::State& state)
{
    std::vector<PointRow> points(kPoints);
    for (int i = 0; i < kPoints; ++i) points[size_t(i)] = {PointAt(i), RangeOf(i), KindOf(i)};
    long events = 0, reached = 0, active_check_points = 0;
    float t = 0.0f;
    for (auto _ : state) {
        t += kStep;
        const VECTOR3 player = PlayerAt(t);
        for (PointRow& p : points) {
            const float dx = player.x - p.position.x;
            const float dz = player.z - p.position.z;
            if (p.kind == Kind::Cover) {
                const float dy = player.y - p.position.y;
                const float d2 = dx * dx + dy * dy + dz * dz;
                const float inside_range = p.range + kCoverMargin;
                if (inside_range * inside_range > d2) {
                    events += !p.inside;
                    p.inside = true;
                    if (!p.score_picked) {
                        p.score_picked = true;
                        ++reached;
                    }
                } else {
                    events += p.inside;
                    p.inside = false;
                }
                continue;
            }
            const float d2 = dx * dx + dz * dz;
            events += d2 < kInPointSquared;
            if (d2 < p.range * p.range && !p.close_range) {
                ++events;
                p.close_range = true;
                if (!p.score_picked) {
                    p.score_picked = true;
                    ++reached;
                }
            }
            active_check_points += p.kind == Kind::CheckPoint;
        }
        benchmark::DoNotOptimize(events);
        benchmark::DoNotOptimize(active_check_points);
        active_check_points = 0;
    }
    benchmark::DoNotOptimize(reached);
}

}  // namespace hunter_sense_bench

BENCHMARK(hunter_sense_bench::OursPoints)->Name("ours:gameplay/hunter_sense_points");
BENCHMARK(hunter_sense_bench::PeerPoints)->Name("peer:gameplay/hunter_sense_points");
TVK_BENCH_AIM("gameplay/hunter_sense_points", 0.667);  // within 1.5x of the plain loop's time
