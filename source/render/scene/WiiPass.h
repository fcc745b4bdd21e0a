// WiiPass.h: what the console-preview pass decides apart from the device: how a record of a
// console material is lit and drawn (by its console shader type, its object's console lighting
// type and its draw type), and the console fog's pixel constants. Plain functions, so that the
// pass's table can be checked without a device.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

namespace tvk {

// Console shader types of a material (`Material::GetShaderTypeWii`).
inline constexpr int32_t kPhongWii = 0, kLayerWii = 1, kXrayWii = 2;

// How a drawn record is lit: by the object's average lights, its light map, its baked vertex
// colours, the material's emissive colour, or the magenta marker of combinations the console
// does not light.
enum class WiiLighting : uint8_t { Average, Lightmap, Vertex, Emissive, Magenta };

struct WiiDraw {
    WiiLighting lighting = WiiLighting::Magenta;
    uint32_t vertex = 0, pixel = 0;  // Simple keys
    bool bones = false;              // bone palette, else the world matrix
    uint32_t declaration = 0;        // the console stream layout (56-59)
    bool operator==(const WiiDraw&) const = default;
};

// The draw of a record of console shader type `wiiType` (a Phong material's emissive intensity
// not zero: `emissive`), console lighting type `lighting` and draw type `drawType`. False when
// the record is not drawn: an X-ray or unknown type, a lighting type outside 0-4, or a draw type
// the console has no program for.
bool ChooseWiiDraw(int32_t wiiType, bool emissive, int32_t lighting, int32_t drawType, WiiDraw& out);

// The console fog's pixel constants 0 and 1 for fog function `function` over range `range`
// (`hasFog` false: no fog object, both zero). False for a function above 4, which leaves the
// constants as they are.
bool WiiFogConstants(bool hasFog, int32_t function, float range, VECTOR4& first, VECTOR4& second);

}  // namespace tvk
