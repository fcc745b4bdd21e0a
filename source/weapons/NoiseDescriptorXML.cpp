/*
 * Copies one XML element's noise attributes over the caller's descriptor.
 */
#include "weapons/NoiseDescriptorXML.h"

#include "files/XMLElement.h"

void ParseNoiseDescriptor(const XMLElement* element, NoiseDescriptor& noise)
{
    if (!element) return;
    element->GetAttributeValue("duration", noise.duration);
    element->GetAttributeValue("volume", noise.volume);
    element->GetAttributeValue("min_range", noise.min_range);
    element->GetAttributeValue("max_range", noise.max_range);
    uint32_t flags = 0;
    // Tested before narrowing, since 256 would wrap to 0; out-of-range flags keep the old value.
    if (element->GetAttributeValue("flags", flags) && flags <= 0xFF) noise.flags = uint8_t(flags);
}
