// Marks with a hit map: 10,000 bullet hits on a paper-like mark, each through the zone lookup its
// point hit uses (the world hit into the mesh's space, the hit map's cell, the zone of the cell's
// grey value); the peer indexes the same image with plain data: a pose it compares with the one
// its world-to-mesh matrix was made from, and a table of the zones by the 256 grey values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "gameplay/objects/TargetFixture.h"
#include "materials/RenderableObject.h"
#include "objects/DamageInfo.h"

namespace target_hitmap_bench {

constexpr int kHits = 10000;
constexpr int kMapSide = 256;

// The paper's rings by grey value: 30 the centre, 20 the middle ring, 10 the outer ring; the
// corners (255) are no zone.
uint8_t RingValue(int column, int row)
{
    const float dx = float(column) + 0.5f - kMapSide / 2.0f;
    const float dy = float(row) + 0.5f - kMapSide / 2.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    return r < 32.0f ? 30 : (r < 72.0f ? 20 : (r < 120.0f ? 10 : 255));
}

// The zone lookup as the point hit reaches it.
struct ZoneLookup : TargetPartMark {
    static auto Method() { return &ZoneLookup::GetHitZoneMapScore; }
};

// A standing 2 x 2 sheet in the xy plane on a target that does not move, with the rings' hit map.
class PaperRange : public tvk::test::TargetWorld {
public:
    PaperRange()
    {
        std::vector<uint8_t> tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 8, 0x20};
        for (int row = 0; row < kMapSide; ++row)
            for (int column = 0; column < kMapSide; ++column) tga.push_back(RingValue(column, row));
        files.Write("targets/rings.tga", tga);
        tvk::MeshDescription sheet = tvk::test::QuadMesh("sheet", 1.0f);
        sheet.vertices = {tvk::test::MakeVertex(VECTOR3(-1, -1, 0), VECTOR3(0, 0, -1), 0, 4096),
                          tvk::test::MakeVertex(VECTOR3(-1, 1, 0), VECTOR3(0, 0, -1), 0, 0),
                          tvk::test::MakeVertex(VECTOR3(1, 1, 0), VECTOR3(0, 0, -1), 4096, 0),
                          tvk::test::MakeVertex(VECTOR3(1, -1, 0), VECTOR3(0, 0, -1), 4096, 4096)};
        sheet.box = BOUNDING_VOLUME(VECTOR3(-1, -1, 0), VECTOR3(1, 1, 0));
        tvk::MeshFileDescription paper;
        paper.meshes = {sheet};
        files.Write("targets/sheet.msh", paper);
        files.write("targets/still_handlers.xml",
                    "<?xml version=\"1.0\"?><t><rack start_state=\"wait\"><base/><state name=\"wait\">"
                    "<target_active>true</target_active></state><handler name=\"arm\"/></rack></t>");
        files.write("targets/rings_marks.xml",
                    "<?xml version=\"1.0\"?><m><target handler=\"arm\" mesh=\"targets\\sheet.msh\" "
                    "hitmap=\"targets\\rings.tga\"><hit_zones>"
                    "<hit_zone hitmap_value=\"30\" score=\"10\" name=\"bull\" accuracy=\"100\"/>"
                    "<hit_zone hitmap_value=\"20\" score=\"5\" name=\"inner\" accuracy=\"60\"/>"
                    "<hit_zone hitmap_value=\"10\" score=\"1\" name=\"outer\" accuracy=\"20\"/>"
                    "</hit_zones></target></m>");
        Target* target = Add(true, "targets\\still_handlers.xml", "targets\\rings_marks.xml");
        files.settle();
        if (target->GetHandlers().empty() || target->GetHandlers()[0]->GetMarks().empty()) return;
        mark = target->GetHandlers()[0]->GetMarks()[0];
        // The first hit measures the mesh's bounds, as in play.
        DamageInfo first;
        first.SetHitPosition(VECTOR3(0.0f, 0.0f, 0.0f));
        mark->PointHit(first, nullptr);
    }

    // The hit map's world-to-mesh matrix, as the lookup computes it for every hit; false without
    // a posed mesh.
    bool WorldToMesh(MATRIX4& out) const
    {
        MATRIX4 pose, bind;
        return Poses(pose, bind) && (out = Combined(pose, bind), true);
    }
    static MATRIX4 Combined(const MATRIX4& pose, const MATRIX4& bind)
    {
        MATRIX4 pose_inverse = MATRIX4::IdentityMatrix;
        mtInverse(pose, pose_inverse);
        return pose_inverse * bind;
    }
    // The current pose and the bind pose of the sheet; false without a posed mesh.
    bool Poses(MATRIX4& pose, MATRIX4& bind) const
    {
        asAbstractAnimableObject* animable = mark ? mark->GetAnimableObject() : nullptr;
        RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
        const OBJECT_HEADER* header = mark && mark->GetMeshFile() ? mark->GetMeshFile()->GetObjectHeader(0) : nullptr;
        if (!renderable || !header || !renderable->GetMeshMatrices()) return false;
        pose = renderable->GetNoRemapMeshMatrix(0);
        bind = MATRIX4::IdentityMatrix;
        mtMatrixFromAffineParts(bind, header->position, header->rotation);
        return true;
    }

    // Hits spread over the sheet and a little beyond its edges, in world space.
    std::vector<VECTOR3> Hits() const
    {
        MATRIX4 to_mesh, to_world;
        std::vector<VECTOR3> hits;
        if (!WorldToMesh(to_mesh)) return hits;
        mtInverse(to_mesh, to_world);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kHits; ++i) {
            VECTOR3 world;
            mtTransform(to_world, VECTOR3(next() * 2.2f - 1.1f, next() * 2.2f - 1.1f, 0.0f), world);
            hits.push_back(world);
        }
        return hits;
    }

    // Every hit's score by the mark's lookup (0 where no zone is found).
    std::vector<int32_t> OurScores(const std::vector<VECTOR3>& hits)
    {
        std::vector<int32_t> scores(hits.size(), 0);
        const auto lookup = ZoneLookup::Method();
        DamageInfo info;
        for (size_t i = 0; i < hits.size(); ++i) {
            info.SetHitPosition(hits[i]);
            const baseString* name = nullptr;
            int32_t score = 0, accuracy = 100;
            TargetHitZone::HitZonePart part = TargetHitZone::NONE;
            if ((mark->*lookup)(info, name, score, part, accuracy)) scores[i] = score;
        }
        return scores;
    }

    TargetPartMark* mark = nullptr;
};

// The plain way: the image, the mesh bounds and the poses as plain data, a table of the zones by
// grey value. As the mark's lookup must, every hit reads the current pose (a target may move
// between hits; the inverse is made again only when it has changed), divides by the bounds'
// extents and finds the zone's whole record (name, score, accuracy, body part), its score signed
// by the state.
struct PlainPaper {
    struct Zone {
        const char* name;
        int32_t score, accuracy, part;
    };
    explicit PlainPaper(const PaperRange& range)
    {
        range.Poses(pose, bind);
        to_mesh_pose = pose;
        to_mesh = PaperRange::Combined(pose, bind);
        const TargetPartMark& mark = *range.mark;
        for (int row = 0; row < kMapSide; ++row)
            for (int column = 0; column < kMapSide; ++column) pixels.push_back(RingValue(column, row));
        float max_x = 0.0f, max_y = 0.0f;
        mark.GetMeshBounds(min_x, min_y, max_x, max_y);
        width = max_x - min_x;
        height = max_y - min_y;
        zone_of[30] = &zones[0];
        zone_of[20] = &zones[1];
        zone_of[10] = &zones[2];
    }
    int32_t Score(const VECTOR3& world)
    {
        if (std::memcmp(&pose, &to_mesh_pose, sizeof(pose)) != 0) {
            to_mesh = PaperRange::Combined(pose, bind);
            to_mesh_pose = pose;
        }
        VECTOR3 local;
        mtTransform(to_mesh, world, local);
        const float u = (local.x - min_x) / width;
        const float v = (local.y - min_y) / height;
        int column = int(std::trunc(u * kMapSide));
        int row = int(std::trunc((1.0f - v) * kMapSide));
        column = column < 0 ? 0 : (column > kMapSide - 1 ? kMapSide - 1 : column);
        row = row < 0 ? 0 : (row > kMapSide - 1 ? kMapSide - 1 : row);
        const Zone* zone = zone_of[pixels[size_t(row) * kMapSide + size_t(column)]];
        return zone ? zone->score * sign : 0;
    }
    MATRIX4 to_mesh;
    MATRIX4 pose, bind, to_mesh_pose;
    std::vector<uint8_t> pixels;
    float min_x = 0.0f, min_y = 0.0f, width = 1.0f, height = 1.0f;
    int32_t sign = 1;
    const Zone zones[3] = {{"bull", 10, 100, 0}, {"inner", 5, 60, 0}, {"outer", 1, 20, 0}};
    const Zone* zone_of[256] = {};
};

void OursMarkHits(benchmark::State& state)
{
    PaperRange range;
    MATRIX4 to_mesh;
    const std::vector<VECTOR3> hits = range.Hits();
    if (!range.mark || !range.mark->HasHitMap() || hits.empty() || !range.WorldToMesh(to_mesh)) {
        state.SkipWithError("no mark with a hit map");
        return;
    }
    // The mark and the plain lookup agree on every hit, and the hits reach every ring.
    const std::vector<int32_t> ours = range.OurScores(hits);
    PlainPaper plain(range);
    int32_t rings[11] = {};
    for (size_t i = 0; i < hits.size(); ++i) {
        if (ours[i] != plain.Score(hits[i])) {
            state.SkipWithError("the mark and the plain lookup differ");
            return;
        }
        ++rings[ours[i]];
    }
    if (!rings[0] || !rings[1] || !rings[5] || !rings[10]) {
        state.SkipWithError("the hits miss a ring");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(range.OurScores(hits).data());
}

void PeerMarkHits(benchmark::State& state)
{
    PaperRange range;
    MATRIX4 to_mesh;
    const std::vector<VECTOR3> hits = range.Hits();
    if (!range.mark || hits.empty() || !range.WorldToMesh(to_mesh)) {
        state.SkipWithError("no mark with a hit map");
        return;
    }
    PlainPaper plain(range);
    std::vector<int32_t> scores(hits.size(), 0);
    for (auto _ : state) {
        for (size_t i = 0; i < hits.size(); ++i) scores[i] = plain.Score(hits[i]);
        benchmark::DoNotOptimize(scores.data());
    }
}

}  // namespace target_hitmap_bench

BENCHMARK(target_hitmap_bench::OursMarkHits)->Name("ours:targets/hit_map_mark_hits")->Unit(benchmark::kMicrosecond);
BENCHMARK(target_hitmap_bench::PeerMarkHits)->Name("peer:targets/hit_map_mark_hits")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("targets/hit_map_mark_hits", 0.33);  // within 3x of indexing the image directly
