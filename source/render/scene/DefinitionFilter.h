// DefinitionFilter.h: the full-screen overlay filters that definition files describe, and the
// reader of those files.
//
// A filter holds up to five colour layers: the channel each takes from the image (source mask),
// the colour it paints with its background intensity (destination colour), and the texture
// coordinates of the four screen corners (u of the corners, then v). The hunter-sense file also
// carries the hunter-sense overrides of grain and HDR and the eight colours the player's HUD uses.
//
// The reader takes the sections of a definition file in order: a "layer" section fills the next
// free slot and counts only when one of its painted colour's components is above 0 (otherwise the
// next "layer" section fills the same slot again). Valid layers beyond the fifth are ignored;
// nothing outside the five slots is written. The layer count ends within 3..5, so a file with
// fewer valid layers still draws three, the extra ones black. Names are compared exactly.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class DefFileObject;

namespace tvk {

struct DefinitionFilter {
    static constexpr uint32_t kMaxLayers = 5;
    static constexpr uint32_t kMinLayers = 3;

    uint32_t layerCount = 0;
    // Sent together as ten pixel constants: the five masks, then the five colours.
    VECTOR4 sourceMasks[kMaxLayers];
    VECTOR4 destinationColors[kMaxLayers];
    // Per layer: u of corners 0..3, then v of corners 0..3.
    VECTOR4 cornerSets[2 * kMaxLayers];

    DefinitionFilter() { Reset(); }
    // The defaults before reading: no layers, masks and colours (0, 0, 0, 1), the plain corners.
    void Reset();
};

// What the hunter-sense file sets beside its layers. Fields the file does not name keep their
// values.
struct HunterSenseDefinition {
    enum Color : uint32_t { Crys1, Crys2, Mask1, Mask2, FakeAdd, FakeMul, RealAdd, RealMul, kColorCount };
    float colors[kColorCount][4] = {};  // red, green, blue, alpha
    float noise = 0.0f;                 // the grain override
    float avgIntensity = 0.0f, maxDarkening = 0.0f, maxBrightening = 0.0f;
};

// Reads the open file into the filter (reset first) and, when `sense` is given, the hunter-sense
// sections into it.
void ReadDefinitionFilter(DefFileObject& file, DefinitionFilter& filter, HunterSenseDefinition* sense);

}  // namespace tvk
