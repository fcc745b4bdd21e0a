// ParticlePasses.h: what the renderer keeps for the frame's particles (the units the particle
// system wrote, their buckets) and for the corona pass (the coronas of the visible cells), reused
// frame after frame.
#pragma once

#include <vector>

#include "render/scene/ParticleTrain.h"

class Corona;

namespace tvk {

struct ParticleFrame {
    std::vector<ParticleRenderUnit> units;  // grows only
    int32_t unitCount = 0;                  // written this frame
    ParticleTrain train;
    bool softParticles = false;
    std::vector<Corona*> coronas;
};

// The FOV bias of a particle zone by its global index (0 when it has none).
float ParticleZoneFovBias(int32_t zoneIndex);

}  // namespace tvk
