// ShadowPassState.h: what the renderer keeps between its shadow and light-map passes and the
// shading passes of a frame (`tvk::ShadowPassState`): the selection tables of point and spot
// lights, the matrices of the shadow slots, split 0's texture matrix and the split constants
// (pixel registers c10..c13), and the light-map slots.
//
// Slot matrices and split values stay valid until the next frame's shadow passes write them.
#pragma once

#include <array>

#include "foundation/math/Matrix4.h"
#include "render/scene/LightMapSlots.h"
#include "render/scene/ShadowSelection.h"

namespace tvk {

struct ShadowPassState {
    static constexpr uint32_t kPointSlots = 4;
    static constexpr uint32_t kSpotSlots = 3;

    ShadowSelection pointLights;
    ShadowSelection spotLights;
    // Point slot: the view of cube face 4 of the light that owns it; spot slot: the light's view
    // times its texture projection.
    std::array<MATRIX4, kPointSlots> pointMatrices{};
    std::array<MATRIX4, kSpotSlots> spotMatrices{};
    MATRIX4 directionalTexture = MATRIX4::IdentityMatrix;
    // Per split: the texture matrix's translation and the split's weight.
    std::array<float, 16> splitConstants{};
    LightMapSlots lightMaps;
};

}  // namespace tvk
