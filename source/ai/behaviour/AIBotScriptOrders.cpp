// The bot's orders that only scripts give: the fake reload, the default movement of a path move and
// a change of the character's AI parameters.
#include "ai/behaviour/AIBot.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerWeapon.h"
#include "objects/BaseObject.h"
#include "objects/ObjectTypes.h"

namespace {

// A path behaviour's request to take new movement and stage flags.
constexpr uint32_t kPathSetMovementFlags = 0x80000020u;

}  // namespace

void AIBot::HFakeReload()
{
    if (m_scripted != kHardScript) return;
    csControllerActor* controller = GetController();
    ControllerWeapon* weapon = controller ? controller->GetActiveWeapon() : nullptr;
    BaseObject* item = weapon ? weapon->GetObject() : nullptr;
    if (item && item->GetType() == OT_WEAPON) weapon->FillMagazine();
}

void AIBot::UseDefaultMovementAndStage()
{
    if (GetBehaviourType() != kBehaviourPath || !m_actor) return;
    const AIMainParams& main = AI::GetXMLParameters()->GetTemplate(m_actor->GetAIXMLTemplate()).main;
    SendBehaviourParamInt(kPathSetMovementFlags, AIBotFunctions::MovementFlagFromIndex(uint32_t(main.default_movement)) |
                                                     AIBotFunctions::StageFlagFromIndex(uint32_t(main.default_stage)));
}

int32_t AIBot::SetXMLParameter(const char* name, const char* value)
{
    const int32_t set = m_actor ? m_actor->GetAIXMLTemplate() : -1;
    return AIXMLParameters::SetXMLParameter(&AI::GetXMLParameters()->GetTemplate(set), name, value);
}
