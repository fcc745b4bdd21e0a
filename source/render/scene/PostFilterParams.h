// PostFilterParams.h: the hunter layers' switch, apart from the renderer's parameter set that
// holds them (`Renderer::SetHunterFilterParam`).
#pragma once

#include <cstdint>

namespace tvk {

// Mode 0 fades every layer out (rates -1, weights as they are); mode k of 1..4 moves the sum of
// the four weights into layer k - 1 and fades that layer in (rate 1, the others 0); higher modes
// change nothing.
void SwitchHunterLayers(uint32_t mode, float weights[4], float rates[4]);

}  // namespace tvk
