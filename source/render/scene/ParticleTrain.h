// ParticleTrain.h: the frame's particle render units cut into buckets that interleave with the
// transparent records sorted with particles (`SortParticles`), and the batches the particle passes
// draw them in.
//
// With distances d0 > d1 > ... (the sort list's depths, far to near), bucket 0 holds the units
// with key >= d0, bucket k those with d(k-1) > key >= dk, the last bucket those nearer than every
// distance; each bucket lists its ordinary units, then its refracting ones, far to near, equal
// keys in index order. The frame draws bucket k just before sort record k, the last one after the
// last record. Storage only grows and is reused frame after frame.
//
// Render thread (the sort borrows the process-wide scratch pad).
#pragma once

#include <cstdint>
#include <vector>

#include "particles/ParticleRenderUnit.h"

namespace tvk {

// One view of buckets: where each starts in the train and how many units it holds.
struct RenderTrain {
    int32_t** starts = nullptr;
    int32_t* counts = nullptr;
    int32_t buckets = 0;
    int32_t reserved = 0;
};

struct ParticleTrain {
    std::vector<int32_t> train;  // unit indices, bucket after bucket
    std::vector<int32_t*> ordinaryStarts, refractingStarts;
    std::vector<int32_t> ordinaryCounts, refractingCounts;
    RenderTrain ordinary, refracting;
    int32_t bucketCount = 0;  // distances + 1

    int32_t* OrdinaryBucket(int32_t b) const { return ordinaryStarts[size_t(b)]; }
    int32_t OrdinaryCount(int32_t b) const { return ordinaryCounts[size_t(b)]; }
    int32_t* RefractingBucket(int32_t b) const { return refractingStarts[size_t(b)]; }
    int32_t RefractingCount(int32_t b) const { return refractingCounts[size_t(b)]; }
};

// The scratch the sort borrows, 20 x (units + distances) + 1032 bytes: the (key, tag) pairs and the
// radix sort's workspace. Computed in 64 bits; -1 for negative counts.
int64_t ParticleSortScratchSize(int64_t units, int64_t distances);

// Fills the buckets (see the banner). Distances are sorted descending; null with count 0 gives one
// bucket. A frame whose scratch the pad cannot hold keeps every bucket empty and logs one line;
// false then.
bool SortParticleUnits(ParticleTrain& out, const ParticleRenderUnit* units, int32_t count, const float* distances,
                       int32_t distanceCount);

// ---- Batches

enum class ParticleBatchPass { Normal, Refraction, AlphaMask, Wireframe };

// What a unit's batch fields are compared by.
struct ParticleBatchView {
    float cameraFov = 0.0f;
    // The FOV bias of a particle zone by its index (0 for none); null: no unit has one.
    float (*zoneFovBias)(int32_t zoneIndex) = nullptr;
};

// The unit's FOV value: its zone's non-zero FOV bias, otherwise the camera's field of view.
float ParticleFovValue(const ParticleRenderUnit& unit, const ParticleBatchView& view);

// Units nearer than this (squared distance) draw with the near flag.
inline constexpr float kParticleNearKey = 400.0f;
// Refraction and alpha-mask batches whose nearest unit is this far or farther are not drawn.
inline constexpr float kParticleRefractionFarKey = 1600.0f;
inline constexpr int32_t kParticleBatchMax = 64;

// The end (exclusive position in the order) of the batch that starts at `begin`: at most 64
// consecutive units that agree in the pass's batch fields. `indices` null: units in array order.
int32_t ParticleBatchEnd(ParticleBatchPass pass, const ParticleRenderUnit* units, const int32_t* indices,
                         int32_t begin, int32_t count, const ParticleBatchView& view);

// Whether the pass draws a batch of that first unit and last unit (the mirror flag: a mirror view).
bool ParticleBatchDrawn(ParticleBatchPass pass, const ParticleRenderUnit& first, const ParticleRenderUnit& last,
                        const ParticleBatchView& view, bool mirror);

}  // namespace tvk
