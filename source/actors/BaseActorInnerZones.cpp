// BaseActor: the inner damage zones the hunter-sense and adrenalin effects reveal.
#include "actors/BaseActor.h"

bool BaseActor::HasInnerDamageZones() { return false; }

SimpleListDynamic<unsigned long int, 4, 0>* BaseActor::GetInnerDamageZonesList() { return nullptr; }

DamageZonesParams* BaseActor::GetDamageZoneParams(unsigned long) { return nullptr; }
