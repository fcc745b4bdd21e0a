// CoronaPass.h: how the corona pass places a corona on screen, sizes its occlusion test quad and
// sprite, and reads the query it issued two frames before (`Renderer::RenderCorona`).
//
// Visibility lags two frames: each frame parity has a query slot, read back when that parity comes
// round again. A corona not tested two frames ago (new, dropped, or outside the visible cells)
// shows visibility 0. A fully visible corona reaches about 4: the expected pixel count is the
// product of the test quad's half sizes, a quarter of its area.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class OcclusionRecords;

namespace tvk {

// The camera and viewport a frame's coronas are placed for.
struct CoronaView {
    VECTOR3 eye{0.0f, 0.0f, 0.0f};
    VECTOR3 direction{0.0f, 0.0f, 1.0f};
    MATRIX4 viewProj;
    float projX = 1.0f, projY = 1.0f;  // the projection's x and y scale terms
    float zNear = 0.1f;
    VECTOR3 environmentCentre{0.0f, 0.0f, 0.0f};
};

struct CoronaSettings {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    float size = 0.0f;
    float offset = 0.0f;
    bool environment = false;
};

// Screen position (x, y in 0..1 across the viewport, y down; z the depth) and size.
struct CoronaPlacement {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR2 size{0.0f, 0.0f};
};

// False when the corona lies behind the camera (it is dropped for the frame). An environment
// corona stands at infinity in its direction from the environment centre, at depth 1; a local
// corona is pulled its offset towards the camera, or, when nearer than offset + near distance,
// drawn in place at depth 0.
bool PlaceCorona(const CoronaView& view, const CoronaSettings& corona, CoronaPlacement& out);

// Half sizes in pixels of the occlusion test quad (clamped to 2..32) and of the sprite (2..2048).
struct CoronaQuads {
    float testHalfWidth = 0.0f, testHalfHeight = 0.0f;
    float spriteHalfWidth = 0.0f, spriteHalfHeight = 0.0f;
    uint32_t expectedPixels = 0;  // truncated test half sizes multiplied
};
CoronaQuads CoronaQuadSizes(const VECTOR2& renderSize, float viewportWidth, float viewportHeight);

// Reads the corona's query of two frames ago under this frame's parity (`queryValue` of its slot,
// the visible share of its expected pixels) into its render visibility, 0 when there was none;
// then gives the parity's slot this frame and the next ring index (the ring wraps 63 -> 0).
// Answers the slot the corona's query takes this frame.
uint32_t ReadCoronaQuery(OcclusionRecords& record, uint32_t frame, uint32_t& ring,
                         const std::function<float(uint32_t)>& queryValue);

}  // namespace tvk
