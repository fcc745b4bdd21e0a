/*
 * Turns emitter shapes into simple drawing records: rays, circles, arcs, rectangles and axis
 * markers. Each public function appends its records to the caller's list and neither clears it nor
 * draws anything. Most shapes first derive two directions perpendicular to the axis and place
 * their parts along these. Where a speed spread above zero is given, the farther reach of the
 * fastest particles is added as a second outline at half alpha.
 */
#include "particles/VisHelper.h"

#include <cmath>

#include "foundation/math/Basis.h"
#include "foundation/math/SineTables.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSteps = 256;
constexpr float kHalfAlpha = 0.5f;
constexpr COLOR kWhite(1, 1, 1, 1);
constexpr COLOR kRed(1, 0, 0, 1);
constexpr COLOR kBlue(0, 0, 1, 1);
constexpr COLOR kOrange(1, 0.25f, 0, 1);
constexpr float kMarkerSize2 = 0.05f;
constexpr float kMarkerSize3 = 0.1f;

COLOR Faded(COLOR c)
{
    c.a = kHalfAlpha;
    return c;
}

// Fills only the fields that all kinds share; sizes, further axes and angles are left to the
// caller, as their use depends on the kind.
VisHelper Record(int32_t kind, const VECTOR3& point, const VECTOR3& direction, const COLOR& colour)
{
    VisHelper record;
    record.kind = kind;
    record.point = point;
    record.direction = direction;
    record.colour = colour;
    return record;
}

void Ray(VisList& list, const VECTOR3& pos, const VECTOR3& direction, float length, const COLOR& colour)
{
    VisHelper ray = Record(VisHelper::RAY, pos, direction, colour);
    ray.size1 = length;
    list.push_back(ray);
}

void Circle(VisList& list, const VECTOR3& centre, const VECTOR3& axis, float radius, const COLOR& colour)
{
    VisHelper circle = Record(VisHelper::CIRCLE, centre, axis, colour);
    BuildPerpendicularBasis(axis, circle.axis1, circle.axis2);
    circle.size1 = radius;
    list.push_back(circle);
}

// Divides a full turn into 256 steps, so step 64 is a quarter turn with sine 1. Without the table
// the same angle is computed directly. The index is not wrapped here and must lie in 0 to 255.
float TableSine(int j)
{
    if (g_sin_table_256) return g_sin_table_256[j];
    return float(std::sin(double(float(j) * (2.0f * kPi / float(kSteps)))));
}

// The four rays and the circles of one cone of half-angle `angle`.
void Cone(VisList& list, const VECTOR3& pos, const VECTOR3& axis, const VECTOR3& u, const VECTOR3& w, float length,
          float angle, float speedSpread, const COLOR& colour)
{
    // Cosine and sine split a ray into its parts along and across the axis, so the circle passes
    // through the rays at distance length. For length 2 and 60 degrees it lies 1 along the axis
    // with radius about 1.73.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float reach = (1.0f + speedSpread) * length;
    for (const VECTOR3& across : {u, u * -1.0f, w, w * -1.0f}) Ray(list, pos, axis * c + across * s, reach, colour);
    Circle(list, pos + axis * (length * c), axis, length * s, colour);
    // Without a speed spread the reach equals the length, and this circle would coincide with the
    // one above.
    if (speedSpread > 0.0f) Circle(list, pos + axis * (reach * c), axis, reach * s, Faded(colour));
}

}  // namespace

void VisAxisMarker(const VECTOR3& pos, const VECTOR3& axis, VisList& list)
{
    VisHelper marker = Record(VisHelper::AXIS_MARKER, pos, axis, kWhite);
    BuildPerpendicularBasis(axis, marker.axis1, marker.axis2);
    marker.size2 = kMarkerSize2;
    marker.size3 = kMarkerSize3;
    list.push_back(marker);
}

// Here spread is a sideways offset per unit of axis, not an angle. Length 2 and spread 0.5 put the
// circle 2 along the axis with radius 1; a speed spread of 0.5 adds one at 3 with radius 1.5.
void VisSpreadCone(const VECTOR3& pos, const VECTOR3& axis, float length, float spread, float speedSpread, VisList& list)
{
    VECTOR3 u, w;
    BuildPerpendicularBasis(axis, u, w);
    const float reach = (1.0f + speedSpread) * length;
    for (const VECTOR3& across : {u * spread, u * -spread, w * spread, w * -spread}) Ray(list, pos, axis + across, reach, kRed);
    Circle(list, pos + axis * length, axis, length * spread, kRed);
    if (speedSpread > 0.0f) Circle(list, pos + axis * reach, axis, spread * reach, Faded(kRed));
}

// The outer circle lies in the middle plane, while the inner one is drawn twice, half the
// thickness to either side.
void VisRing(const VECTOR3& pos, const VECTOR3& axis, float inner, float outer, float thickness, VisList& list)
{
    Circle(list, pos, axis, outer, kBlue);
    Circle(list, pos - axis * (thickness / 2.0f), axis, inner, Faded(kBlue));
    Circle(list, pos + axis * (thickness / 2.0f), axis, inner, Faded(kBlue));
}

// Takes the angles as half-angles in radians, while the arc records hold degrees. An inner angle
// above zero adds a second cone and four arcs between the two angles; otherwise two swept arcs
// cover the full opening.
void VisArcFan(const VECTOR3& pos, const VECTOR3& axis, float length, float innerAngle, float outerAngle, float speedSpread,
               VisList& list)
{
    VECTOR3 u, w;
    BuildPerpendicularBasis(axis, u, w);
    Cone(list, pos, axis, u, w, length, outerAngle, speedSpread, kRed);
    const float reach = (1.0f + speedSpread) * length;
    auto arcs = [&](float size, const COLOR& colour) {
        if (innerAngle > 0.0f) {
            for (const VECTOR3& toward : {u, w, u * -1.0f, w * -1.0f}) {
                VisHelper arc = Record(VisHelper::CONE_ARC, pos, axis, colour);
                arc.axis1 = toward;
                arc.size1 = size;
                arc.angle1 = -outerAngle * 180.0f / kPi;
                arc.angle2 = -innerAngle * 180.0f / kPi;
                list.push_back(arc);
            }
            return;
        }
        for (const VECTOR3& toward : {u, w}) {
            VisHelper arc = Record(VisHelper::SWEPT_ARC, pos, axis, colour);
            arc.axis1 = toward;
            arc.size1 = size;
            // A sweep covers both sides of the axis, hence twice the half-angle: pi / 4 becomes 90
            // degrees.
            arc.angle1 = 360.0f * outerAngle / kPi;
            list.push_back(arc);
        }
    };
    if (innerAngle > 0.0f) Cone(list, pos, axis, u, w, length, innerAngle, speedSpread, kOrange);
    arcs(length, kRed);
    if (speedSpread > 0.0f) arcs(reach, Faded(kRed));
}

void VisRectangle(const VECTOR3& pos, const VECTOR3& axis, float sideX, float sideY, float turn, VisList& list)
{
    VECTOR3 u, w;
    BuildPerpendicularBasis(axis, u, w);
    // The turn is counted in 256ths of a circle, cut to a whole number and wrapped by the mask:
    // 300 becomes 44 and -1 becomes 255. It must fit a 32-bit integer before the mask applies.
    const int j = int(uint32_t(int32_t(turn)) & 0xFF);
    const float s = TableSine(j);
    // The cosine is the sine a quarter turn ahead; the remainder keeps the index inside the table.
    const float c = TableSine((j + kSteps / 4) % kSteps);
    VisHelper rectangle = Record(VisHelper::RECTANGLE, pos, axis, kBlue);
    rectangle.axis1 = u * s + w * c;
    rectangle.axis2 = u * c - w * s;
    rectangle.size1 = sideX;
    rectangle.size2 = sideY;
    list.push_back(rectangle);
}

void VisPlaneRectangle(const VECTOR3& pos, const VECTOR3& a, const VECTOR3& b, float sideX, float sideY, VisList& list)
{
    VisHelper rectangle = Record(VisHelper::RECTANGLE, pos, a, kBlue);
    BuildPlaneAxes(a, b, rectangle.axis1, rectangle.axis2);
    rectangle.size1 = sideX;
    rectangle.size2 = sideY;
    list.push_back(rectangle);
}
