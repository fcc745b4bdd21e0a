/*
 * Plugs one static, stateless hook into the template code; it resolves a path through the template
 * cache and returns the answer of the global parameter sets.
 */
#include "core/AIParameterLinks.h"

#include "actors/AIParametersHook.h"
#include "actors/baTemplateManager.h"
#include "ai/behaviour/AIXMLParameters.h"

namespace tvk {
namespace {

class AIParameterSets final : public AIParametersHook {
public:
    int32_t AddTemplateFile(const char* path, int32_t difficulty) override
    {
        const XMLClass* file = baTemplateManager::getXMLClass(path);
        // A failed fetch answers -1 before the global sets are touched.
        if (!file) return -1;
        return AIXMLParameters::Global().AddTemplate(file, path, difficulty);
    }
};

AIParameterSets s_parameter_sets;

}  // namespace

void InstallAIParameterLinks() { AIParametersHook::Install(&s_parameter_sets); }

void RemoveAIParameterLinks()
{
    // Unhooked first, so no template can add a set through the hook after the reset.
    AIParametersHook::Install(nullptr);
    AIXMLParameters::ResetGlobal();
}

}  // namespace tvk
