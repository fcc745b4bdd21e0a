// Fuzz target: ".ptd" bytes read into a particle definition, its flags computed and its end of
// loading run, as the engine does after a load; then one particle of it lives and is drawn for a
// few frames.
#include <cstdint>
#include <vector>

#include "files/UChunkFile.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    UChunkFile file("fuzz\\input.ptd", data, uint32_t(size));
    if (file.IsValid() && file.OpenChunk("Particle", UChunkFile::kAnyId, COT_NAME)) {
        Particle* particle = new Particle;
        if (particle->ParticleLoadFromChunk(file, "fuzz\\input.ptd") == 0) {
            Particle::ComputeFlags(false);
            Particle::EndLoad();
            const int zone = Particle::RegisterZone(nullptr);
            std::vector<char> record(size_t(particle->GetDataSize()) + 1, 0);
            particle->EmitParticle(record.data(), VECTOR3(0, 1, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1), 1.0f,
                                   VECTOR3(1, 0, 0), 1.0f, zone);
            particle->InsertParticle(record.data(), zone);
            for (int frame = 0; frame < 3; ++frame) {
                Particle::AdvanceTimeForAll(0.1f);
                std::vector<ParticleRenderUnit> units(static_cast<size_t>(Particle::GetAllParticleRenderSize()));
                Particle::ComputeAllFaces(units.data(), VECTOR3(0, 0, -5));
            }
        }
    }
    Particle::Armageddon();
    return 0;
}
