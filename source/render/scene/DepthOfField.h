// DepthOfField.h: the numbers of the depth-of-field pass (`Renderer::RenderDOF`): the blur amount
// grows from 0 at the near distance to the intensity at the far one, and the blur quads lie at the
// depth where the amount reaches 0.1, so the depth test keeps the blur to what lies beyond it.
#pragma once

namespace tvk {

struct DofConstants {
    // Pixel c0 of the blur-amount pass: amount = (depth * x + y) * z.
    float amount[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Whether the blur passes run, at which view distance the amount reaches 0.1 and the quads'
    // depth.
    bool blur = false;
    float distance = 0.0f;
    float quadDepth = 0.0f;
};

// With the antialiasing switch on the quads lie at 0.1. Equal near and far distances give no blur
// amount anywhere (instead of dividing by zero).
DofConstants ComputeDofConstants(float minDepth, float maxDepth, float intensity, bool antialias);

}  // namespace tvk
