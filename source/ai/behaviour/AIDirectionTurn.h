// AIDirectionTurn.h: turning a facing step by step, as the AI turns characters.
//
// One step turns by atan(8 x speed x dt) radians towards the target (so a turn slows with shorter
// steps and never overshoots): when the target is nearer than that, the step lands on it. A target
// almost straight behind is first swung a quarter turn aside, so the turn has a side to go by.
// Both directions are unit vectors. Pure.
#pragma once

#include "foundation/math/Vector.h"

// `c` is current . target (the caller has it already); the result goes to `out`.
void mtRotateDirectionTowards(const VECTOR3& current, const VECTOR3& target, float c, float dt, VECTOR3& out,
                              float speed);
