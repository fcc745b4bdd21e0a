#include "ai/behaviour/AIWeaponActions.h"

#include "ai/behaviour/AI.h"
#include "weapons/wsBullet.h"

void AIWeaponActions::AddGrenade(wsBullet* grenade, float lifeTime)
{
    if (AI* ai = AI::GetInstance()) ai->AddGrenade(grenade, lifeTime);
}
