// The alert's side that walks the manager's bots: spreading alerts and the level's global state.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIAlert.h"
#include "ai/behaviour/AIBot.h"

#include "actors/Animal.h"
#include "actors/BaseActor.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"

namespace {

// The actor test comes first, so callers may use `GetActor()` without testing it again.
bool Active(const AIBot& bot) { return bot.GetActor() && !bot.IsDeadOrHidden() && bot.IsEnabled(); }

// Animals count for the level's alert only when the interface shows theirs.
bool ShownAlert(const AIBot& bot)
{
    const BaseActor* actor = bot.GetActor();
    if (!actor || actor->GetType() != OT_ANIMAL) return true;
    const auto* animal = dynamic_cast<const Animal*>(actor);
    // An animal type whose object fails the cast counts as not shown.
    return animal && animal->GetGUIAlert();
}

}  // namespace

void AIAlert::AlertDist_Add(unsigned long team, float alert, const VECTOR3& position, float radius, float probability,
                            float delayMin, float delayMax, int exceptBot)
{
    AI* ai = AI::GetInstance();
    if (!ai) return;
    for (int32_t i = 0; i < ai->GetBotCount(); ++i) {
        const AIBot* bot = ai->GetBot(i);
        if (!bot || !Active(*bot) || i == exceptBot || !(bot->GetAlert() < alert)) continue;
        if (bot->GetActor()->GetTeamID() != team) continue;
        // Squares are compared to spare the root: a radius of 10 admits squared distances up to
        // 100.
        if (mtDistanceSq(bot->GetPosition(), position) > radius * radius) continue;
        // The roll comes after the other tests, so only bots that could take the alert use up a
        // random number.
        if (g_global_rnd.UnitRand() > probability) continue;
        m_deliveries.Add({i, alert, g_global_rnd.FloatRand(delayMin, delayMax)});
    }
}

void AIAlert::AlertDist_Update(float dt)
{
    AI* ai = AI::GetInstance();
    // The index moves on only past an entry that stays; a removal brings another entry to the same
    // index, which must be looked at next.
    for (int i = 0; i < m_deliveries.GetCount();) {
        AIAlertDelivery& delivery = m_deliveries[i];
        delivery.delay -= dt;
        if (delivery.delay > 0.0f) {
            ++i;
            continue;
        }
        // The bot may have died, been hidden or grown more alert during the delay, so it is looked
        // up and tested again. A delivery that no longer applies is dropped, not retried.
        AIBot* bot = ai ? ai->GetBot(delivery.bot) : nullptr;
        if (bot && Active(*bot) && delivery.alert > bot->GetAlert()) bot->SetAlert(delivery.alert);
        m_deliveries.RemoveAt(i);
    }
}

void AIAlert::Alert_UpdateGlobalState()
{
    m_global_max = 0.0f;
    m_countdown_running = false;
    AI* ai = AI::GetInstance();
    bool counted = false;
    if (ai) {
        for (const AIBot* bot : *ai->GetBots()) {
            if (!bot || !bot->GetActor() || bot->IsDeadOrHidden()) continue;
            // Set before the interface filter: an animal whose alert is not shown still keeps the
            // script flag from being cleared below.
            counted = true;
            // Asked only of a bot that would change the state: the animal's class is a cast.
            if (!(bot->GetAlert() > m_global_max) && !bot->Alert_IsTimer()) continue;
            if (!ShownAlert(*bot)) continue;
            if (bot->GetAlert() > m_global_max) m_global_max = bot->GetAlert();
            if (bot->Alert_IsTimer()) m_countdown_running = true;
        }
    }
    // With no living, visible bot left, or no manager, the script's override to the maximum ends
    // too.
    if (!counted) m_alert_flag = false;
}
