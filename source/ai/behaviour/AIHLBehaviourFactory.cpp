// The mood classes by type id, for the manager's pool. One line per class: a type that is not
// listed binds nothing.
#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIHLBehaviourAnimalATA.h"
#include "ai/behaviour/AIHLBehaviourAnimalBoss.h"
#include "ai/behaviour/AIHLBehaviourAnimalBossHyena.h"
#include "ai/behaviour/AIHLBehaviourAnimalBossSimple.h"
#include "ai/behaviour/AIHLBehaviourHardScript.h"
#include "ai/behaviour/AIHLBehaviourScript.h"
#include "ai/behaviour/AIHLBehaviourStand.h"

AIHLBehaviour* CreateHLBehaviour(AI* owner, uint8_t type)
{
    switch (type) {
    case AIHL_STAND: return new AIHLBehaviourStand(owner);
    case AIHL_ANIMAL_ATA: return new AIHLBehaviourAnimalATA(owner);
    case AIHL_ANIMAL_BOSS: return new AIHLBehaviourAnimalBoss(owner);
    case AIHL_ANIMAL_BOSS_HYENA: return new AIHLBehaviourAnimalBossHyena(owner);
    case AIHL_ANIMAL_BOSS_SIMPLE: return new AIHLBehaviourAnimalBossSimple(owner);
    case AIHL_SCRIPT: return new AIHLBehaviourScript(owner);
    case AIHL_HARD_SCRIPT: return new AIHLBehaviourHardScript(owner);
    default: return nullptr;
    }
}
