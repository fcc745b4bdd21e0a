/*
 * Adds to the current direction a perpendicular step of length x towards the target and normalises
 * the sum, which turns it by atan(x); a target within that angle is taken over as it is.
 */
#include "ai/behaviour/AIDirectionTurn.h"

#include <cmath>

namespace {

constexpr float kTurnRate = 8.0f;
// Below this cosine the target counts as straight behind.
constexpr float kBehindCosine = -0.95f;

}  // namespace

void mtRotateDirectionTowards(const VECTOR3& current, const VECTOR3& target, float c, float dt, VECTOR3& out,
                              float speed)
{
    const float x = kTurnRate * speed * dt;
    if (c >= std::cos(std::atan(x))) {
        out = target;
        return;
    }
    const VECTOR3 aim = c < kBehindCosine ? VECTOR3(target.z, target.y, -target.x) : target;
    const VECTOR3 r = Normalize(CrossProduct(aim, current));
    const VECTOR3 p = CrossProduct(current, r);
    out = Normalize(current + p * x);
}
