// EmitZone.h: the emit zones of live particles (`EmitZone`) and a definition's record storage in
// one zone (`ParticleEmitZone`).
//
// A zone is a numbered region of the world, as a rule owned by one placed emitter, holding what
// all its particles share: position and axes, light colour, depth settings, a cut-off height, the
// box of its particles, its effectors and a life count (the definitions that hold records in it).
// The definitions that hold records for one zone form a chain through their `ParticleEmitZone`
// entries, headed by the zone.
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"

class BaseLight;
class Emitter;
class Particle;

// One effector gathered in a zone during a frame.
struct EffectorEntry {
    int32_t coordinates = 0;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 direction{0.0f, 0.0f, 0.0f};
    VECTOR3 force{0.0f, 0.0f, 0.0f};
    float inverseRangeSq = 0.0f;
};

struct EmitZone {
    // Zone states.
    enum : int32_t { UNREGISTERED = 0, PAUSED = 1, HIDDEN = 2, SHOWN = 3 };

    VECTOR3 centre{0.0f, 0.0f, 0.0f};
    float radiusSq = 0.0f;
    float diameter = 0.0f;
    VECTOR3 boxMin{0.0f, 0.0f, 0.0f};
    VECTOR3 boxMax{0.0f, 0.0f, 0.0f};
    VECTOR3 axes[3];
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    float cutoffHeight = 0.0f;
    COLOR colour;
    Particle* firstDefinition = nullptr;
    int32_t firstIndex = -1;
    int32_t life = 0;
    int32_t state = 0;
    bool lightNeed = false;
    bool zBias = false;
    float fovBias = 0.0f;
    std::vector<BaseLight*> lightField;
    std::vector<EffectorEntry> effectors;
    std::vector<EffectorEntry> previousEffectors;
    Emitter* parent = nullptr;

    // The state of a new zone; its axes are the unit axes until its owner sets them.
    void Init(int32_t newState);
};

struct ParticleEmitZone {
    std::vector<uint8_t> buffer;  // capacity = buffer.size(); the records start at 0
    int32_t advanceEnd = 0;       // end of the records of the current update pass
    int32_t end = 0;              // end of all stored records
    // From here to `end`: children born in this frame, already advanced to its end (by the rest
    // of the step they were born in), which the frame's update leaves alone.
    int32_t newborn = 0;
    Particle* previousDefinition = nullptr;
    int32_t previousIndex = -1;
    Particle* nextDefinition = nullptr;
    int32_t nextIndex = -1;
    int32_t zoneIndex = -1;

    int32_t Capacity() const { return int32_t(buffer.size()); }
    bool Empty() const { return end == 0; }
};
