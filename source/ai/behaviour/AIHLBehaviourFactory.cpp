// The mood classes by type id, for the manager's pool. One line per class: a type that is not
// listed binds nothing.
#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIHLBehaviourAnimalATA.h"
#include "ai/behaviour/AIHLBehaviourAnimalAmbush.h"
#include "ai/behaviour/AIHLBehaviourAnimalBoss.h"
#include "ai/behaviour/AIHLBehaviourAnimalBossHyena.h"
#include "ai/behaviour/AIHLBehaviourAnimalBossSimple.h"
#include "ai/behaviour/AIHLBehaviourAnimalDeerAlerted.h"
#include "ai/behaviour/AIHLBehaviourAnimalDeerCalm.h"
#include "ai/behaviour/AIHLBehaviourAnimalDeerNervous.h"
#include "ai/behaviour/AIHLBehaviourAnimalPredatorAlerted.h"
#include "ai/behaviour/AIHLBehaviourAnimalPredatorCalm.h"
#include "ai/behaviour/AIHLBehaviourAnimalPredatorNervous.h"
#include "ai/behaviour/AIHLBehaviourAnimalRangedAlerted.h"
#include "ai/behaviour/AIHLBehaviourAnimalPack.h"
#include "ai/behaviour/AIHLBehaviourHardScript.h"
#include "ai/behaviour/AIHLBehaviourScript.h"
#include "ai/behaviour/AIHLBehaviourStand.h"

// Returns a new object that the caller must own; AI::SetHLBehaviour puts it in the pool, which
// deletes it in ClearAllHLBehaviours. The pool finds a free mood by its GetType, so the class made
// for a case must report that same type, or it would not be found again and each request would
// make another. Several objects of one type are normal: if a second bot needs a stand mood while
// the first one's is bound, this is called again.
AIHLBehaviour* CreateHLBehaviour(AI* owner, uint8_t type)
{
    switch (type) {
    case AIHL_STAND: return new AIHLBehaviourStand(owner);
    case AIHL_ANIMAL_PACK: return new AIHLBehaviourAnimalPack(owner);
    case AIHL_ANIMAL_ATA: return new AIHLBehaviourAnimalATA(owner);
    case AIHL_ANIMAL_BOSS: return new AIHLBehaviourAnimalBoss(owner);
    case AIHL_ANIMAL_AMBUSH: return new AIHLBehaviourAnimalAmbush(owner);
    case AIHL_ANIMAL_BOSS_HYENA: return new AIHLBehaviourAnimalBossHyena(owner);
    case AIHL_ANIMAL_BOSS_SIMPLE: return new AIHLBehaviourAnimalBossSimple(owner);
    case AIHL_ANIMAL_DEER_CALM: return new AIHLBehaviourAnimalDeerCalm(owner);
    case AIHL_ANIMAL_DEER_NERVOUS: return new AIHLBehaviourAnimalDeerNervous(owner);
    case AIHL_ANIMAL_DEER_ALERTED: return new AIHLBehaviourAnimalDeerAlerted(owner);
    case AIHL_ANIMAL_PREDATOR_CALM: return new AIHLBehaviourAnimalPredatorCalm(owner);
    case AIHL_ANIMAL_PREDATOR_NERVOUS: return new AIHLBehaviourAnimalPredatorNervous(owner);
    case AIHL_ANIMAL_PREDATOR_ALERTED: return new AIHLBehaviourAnimalPredatorAlerted(owner);
    case AIHL_ANIMAL_RANGED_ALERTED: return new AIHLBehaviourAnimalRangedAlerted(owner);
    case AIHL_SCRIPT: return new AIHLBehaviourScript(owner);
    case AIHL_HARD_SCRIPT: return new AIHLBehaviourHardScript(owner);
    // The pool adds nothing for a null result and passes the null on to the bot, so an unknown
    // type is harmless here but leaves no mood bound.
    default: return nullptr;
    }
}
