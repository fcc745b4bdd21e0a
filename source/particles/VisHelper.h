// VisHelper.h: the emitter debug drawing list (`VisHelper` records) and the functions that fill it.
//
// An editor asks an emitter object for the shapes of its definition's emitters: an axis marker,
// outlines of the emission areas and fans of the start velocities, as plain records. Drawing
// them is the caller's business. Every function takes the emitter's position and axis first; the
// frame across the axis is `BuildPerpendicularBasis` of it.
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"

struct VisHelper {
    enum Kind : int32_t { RAY = 0, AXIS_MARKER = 1, RECTANGLE = 2, CIRCLE = 3, SWEPT_ARC = 5, CONE_ARC = 7 };

    int32_t kind = RAY;
    VECTOR3 point{0.0f, 0.0f, 0.0f};
    VECTOR3 direction{0.0f, 0.0f, 0.0f};
    VECTOR3 axis1{0.0f, 0.0f, 0.0f};
    VECTOR3 axis2{0.0f, 0.0f, 0.0f};
    float size1 = 0.0f;
    float size2 = 0.0f;
    float size3 = 0.0f;
    float angle1 = 0.0f;
    float angle2 = 0.0f;
    COLOR colour{0.0f, 0.0f, 0.0f, 0.0f};
};

using VisList = std::vector<VisHelper>;

void VisAxisMarker(const VECTOR3& pos, const VECTOR3& axis, VisList& list);
void VisSpreadCone(const VECTOR3& pos, const VECTOR3& axis, float length, float spread, float speedSpread, VisList& list);
void VisRing(const VECTOR3& pos, const VECTOR3& axis, float inner, float outer, float thickness, VisList& list);
// Angles in radians.
void VisArcFan(const VECTOR3& pos, const VECTOR3& axis, float length, float innerAngle, float outerAngle, float speedSpread,
               VisList& list);
// Turned by `turn` steps of 1/256 turn.
void VisRectangle(const VECTOR3& pos, const VECTOR3& axis, float sideX, float sideY, float turn, VisList& list);
void VisPlaneRectangle(const VECTOR3& pos, const VECTOR3& a, const VECTOR3& b, float sideX, float sideY, VisList& list);
