#include "actors/ActorProperties.h"

ActorProperties::~ActorProperties() = default;
