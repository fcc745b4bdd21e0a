// The bot's orders that only scripts give: the fake reload and a change of the character's AI
// parameters.
#include "ai/behaviour/AIBot.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerWeapon.h"
#include "objects/BaseObject.h"
#include "objects/ObjectTypes.h"

void AIBot::HFakeReload()
{
    if (m_scripted != kHardScript) return;
    csControllerActor* controller = GetController();
    ControllerWeapon* weapon = controller ? controller->GetActiveWeapon() : nullptr;
    BaseObject* item = weapon ? weapon->GetObject() : nullptr;
    if (item && item->GetType() == OT_WEAPON) weapon->FillMagazine();
}

int32_t AIBot::SetXMLParameter(const char* name, const char* value)
{
    const int32_t set = m_actor ? m_actor->GetAIXMLTemplate() : -1;
    return AIXMLParameters::SetXMLParameter(&AI::GetXMLParameters()->GetTemplate(set), name, value);
}
