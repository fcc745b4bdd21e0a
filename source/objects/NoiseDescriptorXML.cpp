/*
 * Reads noise attributes straight into the caller's descriptor, one field at a time, and does not
 * report which of them were found.
 */
#include "objects/NoiseDescriptorXML.h"

#include "files/XMLElement.h"

void ParseNoiseDescriptor(const XMLElement* element, NoiseDescriptor* noise)
{
    if (!element || !noise) return;
    element->GetAttributeValue("duration", noise->duration);
    element->GetAttributeValue("ultimate", noise->ultimate);
    element->GetAttributeValue("volume", noise->volume);
    element->GetAttributeValue("min_range", noise->min_range);
    element->GetAttributeValue("max_range", noise->max_range);
}
