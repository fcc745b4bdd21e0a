// Loads arbitrary bytes as the emitters' checkpoint block (in the frame of ParticleFixture.h):
// script emitters are made or reused and dynamic ones built, then all of them advance a frame.
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "support/LevelFixture.h"
#include "support/ParticleFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    tvk::test::LoadEmitterState(data, size);
    for (Emitter* emitter : Emitter::GetScriptEmitters()) emitter->AdvanceTime(0.1f);
    for (Emitter* emitter : Emitter::GetDynamicEmitters()) emitter->AdvanceTime(0.1f);
    Emitter::AdvanceDynamicEmitters(0.1f);
    Emitter::ResetEmitters();
    Particle::Armageddon();
    return 0;
}
