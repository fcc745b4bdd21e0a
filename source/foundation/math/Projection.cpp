/*
 * Builds perspective and orthographic matrices by clearing every element and then setting the
 * non-zero terms, and shifts the depth range of a finished perspective matrix using only the two
 * terms stored in it.
 */
#include "foundation/math/Projection.h"

#include <cmath>

namespace {

void ZeroAll(MATRIX4& out)
{
    for (auto& row : out.m)
        for (float& e : row) e = 0.0f;
}

// The depth terms mapping zNear to 0 and zFar to 1 after the division by w = z.
void SetPerspectiveDepth(MATRIX4& out, float zNear, float zFar)
{
    out.m[2][2] = zFar / (zFar - zNear);
    out.m[3][2] = -zNear * out.m[2][2];
}

}  // namespace

void mtProjection(MATRIX4& out, float fov, float ratio, float zNear, float zFar)
{
    float cot = 1.0f / std::tan(fov * 0.5f);
    ZeroAll(out);
    out.m[0][0] = cot;
    out.m[1][1] = cot / ratio;
    SetPerspectiveDepth(out, zNear, zFar);
    out.m[2][3] = 1.0f;
}

void mtProjectionEx(MATRIX4& out, float fov, [[maybe_unused]] float extra, float ratio, float zNear, float zFar)
{
    mtProjection(out, fov, ratio, zNear, zFar);
}

void mtProjection(MATRIX4& out, float left, float top, float width, float height, float zNear, float zFar)
{
    ZeroAll(out);
    out.m[0][0] = 2.0f / width;
    out.m[1][1] = -2.0f / height;
    out.m[2][2] = 1.0f / (zFar - zNear);
    // Left 100 and width 800 give -1.25, so x = 100 maps to 0.25 - 1.25 = -1.
    out.m[3][0] = -(2.0f * left + width) / width;
    out.m[3][1] = (2.0f * top + height) / height;
    out.m[3][2] = -zNear / (zFar - zNear);
    out.m[3][3] = 1.0f;
}

void mtZProjBias(float bias, MATRIX4& matrix)
{
    // Solves SetPerspectiveDepth backwards: near 1 and far 5 are stored as 1.25 and -1.25, which
    // give zn = 1 and zf = -1.25 / -0.25 = 5.
    float zn = -matrix.m[3][2] / matrix.m[2][2];
    float zf = zn * -matrix.m[2][2] / (1.0f - matrix.m[2][2]);
    SetPerspectiveDepth(matrix, zn + bias, zf + bias);
}
