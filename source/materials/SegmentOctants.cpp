#include "materials/SegmentOctants.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvk {

void SegmentOctantCodes(const VERTEX* vertices, int32_t count, const VECTOR3& u, const VECTOR3& w, float ou, float ow,
                        uint8_t* codes)
{
    int32_t v = 0;
#if defined(__SSE2__)
    // Four vertices at a time, each lane doing the scalar path's products, sums and comparisons in
    // its order (no fused multiply-add in this build), so the codes are the same bits. A vertex's
    // position is its first 12 bytes: the 16 loaded stay inside the vertex.
    const __m128 ux = _mm_set1_ps(u.x), uy = _mm_set1_ps(u.y), uz = _mm_set1_ps(u.z), u0 = _mm_set1_ps(ou);
    const __m128 wx = _mm_set1_ps(w.x), wy = _mm_set1_ps(w.y), wz = _mm_set1_ps(w.z), w0 = _mm_set1_ps(ow);
    const __m128 zero = _mm_setzero_ps();
    const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF);
    const __m128i three = _mm_set1_epi32(3), seven = _mm_set1_epi32(7), one = _mm_set1_epi32(1);
    for (; v + 4 <= count; v += 4) {
        __m128 px = _mm_loadu_ps(&vertices[v].position.x);
        __m128 py = _mm_loadu_ps(&vertices[v + 1].position.x);
        __m128 pz = _mm_loadu_ps(&vertices[v + 2].position.x);
        __m128 rest = _mm_loadu_ps(&vertices[v + 3].position.x);
        _MM_TRANSPOSE4_PS(px, py, pz, rest);
        const __m128 x =
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(px, ux), _mm_mul_ps(py, uy)), _mm_mul_ps(pz, uz)), u0);
        const __m128 y =
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(px, wx), _mm_mul_ps(py, wy)), _mm_mul_ps(pz, wz)), w0);
        __m128i code = _mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(x, zero)), three);
        code = _mm_xor_si128(code, _mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(y, zero)), seven));
        // Magnitudes are below 2^31: the signed comparison orders them.
        const __m128i mx = _mm_and_si128(_mm_castps_si128(x), magnitude);
        const __m128i my = _mm_and_si128(_mm_castps_si128(y), magnitude);
        code = _mm_xor_si128(code, _mm_and_si128(_mm_cmpgt_epi32(my, mx), one));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(code, code), _mm_setzero_si128());
        const int32_t four = _mm_cvtsi128_si32(bytes);
        std::memcpy(codes + v, &four, sizeof four);
    }
#endif
    for (; v < count; ++v) {
        const VECTOR3& p = vertices[v].position;
        codes[v] = SegmentOctantCode(mtDot(p, u) - ou, mtDot(p, w) - ow);
    }
}

}  // namespace tvk
