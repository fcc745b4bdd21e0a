// DebugLines.h: the process-wide pool of temporary coloured 3-D debug lines.
//
// Each line fades from its colours' alpha to zero over its lifetime. Re-adding a line with the
// same end points and colours refreshes it instead of adding a copy (the pool is hashed on the
// exact 32-byte key). Lines carry a type number; bit (type mod 32) of the type mask enables them
// (initially 0x100: type 8 only). The trap mechanism restricts accepted lines to one object
// (`SetTrapID` / `SetActTrappedID`). Coordinates beyond +-1e8 are ignored. The vertex array is
// kept in the renderer's `P3C_VERTEX` layout, two vertices per line, and drawn without copying in
// batches of 8192 lines through the debug-draw seam (DebugDraw.h).
//
// Main thread only; no lock.
#pragma once

#include <cstdint>

#include "foundation/RenderVertices.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Vector.h"

class Renderer;

void DBGLine(const VECTOR3& start, const VECTOR3& end, uint32_t startColor, uint32_t endColor, float lifetime,
             uint32_t type);
// Three lines through the centre along X, Y, Z.
void DBGCross(const VECTOR3& centre, float size, uint32_t color, float lifetime, uint32_t type);
// Six lines from the centre to centre +- size along +X, -X, +Y, -Y, +Z, -Z.
void DBGCross(const VECTOR3& centre, float size, uint32_t centreColor, uint32_t endColor, float lifetime,
              uint32_t type);
// Four lines along the body diagonals of the cube of half-size `size`.
void DBGQCross(const VECTOR3& centre, float size, uint32_t color, float lifetime, uint32_t type);
// Eight lines from the centre to the cube corners.
void DBGQCross(const VECTOR3& centre, float size, uint32_t centreColor, uint32_t endColor, float lifetime,
               uint32_t type);
// `segments` lines around the circle in the plane perpendicular to `normal`; the angles are
// quantised to 1/1024 turn (some counts leave the circle open by that much). Nothing for
// segments <= 0.
void DBGCircle(const VECTOR3& centre, float radius, const VECTOR3& normal, int32_t segments, uint32_t color,
               float lifetime, uint32_t type);
// Circles with the normals Z, Y, X.
void DBGLineSphere(const VECTOR3& centre, float radius, int32_t segments, uint32_t color, float lifetime,
                   uint32_t type);
// The twelve edges of the box.
void DBGBbox(const VECTOR3& min, const VECTOR3& max, uint32_t color, float lifetime, uint32_t type);
// The edges of {x : n.x <= d for every plane}; each plane (n, d) is read as n.x = d here.
void DBGPlanes(const PLANE* planes, int32_t count, uint32_t color, float lifetime, uint32_t type);

// Off clears the pool first; then the type mask becomes all ones (on) or 0 (off).
void DBGEnable(bool on);
// Sets or clears bit (type mod 32) of the type mask.
void DBGEnableType(uint32_t type, bool on);
// Removes every line and frees the arrays and buckets.
void DBGLineClear();
void SetTrapID(uint32_t id);
// Declares the acting object; true only when a trap is set, id is not -1 and equals the trap id.
bool SetActTrappedID(uint32_t id);

// Submits every line in batches of 8192 (nothing when the pool is empty or no seam is installed).
void DBGLineRender(Renderer* renderer);
// Ages every line by dt seconds; the alpha bytes follow, expired lines go.
void DBGLineUpdate(float dt);

namespace tvk {

// What tests and tools may read of the pool.
int32_t DebugLineCount();
const P3C_VERTEX* DebugLineVertices();  // 2 x count vertices, in line order
float DebugLineRemaining(int32_t index);
uint32_t DebugLineTypeMask();
// Every line is listed once, in the bucket its record names, and the buckets hold nothing else.
bool DebugLinesConsistent();
// Back to the initial state (empty pool, mask 0x100, no trap, lines allowed).
void ResetDebugLines();

}  // namespace tvk
