// ParticleTrain.cpp: the particle sort (a four-digit radix sort of (key, tag) pairs over the
// scratch pad, descending) and the bucket walks; the batch rules of the particle passes.
#include "render/scene/ParticleTrain.h"

#include <cstring>
#include <limits>

#include "base/Log.h"
#include "foundation/ScratchPad.h"
#include "foundation/Sort.h"

namespace tvk {
namespace {

// A unit gives (its key's bits, its index); distance j gives (the distance's bits, -(j + 1)).
// Non-negative floats order as their bit patterns do.
struct SortPair {
    uint32_t key;
    int32_t tag;
};
static_assert(sizeof(SortPair) == 8);

constexpr int32_t kWideDigit = 256, kNarrowDigit = 128;
// The radix sort's workspace beyond the pairs: one more element slot and one int per bucket of
// the widest digit, besides the per-element slots counted with the pairs.
constexpr int64_t kScratchPerEntry = 20, kScratchFixed = 1032;

uint32_t PairKey(const void* element) { return static_cast<const SortPair*>(element)->key; }

// Each digit inverted, so that the ascending stable sort yields descending keys; the sign bit
// takes no part.
int TrainDigit0(const void* e) { return e ? kWideDigit - 1 - int(PairKey(e) & 0xFF) : kWideDigit; }
int TrainDigit1(const void* e) { return e ? kWideDigit - 1 - int(PairKey(e) >> 8 & 0xFF) : kWideDigit; }
int TrainDigit2(const void* e) { return e ? kNarrowDigit - 1 - int(PairKey(e) >> 16 & 0x7F) : kNarrowDigit; }
int TrainDigit3(const void* e) { return e ? kWideDigit - 1 - int(PairKey(e) >> 23 & 0xFF) : kWideDigit; }

const SortKeyFunction kTrainDigits[] = {TrainDigit0, TrainDigit1, TrainDigit2, TrainDigit3, nullptr};

uint32_t KeyBits(float key)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &key, sizeof(bits));
    return bits;
}

// Sizes the bucket arrays (growth leaves room for 256 more) and the train (4096 more units).
void SizeTrain(ParticleTrain& out, int32_t buckets, int32_t units)
{
    const size_t b = size_t(buckets);
    if (out.ordinaryCounts.capacity() < b) {
        for (auto* v : {&out.ordinaryCounts, &out.refractingCounts}) v->reserve(b + 256);
        for (auto* v : {&out.ordinaryStarts, &out.refractingStarts}) v->reserve(b + 256);
    }
    out.ordinaryCounts.assign(b, 0);
    out.refractingCounts.assign(b, 0);
    out.ordinaryStarts.assign(b, nullptr);
    out.refractingStarts.assign(b, nullptr);
    if (out.train.size() < size_t(units) || out.train.empty()) out.train.resize(size_t(units) + 4096);
    out.bucketCount = buckets;
    int32_t* base = out.train.data();
    for (size_t i = 0; i < b; ++i) out.ordinaryStarts[i] = out.refractingStarts[i] = base;
    out.ordinary = {out.ordinaryStarts.data(), out.ordinaryCounts.data(), buckets, 0};
    out.refracting = {out.refractingStarts.data(), out.refractingCounts.data(), buckets, 0};
}

bool IsRefracting(const ParticleRenderUnit& unit) { return unit.blend == ParticleRenderUnit::kRefractionBlend; }

// One walk over the sorted pairs: each unit goes to its bucket's ordinary or refracting list
// (`place` false only counts).
void WalkPairs(ParticleTrain& out, const SortPair* pairs, int32_t n, const ParticleRenderUnit* units, bool place)
{
    int32_t bucket = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t tag = pairs[i].tag;
        if (tag < 0) {
            bucket = -tag;
            continue;
        }
        const size_t b = size_t(bucket);
        if (IsRefracting(units[tag])) {
            if (place) out.refractingStarts[b][out.refractingCounts[b]] = tag;
            ++out.refractingCounts[b];
        } else {
            if (place) out.ordinaryStarts[b][out.ordinaryCounts[b]] = tag;
            ++out.ordinaryCounts[b];
        }
    }
}

}  // namespace

int64_t ParticleSortScratchSize(int64_t units, int64_t distances)
{
    if (units < 0 || distances < 0) return -1;
    return kScratchPerEntry * (units + distances) + kScratchFixed;
}

bool SortParticleUnits(ParticleTrain& out, const ParticleRenderUnit* units, int32_t count, const float* distances,
                       int32_t distanceCount)
{
    if (!units) count = 0;
    if (!distances) distanceCount = 0;
    if (count < 0) count = 0;
    if (distanceCount < 0) distanceCount = 0;
    const int64_t scratchSize = ParticleSortScratchSize(count, distanceCount);
    // The pad's sizes are 32-bit: a frame with more units than that holds draws no particles
    // rather than sorting into a block that is too small.
    SortPair* pairs = nullptr;
    if (scratchSize <= std::numeric_limits<int32_t>::max())
        pairs = static_cast<SortPair*>(PadAlloc(int32_t(scratchSize)));
    if (!pairs) {
        LOG("particles: %d render units and %d sort distances need %lld bytes of scratch: no particles this frame",
            count, distanceCount, static_cast<long long>(scratchSize));
        SizeTrain(out, distanceCount + 1, 0);
        return false;
    }
    const int32_t n = count + distanceCount;
    for (int32_t i = 0; i < count; ++i) pairs[i] = {KeyBits(units[i].distance), i};
    for (int32_t j = 0; j < distanceCount; ++j) pairs[count + j] = {KeyBits(distances[j]), -(j + 1)};
    RadixSort(pairs, int32_t(sizeof(SortPair)), n, kTrainDigits, reinterpret_cast<char*>(pairs + n));

    SizeTrain(out, distanceCount + 1, count);
    WalkPairs(out, pairs, n, units, false);
    int32_t* at = out.train.data();
    for (int32_t b = 0; b < out.bucketCount; ++b) {
        out.ordinaryStarts[size_t(b)] = at;
        out.refractingStarts[size_t(b)] = at + out.ordinaryCounts[size_t(b)];
        at += out.ordinaryCounts[size_t(b)] + out.refractingCounts[size_t(b)];
    }
    std::fill(out.ordinaryCounts.begin(), out.ordinaryCounts.end(), 0);
    std::fill(out.refractingCounts.begin(), out.refractingCounts.end(), 0);
    WalkPairs(out, pairs, n, units, true);
    return true;
}

// ---- Batches

float ParticleFovValue(const ParticleRenderUnit& unit, const ParticleBatchView& view)
{
    if (unit.zoneIndex >= 0 && view.zoneFovBias) {
        const float bias = view.zoneFovBias(unit.zoneIndex);
        if (bias != 0.0f) return bias;
    }
    return view.cameraFov;
}

namespace {

bool IsNear(const ParticleRenderUnit& unit) { return unit.distance < kParticleNearKey; }

bool SameBatch(ParticleBatchPass pass, const ParticleRenderUnit& a, const ParticleRenderUnit& b,
               const ParticleBatchView& view)
{
    switch (pass) {
    case ParticleBatchPass::Normal:
        return a.blend == b.blend && a.texture == b.texture && IsNear(a) == IsNear(b) &&
               ParticleFovValue(a, view) == ParticleFovValue(b, view);
    case ParticleBatchPass::Refraction:
        return a.texture == b.texture && IsNear(a) == IsNear(b);
    case ParticleBatchPass::AlphaMask:
        return a.texture == b.texture;
    case ParticleBatchPass::Wireframe:
        return a.blend == b.blend && ParticleFovValue(a, view) == ParticleFovValue(b, view);
    }
    return false;
}

}  // namespace

int32_t ParticleBatchEnd(ParticleBatchPass pass, const ParticleRenderUnit* units, const int32_t* indices,
                         int32_t begin, int32_t count, const ParticleBatchView& view)
{
    if (begin >= count) return count;
    const auto unitAt = [&](int32_t k) -> const ParticleRenderUnit& { return units[indices ? indices[k] : k]; };
    const ParticleRenderUnit& first = unitAt(begin);
    int32_t end = begin + 1;
    while (end < count && end - begin < kParticleBatchMax && SameBatch(pass, first, unitAt(end), view)) ++end;
    return end;
}

bool ParticleBatchDrawn(ParticleBatchPass pass, const ParticleRenderUnit& first, const ParticleRenderUnit& last,
                        const ParticleBatchView& view, bool mirror)
{
    switch (pass) {
    case ParticleBatchPass::Normal:
        return first.texture && (!mirror || ParticleFovValue(first, view) == view.cameraFov);
    case ParticleBatchPass::Refraction:
    case ParticleBatchPass::AlphaMask:
        return first.texture && last.distance < kParticleRefractionFarKey;
    case ParticleBatchPass::Wireframe:
        return !mirror || ParticleFovValue(first, view) == view.cameraFov;
    }
    return false;
}

}  // namespace tvk
