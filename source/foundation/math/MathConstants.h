// MathConstants.h: the single-precision constants the math code shares.
//
// The angle functions compare and wrap against these exact float values (pi as 3.1415927,
// 2*pi as 6.2831855, pi/2 as 1.5707964), so results that tests pin do not depend on how a
// double constant would have been rounded.
#pragma once

namespace tvk {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kHalfPi = 1.5707964f;

}  // namespace tvk
