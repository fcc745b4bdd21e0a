/*
 * Builds scale, translation and mirror matrices and computes products and inverses, assembling
 * results in locals so that inputs stay readable until the end. The inverses trade generality for
 * work: a transpose for rotations, an adjugate for affine matrices and a full cofactor expansion
 * for the rest. The rotation-and-translation versions let the pure rotation versions fill the 3x3
 * part and reset the last row and column, then put the translation in, so that order has to stay.
 */
#include "foundation/math/Matrix.h"

#include <cmath>

namespace {

// Column 3 of an affine matrix must be (0, 0, 0, 1) within this for `mtInverse`.
constexpr float kAffineTolerance = 0.001f;

// Default construction leaves the elements unset, so they are cleared here before a caller fills
// the diagonal.
MATRIX4 Zero()
{
    MATRIX4 z;
    for (auto& row : z.m)
        for (float& e : row) e = 0.0f;
    return z;
}

// The 3x3 reflection part I - 2 n n^T.
void MirrorRotation(MATRIX4& out, const VECTOR3& n)
{
    // Only the 3x3 part is written; callers start from the identity for the rest. For n = (0, 1,
    // 0) the result is the diagonal (1, -1, 1).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
}

bool Dominates(float a, float b, float c) { return a > b && a > c; }

}  // namespace

void mtIdentity(MATRIX4& out) { out = MATRIX4::IdentityMatrix; }

void mtScale(MATRIX4& out, const VECTOR3& s)
{
    MATRIX4 r = Zero();
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    r.m[3][3] = 1.0f;
    out = r;
}

void mtTranslate(MATRIX4& out, const VECTOR3& t)
{
    MATRIX4 r = MATRIX4::IdentityMatrix;
    r.SetTranslation(t);
    out = r;
}

void mtMirror(MATRIX4& out, const PLANE& plane)
{
    MATRIX4 r = MATRIX4::IdentityMatrix;
    MirrorRotation(r, plane.n);
    // The plane y = 3 has n = (0, 1, 0) and d = -3, so k = 6 and a point at y = 5 lands at -5 + 6
    // = 1.
    float k = -2.0f * plane.d;
    r.SetTranslation(VECTOR3(k * plane.n.x, k * plane.n.y, k * plane.n.z));
    out = r;
}

void mtMirror(MATRIX4& out, const VECTOR3& normal, const VECTOR3& point)
{
    MATRIX4 r = MATRIX4::IdentityMatrix;
    MirrorRotation(r, normal);
    // The same offset as in the PLANE version, because d = -normal.point for a plane through
    // point.
    float k = 2.0f * mtDot(normal, point);
    r.SetTranslation(VECTOR3(k * normal.x, k * normal.y, k * normal.z));
    out = r;
}

void mtComputeStretchMatrix(const MATRIX4& scale, const MATRIX4& rotation, MATRIX4& out)
{
    float stretch[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        float s = scale.m[i][i];
        // A scale of 1 is already the default; skipping it also keeps it from overwriting a slot
        // that an earlier axis filled.
        if (s == 1.0f) continue;
        // The row holding the largest magnitude in column i picks the slot for s. With scale (2,
        // 1, 1) and a column 0 of (0, 1, 0), the 2 moves to Y and out is the diagonal (1, 2, 1,
        // 1).
        float cx = std::fabs(rotation.m[0][i]), cy = std::fabs(rotation.m[1][i]), cz = std::fabs(rotation.m[2][i]);
        if (Dominates(cx, cy, cz)) stretch[0] = s;
        else if (Dominates(cy, cx, cz)) stretch[1] = s;
        else stretch[2] = s;
    }
    mtScale(out, VECTOR3(stretch[0], stretch[1], stretch[2]));
}

void mtMultiplyR(const MATRIX4& a, const MATRIX4& b, MATRIX4& out)
{
    MATRIX4 r = MATRIX4::IdentityMatrix;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    out = r;
}

void mtMultiplyRT(const MATRIX4& a, const MATRIX4& b, MATRIX4& out)
{
    // Row 3 is read before out is written: out may be a or b.
    float t[3];
    // b's translation is added with weight 1, which relies on a.m[3][3] being 1.
    for (int j = 0; j < 3; ++j) t[j] = a.m[3][0] * b.m[0][j] + a.m[3][1] * b.m[1][j] + a.m[3][2] * b.m[2][j] + b.m[3][j];
    mtMultiplyR(a, b, out);
    out.SetTranslation(VECTOR3(t[0], t[1], t[2]));
}

void mtTranspose(const MATRIX4& m, MATRIX4& out)
{
    // Transposing in place would read elements already overwritten, hence the local.
    MATRIX4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    out = r;
}

void mtInverse(const MATRIX4& m, MATRIX4& out)
{
    // The function returns nothing, so a caller cannot tell this exit from success except by
    // looking at out.
    if (std::fabs(m.m[3][3] - 1.0f) > kAffineTolerance || std::fabs(m.m[0][3]) > kAffineTolerance ||
        std::fabs(m.m[1][3]) > kAffineTolerance || std::fabs(m.m[2][3]) > kAffineTolerance)
        return;

    const float(*a)[4] = m.m;
    MATRIX4 r = MATRIX4::IdentityMatrix;
    // Cofactors of the 3x3 part, already transposed into the adjugate.
    r.m[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    r.m[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    r.m[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    r.m[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    r.m[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    r.m[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    r.m[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    r.m[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    r.m[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    // Row 0 of the input times column 0 of the adjugate gives the determinant without computing
    // further minors.
    float det = a[0][0] * r.m[0][0] + a[0][1] * r.m[1][0] + a[0][2] * r.m[2][0];
    float invDet = 1.0f / det;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] *= invDet;
    // Undoing p R + t takes -t times the inverse of R, so this must follow the scaling by invDet.
    // For a uniform scale of 2 with translation (6, 0, 0), the diagonal becomes 4 / 8 = 0.5 and
    // row 3 starts with -3.
    for (int j = 0; j < 3; ++j) r.m[3][j] = -(a[3][0] * r.m[0][j] + a[3][1] * r.m[1][j] + a[3][2] * r.m[2][j]);
    out = r;
}

void mtInverseR(const MATRIX4& m, MATRIX4& out)
{
    MATRIX4 r = MATRIX4::IdentityMatrix;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
    out = r;
}

void mtInverseRT(const MATRIX4& m, MATRIX4& out)
{
    MATRIX4 r;
    mtInverseR(m, r);
    const VECTOR3& t = m.GetTranslation();
    // t is a view into m, not a copy, so out, which may be m, is written only after these
    // products. Each dot product with a row of m equals a product with a column of the transpose.
    r.SetTranslation(VECTOR3(-mtDot(t, m.GetXVector()), -mtDot(t, m.GetYVector()), -mtDot(t, m.GetZVector())));
    out = r;
}

void mtInverse4(const MATRIX4& m, MATRIX4& out)
{
    const float(*a)[4] = m.m;
    // 2x2 determinants of the upper two rows (s) and the lower two rows (c).
    float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Each upper determinant is paired with the lower one over the other two columns, such as s0
    // (columns 0, 1) with c5 (columns 2, 3); the signs follow from the column order.
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    float k = 1.0f / det;

    MATRIX4 r;
    // Result columns 0 and 1 draw on the lower determinants, columns 2 and 3 on the upper ones, so
    // no 3x3 minor is worked out from scratch.
    r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
    r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
    r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
    r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
    r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
    r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
    r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
    r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
    r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
    r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
    r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
    r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
    r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
    r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
    r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
    r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
    out = r;
}
