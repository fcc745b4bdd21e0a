/*
 * Gives the animals their voices by playing 3D sounds from each animal's own records. When the
 * delay in `AdvanceTime` runs out, `PlayRandomCall` gathers the animal bots that could call, draws
 * one and hands its key to `PlayCall`, which lets `ChooseSound` pick the record. `PlayActorSound`
 * joins the same path at `PlayCall` for an animal named by the caller.
 */
#include "ai/behaviour/AIAnimalSoundScheduler.h"

#include "actors/Animal.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "foundation/RndGen.h"
#include "foundation/math/Vector.h"
#include "objects/ObjectTypes.h"
#include "sound/SoundController.h"

namespace {

bool InRange(uint8_t action, uint8_t low, uint8_t high) { return action >= low && action <= high; }

}  // namespace

AIAnimalSoundScheduler* AIAnimalSoundScheduler::s_instance = nullptr;

AIAnimalSoundScheduler::AIAnimalSoundScheduler() { s_instance = this; }

AIAnimalSoundScheduler::~AIAnimalSoundScheduler()
{
    if (s_instance == this) s_instance = nullptr;
}

void AIAnimalSoundScheduler::AdvanceTime(float dt)
{
    m_call_delay -= dt;
    if (m_call_delay > 0.0f) return;
    // Drawn whether or not an animal then calls. A draw of 0.5 gives 2 + 3 * 0.5 = 3.5 s; time
    // overrun by the last step is not carried over.
    m_call_delay = kCallDelayMin + kCallDelaySpread * g_global_rnd.UnitRand();
    PlayRandomCall();
}

int32_t AIAnimalSoundScheduler::PlayRandomCall()
{
    AI* ai = AI::GetInstance();
    const BaseActor* player = AI::GetWorldPlayer();
    if (!ai || !player) return -1;
    // The animals near the player whose action makes a call.
    m_candidates.clear();
    for (AIBot* bot : *ai->GetBots()) {
        const BaseActor* actor = bot->GetActor();
        if (!actor || actor->GetType() != OT_ANIMAL || bot->IsDead() || bot->IsHidden() || bot->IsFreezed()) continue;
        if (mtDistanceSq(bot->GetPosition(), player->GetPosition()) > kCallRangeSq) continue;
        if (CallKeyForAction(bot->GetAction()) == kNoCall) continue;
        m_candidates.push_back(bot);
    }
    if (m_candidates.empty()) return -1;
    // Relies on `IntRand` leaving out its upper bound: three candidates must give an index of 0 to
    // 2.
    AIBot* caller = m_candidates[size_t(g_global_rnd.IntRand(0, int32_t(m_candidates.size())))];
    if (const auto* animal = dynamic_cast<const Animal*>(caller->GetActor()))
        PlayCall(*animal, CallKeyForAction(caller->GetAction()), caller->GetPosition());
    // Names the animal that was drawn, even when `PlayCall` found nothing to play.
    return caller->GetIndex();
}

void AIAnimalSoundScheduler::PlayActorSound(BaseObject* animal, int32_t key)
{
    if (!animal || animal->GetType() != OT_ANIMAL) return;
    if (const auto* actor = dynamic_cast<const Animal*>(animal)) PlayCall(*actor, key, actor->GetPosition());
}

bool AIAnimalSoundScheduler::PlayCall(const Animal& animal, int32_t key, const VECTOR3& position)
{
    const AnimalSound* chosen = ChooseSound(animal, key);
    SoundController* sounds = SoundController::GetInstance();
    if (!chosen || !chosen->sound || !sounds) return false;
    return sounds->Play3DSound(chosen->sound, position, kCallNear, kCallFar, kCallVolume, 0.0f) !=
           SoundController::NO_SOUND;
}

const AnimalSound* AIAnimalSoundScheduler::ChooseSound(const Animal& animal, int32_t key)
{
    const auto& records = animal.GetSounds();
    int32_t matching = 0;
    for (const AnimalSound& record : records) matching += record.action == key;
    // Without a sound of the key there is nothing to draw from (and no draw is made).
    if (matching == 0) return nullptr;
    // Counts down over the matching records only. With keys 1, 0, 1 and key 1 wanted, a pick of 1
    // drops to 0 at the first record, stays there at the second because the key test fails first,
    // and returns the third.
    int32_t pick = g_global_rnd.IntRand(0, matching);
    for (const AnimalSound& record : records)
        if (record.action == key && pick-- == 0) return &record;
    return nullptr;
}

int32_t AIAnimalSoundScheduler::CallKeyForAction(uint8_t action)
{
    // Range ends are included: action 27 gives the moving key, 24 the standing key, and 28, which
    // is in no range, gives `kNoCall`.
    if (InRange(action, 1, 14) || action == 19 || InRange(action, 25, 27) || InRange(action, 35, 37)) return kKeyMoving;
    if (action == 24 || action == 51 || action == 60) return kKeyStanding;
    return kNoCall;
}
