// Reads arbitrary bytes as a level file whose first "Object" chunk is an emitter's level record,
// then writes the record of what was read.
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "support/LevelFixture.h"
#include "support/ParticleFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    {
        Emitter emitter;
        if (tvk::test::LoadEmitterRecord(emitter, data, size) == 0 && emitter.GetFileName()) emitter.Initialize();
    }
    Particle::Armageddon();
    return 0;
}
