/*
 * Sets up the shared wandering mood with the deer's own style and adds one flag, whether the
 * animal is in its zone, which is taken at the start and carried in the save record.
 */
#include "ai/behaviour/AIHLBehaviourAnimalDeerCalm.h"

#include "ai/behaviour/AIBot.h"
#include "ai/navigation/Zone.h"
#include "foundation/scStream.h"

namespace {

constexpr AIAnimalWanderStyle kDeerCalmStyle{&AIMoodParams::animal_deer_calm, 0x10, 0x110, true, 0};

}  // namespace

AIHLBehaviourAnimalDeerCalm::AIHLBehaviourAnimalDeerCalm(AI* owner)
    : AIHLBehaviourAnimalWander(owner, AIHL_ANIMAL_DEER_CALM, kDeerCalmStyle)
{
}

bool AIHLBehaviourAnimalDeerCalm::SaveState(scStream& stream)
{
    if (!AIHLBehaviourAnimalWander::SaveState(stream)) return false;
    // Follows the base record, so LoadState has to read in the same order.
    stream.WriteFlag(m_in_zone);
    return true;
}

bool AIHLBehaviourAnimalDeerCalm::LoadState(scStream& stream)
{
    // Read into a local so that a failed load leaves m_in_zone unchanged.
    bool in_zone = true;
    if (!AIHLBehaviourAnimalWander::LoadState(stream) || !stream.ReadFlag(in_zone)) return false;
    m_in_zone = in_zone;
    return true;
}

void AIHLBehaviourAnimalDeerCalm::Start(AIBot* bot)
{
    AIHLBehaviourAnimalWander::Start(bot);
    if (!bot) return;
    const AIZone* zone = bot->GetZone();
    // An animal without a zone counts as inside.
    m_in_zone = !zone || zone->PointInZone(bot->GetPosition());
}
