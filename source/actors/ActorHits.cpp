// Actor: hits and death. Until the actor's own rules land here, hits and death are those of the
// object chain.
#include "actors/Actor.h"

#include "objects/DamageInfo.h"

void Actor::PointHit(DamageInfo& hit, float* stop) { BaseActor::PointHit(hit, stop); }

void Actor::VolumetricHit(DamageInfo& hit) { BaseActor::VolumetricHit(hit); }

void Actor::CloseFightHit(DamageInfo& hit) { BaseActor::CloseFightHit(hit); }

void Actor::DoDamage(DamageInfo& hit) { BaseActor::DoDamage(hit); }

void Actor::DoDestruct(DamageInfo& hit) { BaseActor::DoDestruct(hit); }

void Actor::ApplyPointPhysicsImpulse(DamageInfo& hit) { BaseActor::ApplyPointPhysicsImpulse(hit); }

void Actor::ApplyVolumetricPhysicsImpulse(DamageInfo& hit) { BaseActor::ApplyVolumetricPhysicsImpulse(hit); }
