/*
 * Turns the file attribute of a template element into an AI parameter set index through the hook;
 * a negative index changes nothing.
 */
#include "actors/AIParametersHook.h"

#include "actors/BaseActor.h"
#include "files/XMLElement.h"

namespace tvk {

void ReadAIParametersElement(const XMLElement& element, BaseActor& actor)
{
    const XMLAttribute* file = element.GetAttribute("file");
    if (!file || !file->GetValue()) return;
    const int32_t index = AIParametersHook::Get().AddTemplateFile(file->GetValue(), actor.GetDifficulty());
    if (index >= 0) actor.SetAIXMLTemplate(index);
}

}  // namespace tvk
