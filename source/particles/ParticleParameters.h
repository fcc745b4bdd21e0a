// ParticleParameters.h: the description of one array parameter of a particle definition
// (`ObjectArrayParameter`) and the sizes of the parameter interface (the operations are members
// of `Particle`, Particle.h).
#pragma once

#include "base/Types.h"

class ObjectParameter;

struct ObjectArrayParameter {
    const char* name = nullptr;
    const char* description = nullptr;
    int32_t columnCount = 0;
    ObjectParameter* columns = nullptr;
    const char* const* constants = nullptr;
    const char* group = nullptr;
};

namespace tvk::particles {
// Texts handed to and from the parameter interface are buffers of at least this many bytes.
constexpr int kParameterTextSize = 260;
// Parameter indices: 0-34 holder slots, 35-47 settings, 48 mesh, 49 name, then two per emitter.
constexpr int kFirstSettingParameter = 35;
constexpr int kMeshParameter = 48;
constexpr int kNameParameter = 49;
constexpr int kFirstEmitterParameter = 50;
}  // namespace tvk::particles
