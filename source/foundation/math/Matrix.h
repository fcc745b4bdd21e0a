// Matrix.h: building matrices and matrix algebra.
//
// Row-vector convention: mtMultiply(A, B) is A x B and applies A first. Every function writes
// the whole output (except `mtInverse` on a non-affine input, which leaves it untouched). The
// results are computed before the output is written, so an output may also be an input. The
// R variants handle pure rotations and the RT variants rotation-and-translation matrices, skipping
// the work of general matrices. Singular matrices and zero divisors give IEEE infinities or NaNs
// without a test (see `mtCheckNAN`).
#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"

// out = the identity.
void mtIdentity(MATRIX4& out);
// out = diagonal (s.x, s.y, s.z, 1).
void mtScale(MATRIX4& out, const VECTOR3& s);
// out = the identity with row 3 = (t, 1).
void mtTranslate(MATRIX4& out, const VECTOR3& t);
// Reflection in the plane n.x + d = 0 (unit normal).
void mtMirror(MATRIX4& out, const PLANE& plane);
// Reflection in the plane through point with the (unit) normal.
void mtMirror(MATRIX4& out, const VECTOR3& normal, const VECTOR3& point);
// Moves the per-axis scales of the diagonal matrix `scale` onto the axes that `rotation` maps
// them to: out = diagonal (X, Y, Z, 1).
void mtComputeStretchMatrix(const MATRIX4& scale, const MATRIX4& rotation, MATRIX4& out);

// out = A x B, the full 4x4 product: element (i, j) is ((a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j) +
// a_i3 b_3j, in that order.
inline void mtMultiply(const MATRIX4& a, const MATRIX4& b, MATRIX4& out)
{
#if defined(__SSE__)
    // Row i of the product is the rows of B weighted by row i of A. The four result rows stay in
    // registers until every input is read, so an output that is an input needs no copy through
    // memory (which cost as much as the arithmetic).
    const __m128 b0 = _mm_loadu_ps(b.m[0]), b1 = _mm_loadu_ps(b.m[1]), b2 = _mm_loadu_ps(b.m[2]), b3 = _mm_loadu_ps(b.m[3]);
    __m128 rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a.m[i][0]), b0), _mm_mul_ps(_mm_set1_ps(a.m[i][1]), b1)),
                                        _mm_mul_ps(_mm_set1_ps(a.m[i][2]), b2)),
                             _mm_mul_ps(_mm_set1_ps(a.m[i][3]), b3));
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(out.m[i], rows[i]);
#else
    MATRIX4 r;
    for (int i = 0; i < 4; ++i) {
        const float a0 = a.m[i][0], a1 = a.m[i][1], a2 = a.m[i][2], a3 = a.m[i][3];
        for (int j = 0; j < 4; ++j) r.m[i][j] = a0 * b.m[0][j] + a1 * b.m[1][j] + a2 * b.m[2][j] + a3 * b.m[3][j];
    }
    out = r;
#endif
}

// The product of the 3x3 parts; out's row 3 is (0, 0, 0, 1) and its column 3 (0, 0, 0, 1).
void mtMultiplyR(const MATRIX4& a, const MATRIX4& b, MATRIX4& out);
// The product of rotation-and-translation matrices (equal to mtMultiply for affine inputs).
void mtMultiplyRT(const MATRIX4& a, const MATRIX4& b, MATRIX4& out);
void mtTranspose(const MATRIX4& m, MATRIX4& out);
// Inverse of an affine matrix; a matrix whose column 3 is not (0, 0, 0, 1) within 0.001 leaves
// out unchanged.
void mtInverse(const MATRIX4& m, MATRIX4& out);
// Inverse of a pure rotation: the transposed 3x3 part, no translation.
void mtInverseR(const MATRIX4& m, MATRIX4& out);
// Inverse of a rotation-and-translation matrix.
void mtInverseRT(const MATRIX4& m, MATRIX4& out);
// The general 4x4 inverse.
void mtInverse4(const MATRIX4& m, MATRIX4& out);
