// Transform.h: points and directions through matrices, as row vectors (p x M).
//
// `mtTransform` treats p as (p, 1) and drops the w column; `mtTransform3` uses the 3x3 part only
// (directions); `mtTransform4` also yields w (no division by it is made). Each result is
// computed before it is written, so the output may be the input; the array forms transform
// src[i] into dst[i] and may work in place (dst == src).
#pragma once

#include "foundation/math/Matrix4.h"

inline void mtTransform(const MATRIX4& m, const VECTOR3& p, VECTOR3& out)
{
    float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    out = VECTOR3(x, y, z);
}

inline void mtTransform3(const MATRIX4& m, const VECTOR3& v, VECTOR3& out)
{
    float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
    out = VECTOR3(x, y, z);
}

// As mtTransform, and w = (p, 1) . column 3.
void mtTransform4(const MATRIX4& m, const VECTOR3& p, VECTOR3& out, float& w);
// The full four-component product v x M.
void mtTransform4(const MATRIX4& m, const VECTOR4& v, VECTOR4& out);

// mtTransform, respectively mtTransform3, over count consecutive vectors.
void mtTransformPoints(const MATRIX4& m, const VECTOR3* src, VECTOR3* dst, int count);
void mtTransformVectors(const MATRIX4& m, const VECTOR3* src, VECTOR3* dst, int count);
