// NoiseDescriptorXML.h: a noise the AI hears, read from an XML element of a weapon or bullet file.
//
// The element's attributes "duration" (seconds), "volume", "min_range" and "max_range" (numbers)
// and "flags" (a number 0..255) fill the descriptor; a missing or unreadable attribute leaves its
// field as it was. These are the names the material files' noise sections use.
#pragma once

#include "objects/NoiseDescriptor.h"

class XMLElement;

void ParseNoiseDescriptor(const XMLElement* element, NoiseDescriptor& noise);
