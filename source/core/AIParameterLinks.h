// AIParameterLinks.h: the game core's link from the actor and animal templates to the AI's
// parameter sets (actors/AIParametersHook.h): a template's "ai_parameters" file, fetched through
// the template cache, becomes a set of the AI's one instance (AIXMLParameters::Global); a file
// that cannot be had makes no set.
//
// The game core installs the link when it is constructed; removing it when the core goes also
// deletes the parameter sets.
#pragma once

namespace tvk {

void InstallAIParameterLinks();
void RemoveAIParameterLinks();

}  // namespace tvk
