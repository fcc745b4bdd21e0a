// Fuzz target: ".ptd" bytes read into a particle definition, then saved flags computed and the
// definition's end of loading run, as the engine does after a load.
#include <cstdint>

#include "files/UChunkFile.h"
#include "particles/Particle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    UChunkFile file("fuzz\\input.ptd", data, uint32_t(size));
    if (file.IsValid() && file.OpenChunk("Particle", UChunkFile::kAnyId, COT_NAME)) {
        Particle* particle = new Particle;
        if (particle->ParticleLoadFromChunk(file, "fuzz\\input.ptd") == 0) {
            Particle::ComputeFlags(false);
            Particle::EndLoad();
        }
    }
    Particle::Armageddon();
    return 0;
}
