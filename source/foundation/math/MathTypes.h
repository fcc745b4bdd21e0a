// MathTypes.h: every math value type in one include.
//
// Plain single-precision value structures shared by geometry, animation, rendering, physics and
// gameplay: no virtual members, no base classes, no owned memory, copied by value. Points are row
// vectors, matrices row-major with the translation in row 3, quaternions (x, y, z, w) multiplied
// in application order, Y up, angles in radians.
#pragma once

#include "foundation/math/BoundingVolume.h"
#include "foundation/math/BoxSearch.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Triangle.h"
#include "foundation/math/Vector.h"
