#include "foundation/math/Transform.h"

#include <cstdint>

void mtTransform4(const MATRIX4& m, const VECTOR3& p, VECTOR3& out, float& w)
{
    float pw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    mtTransform(m, p, out);
    w = pw;
}

void mtTransform4(const MATRIX4& m, const VECTOR4& v, VECTOR4& out)
{
    float r[4];
    for (int j = 0; j < 4; ++j) r[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
    out = VECTOR4(r[0], r[1], r[2], r[3]);
}

// GCC's -O2 loop vectoriser uses its "very cheap" cost model, which refuses any loop that needs a
// scalar tail; the point loops are worth the tail.
#if defined(__GNUC__) && !defined(__clang__)
#define TVK_VECTORISE_WITH_TAIL __attribute__((optimize("vect-cost-model=dynamic")))
#else
#define TVK_VECTORISE_WITH_TAIL
#endif

namespace {

bool Overlap(const VECTOR3* src, const VECTOR3* dst, int count)
{
    auto a = reinterpret_cast<uintptr_t>(src), b = reinterpret_cast<uintptr_t>(dst);
    uintptr_t bytes = uintptr_t(count) * sizeof(VECTOR3);
    return a < b + bytes && b < a + bytes;
}

// Disjoint arrays: the restrict qualifiers let the compiler vectorise across points (four points
// are three whole vector registers). The matrix is copied so that the stores cannot be taken to
// change it.
template <bool kTranslate>
TVK_VECTORISE_WITH_TAIL void TransformDisjoint(const MATRIX4& matrix, const VECTOR3* __restrict src,
                                               VECTOR3* __restrict dst, int count)
{
    const MATRIX4 m = matrix;
    for (int i = 0; i < count; ++i) {
        if constexpr (kTranslate) mtTransform(m, src[i], dst[i]);
        else mtTransform3(m, src[i], dst[i]);
    }
}

}  // namespace

// In place (or overlapping) arrays go point by point: each point is read before it is written.
void mtTransformPoints(const MATRIX4& m, const VECTOR3* src, VECTOR3* dst, int count)
{
    if (count <= 0) return;
    if (!Overlap(src, dst, count)) return TransformDisjoint<true>(m, src, dst, count);
    const MATRIX4 local = m;
    for (int i = 0; i < count; ++i) mtTransform(local, src[i], dst[i]);
}

void mtTransformVectors(const MATRIX4& m, const VECTOR3* src, VECTOR3* dst, int count)
{
    if (count <= 0) return;
    if (!Overlap(src, dst, count)) return TransformDisjoint<false>(m, src, dst, count);
    const MATRIX4 local = m;
    for (int i = 0; i < count; ++i) mtTransform3(local, src[i], dst[i]);
}
