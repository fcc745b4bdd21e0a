// Actor: hiding and showing, resources, respawn and the save state. Until the actor's own rules
// land here, the base actor's answer.
#include "actors/Actor.h"

void Actor::Hide() { BaseActor::Hide(); }

void Actor::Show(bool reset_controller) { BaseActor::Show(reset_controller); }

void Actor::Unfreeze() { BaseActor::Unfreeze(); }

bool Actor::executeLoadResources() { return BaseActor::executeLoadResources(); }

bool Actor::executeUnloadResources() { return BaseActor::executeUnloadResources(); }

void Actor::ResourceLoaded(ResourceOwner* owner) { BaseActor::ResourceLoaded(owner); }

void Actor::postLoadUpdate() { BaseActor::postLoadUpdate(); }

void Actor::Respawn(VECTOR3* position, float* yaw) { BaseActor::Respawn(position, yaw); }

bool Actor::SaveState(scStream& stream) { return BaseActor::SaveState(stream); }

bool Actor::LoadState(scStream& stream) { return BaseActor::LoadState(stream); }
