// Actor: eye blinks, facial expressions, hurt and flash effects, footsteps and actor sounds.
// Until the actor's own rules land here, the frame's effects do nothing and sounds play as the
// base actor plays them.
#include "actors/Actor.h"

void Actor::EyeBlink(float) {}

void Actor::ShowExpression(float) {}

void Actor::UpdateHurtEffects(float) {}

void Actor::Step(bool landing) { BaseActor::Step(landing); }

uint32_t Actor::PlayActorSound(Sound* sound) { return BaseActor::PlayActorSound(sound); }

uint32_t Actor::PlaySoundHit() { return BaseActor::PlaySoundHit(); }
