// DeferredPasses.h: the shade geometry of the light passes and the choice of how a light volume
// is shaded, for the deferred passes and their tests.
#pragma once

#include <cstdint>

namespace tvk {

// The cube of a point light of range r, in light space: 12 triangles, each wound clockwise seen
// from outside (front faces outward).
void PointLightCube(float r, float out[36][3]);
// The pyramid of a spot light (apex at the light, base square at z = range), 6 triangles wound as
// the cube's.
void SpotLightPyramid(float range, float angleDegrees, float out[18][3]);

// How a light volume's shading draw runs: the cull mode and the depth test.
struct ShadeLightState {
    bool depthTest = true;
    uint32_t cull = 0;
    uint32_t depthFunc = 0;
};
// With the camera inside the volume: back faces (the reverse of the mirror-aware mode) and no
// depth test; otherwise front faces with depth test less.
ShadeLightState ChooseShadeLightState(bool cameraInside, uint32_t mirrorCullMode);

}  // namespace tvk
