// The GUI's widgets against plain code doing the same work.
//
// Table sorting: `GuiTable::Update` of 1,000 rows on three value keys (sort keys 3, -2 and 1: the
// rows end ordered by the first, ties by the second descending, then the third), which also lays
// out the nine visible rows, against three `std::stable_sort` passes with the same comparison over
// the same rows. Each iteration starts from the same unsorted order; five runs each, the ratio of
// medians.
//
// Animation: 200 areas each playing a looping keyframe animation of five attributes (position,
// size, colour, texture rectangle, rotation) advanced by one 1/30 s frame, against a plain loop
// that finds the same keys and interpolates the same values into a struct per area.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "gui/GuiTable.h"
#include "support/GuiFixture.h"

namespace {

constexpr int32_t kTableBenchRows = 1000;
constexpr int32_t kAnimatedAreas = 200;
constexpr float kAnimationFrame = 1.0f / 30.0f;

// The rows' three values, the same in both cases.
std::vector<std::array<int32_t, 3>> TableBenchValues()
{
    std::mt19937 rng(4711);
    std::vector<std::array<int32_t, 3>> rows(kTableBenchRows);
    for (auto& row : rows) row = {int32_t(rng() % 50), int32_t(rng() % 20), int32_t(rng() % 1000)};
    return rows;
}

void FillBenchTable(GuiTable& table, const std::vector<std::array<int32_t, 3>>& values)
{
    table.Reset();
    for (size_t i = 0; i < values.size(); ++i) {
        table.PushRow(uint32_t(i));
        for (int32_t value : values[i]) table.PushValue(value);
    }
}

void OursGuiTableUpdate(benchmark::State& state)
{
    tvk::test::GuiFixture f;
    GuiTable table;
    table.PushCol(nullptr, 0.3f, 0, 3, true);
    table.PushCol(nullptr, 0.3f, 0, -2, true);
    table.PushCol(nullptr, 0.3f, 0, 1, true);
    table.SetCurrentQuad(1.0f, VECTOR4(0, 0, 900, 600));
    const auto values = TableBenchValues();
    for (auto _ : state) {
        state.PauseTiming();
        FillBenchTable(table, values);
        state.ResumeTiming();
        table.Update();
        benchmark::DoNotOptimize(table.GetRow(0).data);
    }
}

struct PlainTableRow {
    std::vector<std::unique_ptr<GUI_CELL>> cells;
    uint32_t data = 0;
};

void PeerTableStableSort(benchmark::State& state)
{
    const auto values = TableBenchValues();
    std::vector<std::unique_ptr<PlainTableRow>> source;
    for (size_t i = 0; i < values.size(); ++i) {
        auto row = std::make_unique<PlainTableRow>();
        row->data = uint32_t(i);
        for (int32_t value : values[i]) {
            row->cells.push_back(std::make_unique<GUI_CELL>());
            row->cells.back()->value = value;
        }
        source.push_back(std::move(row));
    }
    std::vector<PlainTableRow*> order;
    for (auto _ : state) {
        state.PauseTiming();
        order.clear();
        for (const auto& row : source) order.push_back(row.get());
        state.ResumeTiming();
        // Priority 3 first (cell 0 ascending), then 2 (cell 1 descending), then 1 (cell 2).
        const int sign[3] = {1, -1, 1};
        for (int cell = 0; cell < 3; ++cell)
            std::stable_sort(order.begin(), order.end(), [cell, &sign](const PlainTableRow* a, const PlainTableRow* b) {
                const int32_t x = a->cells[size_t(cell)]->value, y = b->cells[size_t(cell)]->value;
                return sign[cell] > 0 ? x < y : x > y;
            });
        benchmark::DoNotOptimize(order.front()->data);
    }
}

// The page: 200 areas playing one animation of five attributes from different starting times. Every
// key gives its texture rectangle in the same units (fractions of the texture), as the plain keys
// hold it: a pair of keys in different units is not mixed, which would leave ours less to do.
std::string AnimatedAreasPage()
{
    std::string xml = R"(<page name="bench" visible="1">
        <animation name="move" looping="1">
            <key time="0" position="0,0" size="40,40" color="ff000000" uv="0%,0%,50%,50%" rotation="0"/>
            <key time="0.5" position="100,50" size="60,30" color="ff808080" uv="10%,10%,60%,60%" rotation="45"/>
            <key time="1" position="200,0" size="40,60" color="ffffffff" uv="20%,20%,70%,70%" rotation="90"/>
            <key time="2" position="0,0" size="40,40" color="ff000000" uv="0%,0%,50%,50%" rotation="0"/>
        </animation>)";
    for (int i = 0; i < kAnimatedAreas; ++i) xml += "<area name=\"a" + std::to_string(i) + "\" play_animation=\"move\"/>";
    return xml + "</page>";
}

// The same keys as plain arrays: time and up to four values.
struct PlainKey {
    float time;
    float v[4];
};
struct PlainAnimated {
    float time = 0.0f;
    float position[2], size[2], color[4], uv[4], rotation;
};

void InterpolatePlainKeys(const std::vector<PlainKey>& keys, float time, int count, float* out)
{
    size_t j = 0;
    while (j + 2 < keys.size() && keys[j + 1].time <= time) ++j;
    const PlainKey& a = keys[j];
    const PlainKey& b = keys[j + 1];
    const float t = b.time != a.time ? std::clamp((time - a.time) / (b.time - a.time), 0.0f, 1.0f) : 0.0f;
    for (int c = 0; c < count; ++c) out[c] = (1.0f - t) * a.v[c] + t * b.v[c];
}

// The page's keys as plain arrays.
struct PlainAnimation {
    std::vector<PlainKey> position, size, color, uv, rotation;
};

PlainAnimation PlainKeysOfThePage()
{
    const float times[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    const auto keys = [&](std::initializer_list<std::array<float, 4>> values) {
        std::vector<PlainKey> out;
        size_t i = 0;
        for (const auto& v : values) out.push_back({times[i++], {v[0], v[1], v[2], v[3]}});
        return out;
    };
    return {keys({{0, 0}, {100, 50}, {200, 0}, {0, 0}}), keys({{40, 40}, {60, 30}, {40, 60}, {40, 40}}),
            keys({{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}),
            keys({{0, 0, .5f, .5f}, {.1f, .1f, .6f, .6f}, {.2f, .2f, .7f, .7f}, {0, 0, .5f, .5f}}),
            keys({{0}, {0.785398f}, {1.570796f}, {0}})};
}

// Whether every area's instance mixes all five attributes at its time, its texture rectangle the
// plain keys' one: then ours did the peer's work.
bool AnimatesWhatThePeerDoes(const std::vector<GuiArea*>& areas)
{
    const PlainAnimation plain = PlainKeysOfThePage();
    for (GuiArea* area : areas) {
        GuiAnimationInstance* instance = area->GetAnimationInstance();
        const GuiAnimation* animation = instance ? instance->GetAnimation() : nullptr;
        if (!animation || animation->GetAttributeCount() != 5) return false;
        for (int32_t i = 0; i < animation->GetAttributeCount(); ++i) {
            GuiVariable value;
            if (!instance->GetAttributeValue(i, value)) return false;
            if (animation->GetAttributes()[size_t(i)] != GuiArea::KEY_UV) continue;
            VECTOR4 uv;
            uint16_t mask = 0;
            value.GetVECTOR4Mask(uv, mask);
            float expected[4];
            InterpolatePlainKeys(plain.uv, instance->GetTime(), 4, expected);
            const float got[4] = {uv.x, uv.y, uv.z, uv.w};
            for (int c = 0; c < 4; ++c)
                if (std::fabs(got[c] - expected[c]) > 1e-5f) return false;
            if (mask != 0) return false;
        }
    }
    return true;
}

void OursGuiAnimation(benchmark::State& state)
{
    tvk::test::GuiFixture f;
    GuiPage* page = f.AddPage(AnimatedAreasPage());
    std::vector<GuiArea*> areas;
    for (const auto& area : page->GetAreaArray()) areas.push_back(area.get());
    for (size_t i = 0; i < areas.size(); ++i) areas[i]->AdvanceTime(float(i) * 0.01f);
    for (auto _ : state) {
        for (GuiArea* area : areas) area->AdvanceTime(kAnimationFrame);
        benchmark::DoNotOptimize(areas.front()->GetColor());
    }
    if (!AnimatesWhatThePeerDoes(areas)) state.SkipWithError("an attribute is not mixed as the plain keys are");
}

void PeerPlainInterpolation(benchmark::State& state)
{
    const auto [position, size, color, uv, rotation] = PlainKeysOfThePage();
    std::vector<PlainAnimated> areas(kAnimatedAreas);
    for (size_t i = 0; i < areas.size(); ++i) areas[i].time = float(i) * 0.01f;
    for (auto _ : state) {
        for (PlainAnimated& a : areas) {
            a.time = std::fmod(a.time + kAnimationFrame, 2.0f);
            InterpolatePlainKeys(position, a.time, 2, a.position);
            InterpolatePlainKeys(size, a.time, 2, a.size);
            InterpolatePlainKeys(color, a.time, 4, a.color);
            InterpolatePlainKeys(uv, a.time, 4, a.uv);
            InterpolatePlainKeys(rotation, a.time, 1, &a.rotation);
        }
        benchmark::DoNotOptimize(areas.front().color[0]);
    }
}

}  // namespace

TVK_BENCH_AIM("table_update_1000_rows_3_keys", 1.0 / 1.5);
TVK_BENCH_AIM("animate_200_areas_5_attributes", 1.0 / 3.0);

BENCHMARK(OursGuiTableUpdate)->Name("ours:table_update_1000_rows_3_keys")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerTableStableSort)->Name("peer:table_update_1000_rows_3_keys")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(OursGuiAnimation)->Name("ours:animate_200_areas_5_attributes")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerPlainInterpolation)->Name("peer:animate_200_areas_5_attributes")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
