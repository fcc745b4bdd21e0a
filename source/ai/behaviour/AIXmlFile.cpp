// "scripts\ai.xml": the AI's own settings, today the alert's noise-alert ramp.
//
// Root "ai"; each child "noise_alert" may give "time_up", "time_down" and "time_segment" (floats).
// Names compare without case; other elements and attributes are ignored, and a missing file or
// root changes nothing, so the alert keeps its own defaults.
#include <strings.h>

#include "ai/behaviour/AI.h"
#include "files/XMLFileObject.h"

namespace {

bool NameIs(const XMLElement& element, const char* name)
{
    return element.GetName() && strcasecmp(element.GetName(), name) == 0;
}

void ReadTime(const XMLElement& element, const char* attribute, std::optional<float>& time)
{
    float value = 0.0f;
    if (element.GetAttributeValue(attribute, value)) time = value;
}

}  // namespace

void AI::ParseXMLAIParameters()
{
    XMLFileObject file(kFileName, false);
    const XMLClass* root = file.GetXML();
    if (!root || !NameIs(*root, "ai")) return;
    // The file's values replace those of the last reading as a whole.
    AINoiseAlertFileTimes times;
    for (const XMLElement* child = root->GetFirstElement(); child; child = child->GetNextElement()) {
        if (!NameIs(*child, "noise_alert")) continue;
        ReadTime(*child, "time_up", times.time_up);
        ReadTime(*child, "time_down", times.time_down);
        ReadTime(*child, "time_segment", times.time_segment);
    }
    m_alert.NoiseAlert_SetFileTimes(times);
}
