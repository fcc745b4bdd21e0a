// Angles.h: wrapping and differencing angles, and yaw/pitch of directions.
//
// Y is up; a yaw of 0 faces +Z and a positive yaw turns +Z towards +X, so the direction of yaw a
// is (sin a, 0, cos a). A positive pitch looks down (a direction pointing up has pitch -pi/2).
#pragma once

#include "foundation/math/Vector.h"

// a wrapped into [-pi, pi].
float mtWrapAnglePI(float a);
// a wrapped into [0, 2pi]; a negative multiple of 2pi gives 2pi.
float mtWrapAngle2PI(float a);
// a - b corrected by one turn into [-pi, pi]; a and b are expected within one turn of each other.
float mtSubAngles(float a, float b);

float mtGetPitchFromDirVector(const VECTOR3& dir);
// The yaw of a direction (any length); 0 for directions within about 2.6 degrees of vertical.
float mtGetYawFromDirVector(const VECTOR3& dir);
// The yaw of a direction that is already horizontal and of unit length.
float mtGetYawFromDirVectorXZNormalized(const VECTOR3& dir);
VECTOR3 mtGetDirVectorFromYaw(float yaw);
