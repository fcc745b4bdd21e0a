// Fuzz target: ".ptd" bytes read into a particle definition, its flags computed and its end of
// loading run, as the engine does after a load; then one particle of it lives and is drawn for a
// few simulated seconds. Emitters whose emitted definition is not there (no other file exists
// here) emit a short-lived definition without emitters, so that the update's emission runs on
// what the file holds; a step that never ends is a finding (`make fuzz` sets libFuzzer's
// time-out).
#include <cstdint>
#include <vector>

#include "files/UChunkFile.h"
#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"
#include "support/ParticleFixture.h"

namespace {

constexpr int kFrames = 30;
constexpr float kFrameStep = 0.1f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    UChunkFile file("fuzz\\input.ptd", data, uint32_t(size));
    if (file.IsValid() && file.OpenChunk("Particle", UChunkFile::kAnyId, COT_NAME)) {
        Particle* particle = new Particle;
        if (particle->ParticleLoadFromChunk(file, "fuzz\\input.ptd") == 0) {
            Particle* child = new Particle;
            tvk::test::SetHolder(*child, Particle::LIFETIME, 0, {{"0.3"}});
            for (int k = 0; k < particle->GetEmitterCount(); ++k)
                if (BaseEmiter* emitter = particle->GetEmitter(k); emitter && !emitter->GetEmitted()) emitter->SetEmitted(child);
            Particle::ComputeFlags(false);
            Particle::EndLoad();
            const int zone = Particle::RegisterZone(nullptr);
            std::vector<char> record(size_t(particle->GetDataSize()) + 1, 0);
            particle->EmitParticle(record.data(), VECTOR3(0, 1, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1), 1.0f,
                                   VECTOR3(1, 0, 0), 1.0f, zone);
            particle->InsertParticle(record.data(), zone);
            for (int frame = 0; frame < kFrames; ++frame) {
                Particle::AdvanceTimeForAll(kFrameStep);
                std::vector<ParticleRenderUnit> units(static_cast<size_t>(Particle::GetAllParticleRenderSize()));
                Particle::ComputeAllFaces(units.data(), VECTOR3(0, 0, -5));
            }
        }
    }
    Particle::Armageddon();
    return 0;
}
