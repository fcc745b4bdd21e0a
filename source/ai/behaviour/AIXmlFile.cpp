// "scripts\ai.xml": the AI's own settings, today the alert's noise-alert ramp.
//
// Root "ai"; each child "noise_alert" may give "time_up", "time_down" and "time_segment" (floats).
// Names compare without case; other elements and attributes are ignored, and a missing file or
// root changes nothing, so the alert keeps its own defaults; a time that is not a finite number, or
// a negative segment, is left out.
#include <cmath>
#include <strings.h>

#include "ai/behaviour/AI.h"
#include "files/XMLFileObject.h"

namespace {

bool NameIs(const XMLElement& element, const char* name)
{
    return element.GetName() && strcasecmp(element.GetName(), name) == 0;
}

// A time that is not a number (or is endless) would stop the ramp for good: it keeps the default.
// So does a negative segment, which would lower the level at every noise heard (up and down times
// of 0 or less already mean "at once").
void ReadTime(const XMLElement& element, const char* attribute, std::optional<float>& time, bool negative_allowed)
{
    float value = 0.0f;
    if (element.GetAttributeValue(attribute, value) && std::isfinite(value) && (negative_allowed || value >= 0.0f))
        time = value;
}

}  // namespace

std::optional<AINoiseAlertFileTimes> ReadAIFileNoiseAlertTimes(const XMLElement& root)
{
    if (!NameIs(root, "ai")) return std::nullopt;
    AINoiseAlertFileTimes times;
    for (const XMLElement* child = root.GetFirstElement(); child; child = child->GetNextElement()) {
        if (!NameIs(*child, "noise_alert")) continue;
        ReadTime(*child, "time_up", times.time_up, true);
        ReadTime(*child, "time_down", times.time_down, true);
        ReadTime(*child, "time_segment", times.time_segment, false);
    }
    return times;
}

void AI::ParseXMLAIParameters()
{
    XMLFileObject file(kFileName, false);
    const XMLClass* root = file.GetXML();
    // The file's values replace those of the last reading as a whole.
    const auto times = root ? ReadAIFileNoiseAlertTimes(*root) : std::nullopt;
    if (times) m_alert.NoiseAlert_SetFileTimes(*times);
}
