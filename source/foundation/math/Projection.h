// Projection.h: left-handed projection matrices with depth mapped to 0..1.
//
// The perspective matrix takes the horizontal field of view; the vertical scale is the
// horizontal one divided by the aspect ratio. The orthographic form maps a screen rectangle with
// y growing downwards onto -1..1 (left -1, right +1, top +1, bottom -1).
#pragma once

#include "foundation/math/Matrix4.h"

void mtProjection(MATRIX4& out, float fov, float ratio, float zNear, float zFar);
// The same matrix as mtProjection; `extra` has no effect.
void mtProjectionEx(MATRIX4& out, float fov, float extra, float ratio, float zNear, float zFar);
void mtProjection(MATRIX4& out, float left, float top, float width, float height, float zNear, float zFar);
// Shifts both depth planes of an mtProjection matrix by bias (changes m[2][2] and m[3][2] only).
void mtZProjBias(float bias, MATRIX4& matrix);
