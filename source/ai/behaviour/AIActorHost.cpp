#include "ai/behaviour/AIActorHost.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/NoiseSystem.h"

namespace tvk {

AIBot* AIActorHost::GetBot(int32_t index)
{
    AI* ai = AI::GetInstance();
    return ai ? ai->GetBot(index) : nullptr;
}

void AIActorHost::Noise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise, BaseObject* source)
{
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->scNoise(position, team, noise, source);
}

}  // namespace tvk
