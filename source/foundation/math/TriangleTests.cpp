#include "foundation/math/TriangleTests.h"

#include "foundation/math/Intersect.h"

namespace {

// Tolerance of mtPointInTriangleEx about the edges.
constexpr float kEdgeTolerance = 0.001f;

// N . ((p - q) x (r - q)): the side of edge q->r on which p lies, as seen along N.
float EdgeSide(const VECTOR3& n, const VECTOR3& p, const VECTOR3& q, const VECTOR3& r)
{
    return mtDot(n, CrossProduct(p - q, r - q));
}

bool SameStrictSign(float a, float b) { return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f); }

// The box outcode of p: per axis c, bit 2c when p lies below the min face and bit 2c + 1 when it
// lies above the max face (1, 2 for x; 4, 8 for y; 16, 32 for z).
unsigned Outcode(const VECTOR3& min, const VECTOR3& max, const VECTOR3& p)
{
    unsigned code = 0;
    for (int c = 0; c < 3; ++c) {
        if (p[c] < min[c]) code |= 1u << (2 * c);
        if (p[c] > max[c]) code |= 2u << (2 * c);
    }
    return code;
}

bool StrictlyInside(float v, float lo, float hi) { return lo < v && v < hi; }

// Whether the line through the edge P->Q crosses one of the faces named by `faces` at a point
// strictly inside that face.
bool EdgeCrossesFace(const VECTOR3& min, const VECTOR3& max, const VECTOR3& p, const VECTOR3& q, unsigned faces)
{
    for (int bit = 0; bit < 6; ++bit) {
        if (!(faces & (1u << bit))) continue;
        int axis = bit / 2;
        bool maxFace = bit % 2 == 1;
        VECTOR3 normal(0.0f, 0.0f, 0.0f);
        normal[axis] = maxFace ? 1.0f : -1.0f;
        VECTOR3 hit;
        float t;
        if (!mtPlaneIntersect2Sided(p, q - p, maxFace ? max : min, normal, hit, t)) continue;
        int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        if (StrictlyInside(hit[a1], min[a1], max[a1]) && StrictlyInside(hit[a2], min[a2], max[a2])) return true;
    }
    return false;
}

}  // namespace

bool mtTriangleNormal(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, VECTOR3& n)
{
    VECTOR3 cross = CrossProduct(b - a, c - a);
    if (mtLengthSq(cross) == 0.0f) {
        n = VECTOR3(0.0f, 0.0f, 0.0f);
        return false;
    }
    n = Normalize(cross);
    return true;
}

float mtCalculateTriangleArea(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c)
{
    return mtLength(CrossProduct(b - a, c - a)) * 0.5f;
}

bool mtPointInTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& n, const VECTOR3& p)
{
    float e1 = EdgeSide(n, p, c, a);
    float e2 = EdgeSide(n, p, a, b);
    if (!SameStrictSign(e1, e2)) return false;
    float e3 = EdgeSide(n, p, b, c);
    return SameStrictSign(e1, e3);
}

bool mtPointInTriangleEx(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& n, const VECTOR3& p)
{
    float f1 = mtDot(n, CrossProduct(a - p, a - b));
    float f2 = mtDot(n, CrossProduct(b - p, b - c));
    float f3 = mtDot(n, CrossProduct(c - p, c - a));
    // The same tolerance for both windings: each value may be off by up to 0.001 on the wrong side.
    bool allPositive = f1 >= -kEdgeTolerance && f2 >= -kEdgeTolerance && f3 >= -kEdgeTolerance;
    bool allNegative = f1 <= kEdgeTolerance && f2 <= kEdgeTolerance && f3 <= kEdgeTolerance;
    return allPositive || allNegative;
}

void mtGetBarycentricCoordinates(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& p,
                                 const VECTOR3& d, float& wC, float& wB)
{
    VECTOR3 e1 = b - a, e2 = c - a, e3 = p - a;
    float k = 1.0f / mtDot(d, CrossProduct(e1, e2));
    wC = k * mtDot(d, CrossProduct(e1, e3));
    wB = k * mtDot(d, CrossProduct(e3, e2));
}

float mtClosestPointOnTriangle(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& n,
                               const VECTOR3& p, VECTOR3& q)
{
    VECTOR3 onPlane;
    mtClosestPointOnPlane(a, n, p, onPlane);
    if (mtPointInTriangle(a, b, c, n, onPlane)) {
        q = onPlane;
        return mtDistanceSq(p, onPlane);
    }
    VECTOR3 qAB, qBC, qCA;
    float dAB = mtClosestPointOnLine(a, b, p, qAB);
    float dBC = mtClosestPointOnLine(b, c, p, qBC);
    float dCA = mtClosestPointOnLine(c, a, p, qCA);
    if (dAB > dBC) {
        if (dBC <= dCA) {
            q = qBC;
            return dBC;
        }
    } else if (dAB <= dCA) {
        q = qAB;
        return dAB;
    }
    q = qCA;
    return dCA;
}

bool mtFaceInBox(const VECTOR3& min, const VECTOR3& max, const VECTOR3& a, const VECTOR3& b, const VECTOR3& c,
                 const VECTOR3& n)
{
    const VECTOR3* vertices[3] = {&a, &b, &c};
    unsigned codes[3];
    for (int i = 0; i < 3; ++i) {
        codes[i] = Outcode(min, max, *vertices[i]);
        if (codes[i] == 0) return true;
    }
    if (codes[0] & codes[1] & codes[2]) return false;

    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        if (codes[i] & codes[j]) continue;
        if (EdgeCrossesFace(min, max, *vertices[i], *vertices[j], codes[i] | codes[j])) return true;
    }

    // A triangle larger than the box can cut through it with every edge outside: it then
    // crosses one of the box's diagonals.
    const VECTOR3 diagonals[4][2] = {
        {VECTOR3(min.x, min.y, min.z), VECTOR3(max.x, max.y, max.z)},
        {VECTOR3(max.x, min.y, min.z), VECTOR3(min.x, max.y, max.z)},
        {VECTOR3(min.x, max.y, min.z), VECTOR3(max.x, min.y, max.z)},
        {VECTOR3(max.x, max.y, min.z), VECTOR3(min.x, min.y, max.z)},
    };
    for (const auto& diagonal : diagonals) {
        VECTOR3 hit;
        float t;
        if (!mtPlaneIntersect2Sided(diagonal[0], diagonal[1] - diagonal[0], a, n, hit, t)) continue;
        if (t >= 0.0f && t <= 1.0f && mtPointInTriangle(a, b, c, n, hit)) return true;
    }
    return false;
}
