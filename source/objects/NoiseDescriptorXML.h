// NoiseDescriptorXML.h: a noise descriptor read from the attributes of an XML element (a weapon's
// "shoot" and "reload" entries, a bullet's "noise_explosion", anything else that describes a noise
// the AI hears).
//
// "duration", "volume", "min_range" and "max_range" are numbers ("%f"); "ultimate" is true when
// its text is "true" in any case, false for any other text. An attribute the element does not
// have leaves its field as the caller set it, so callers start from their own defaults; so does a
// number that does not read.
#pragma once

#include "objects/NoiseDescriptor.h"

class XMLElement;

// Nothing for a null element or descriptor.
void ParseNoiseDescriptor(const XMLElement* element, NoiseDescriptor* noise);
