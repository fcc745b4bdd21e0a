// The emitters' debug drawing records, for the particle editor.
#include <cmath>

#include "particles/Emitters.h"
#include "particles/Particle.h"

namespace {

constexpr float kVisPi = 3.14159265f;
// The limit is compared with a squared length, so 1e16 stands for a distance of 1e8 from the
// origin.
constexpr float kFarTranslationSq = 1e16f;

}  // namespace

// Works from row 0 alone, so the drawing does not follow the particle's age. The axis marker comes
// first because an emitter with no rows or with the Dumb shape still gets one, and RowAt(0) may
// only be read once m_count is known not to be zero.
void BaseEmiter::Visualize(int, const VECTOR3& pos, const VECTOR3* axes, VisList& list)
{
    const VECTOR3 axis = axes[2];
    VisAxisMarker(pos, axis, list);
    if (m_count == 0 || m_type.shape == EmitShape::Dumb) return;
    // The first row's shape parameters.
    auto param = [this](int p) { return tvk::particles::RowFloat(RowAt(0), GetEmitSize() + p); };
    const float velocity = param(0);
    // The logarithm keeps fast emitters drawable: velocity 1 gives length 1 and velocity 255 gives
    // 8. Each use below sits behind velocity > 0, so a zero or negative velocity never reaches a
    // draw call.
    const float length = std::log2(velocity + 1.0f);
    switch (m_type.shape) {
    case EmitShape::Arc:
        // Arc angles are stored as fractions of pi, so 0.5 becomes a quarter turn. Both arc cases
        // return because the fan replaces the cone drawn at the end.
        if (velocity > 0.0f && param(1) > 0.0f) VisArcFan(pos, axis, length, 0.0f, param(1) * kVisPi, param(2), list);
        return;
    case EmitShape::Arc2:
        if (velocity > 0.0f && param(1) > 0.0f) VisArcFan(pos, axis, length, param(2) * kVisPi, param(1) * kVisPi, param(3), list);
        return;
    case EmitShape::Circle:
    case EmitShape::CircleDis:
        if (param(3) > 0.0f || param(4) > 0.0f) VisRing(pos, axis, param(3), param(4), param(5), list);
        break;
    case EmitShape::Rectangle:
        if (param(3) > 0.0f || param(4) > 0.0f) VisRectangle(pos, axis, param(3), param(4), param(5), list);
        break;
    case EmitShape::RealRectangle:
        if (param(3) > 0.0f || param(4) > 0.0f) VisPlaneRectangle(pos, axis, axes[0], param(3), param(4), list);
        break;
    default: break;
    }
    // Reached by the shapes that did not return above, so a circle or rectangle shows its area and
    // its cone together.
    if (velocity > 0.0f && param(1) > 0.0f) VisSpreadCone(pos, axis, length, param(1), param(2), list);
}

void Particle::Visualize(int mode, const MATRIX4& m, VisList& list) const
{
    const VECTOR3 pos(m.m[3][0], m.m[3][1], m.m[3][2]);
    // Written as a negated "less than" so that a NaN translation, for which every comparison is
    // false, is turned away as well.
    if (!(mtLengthSq(pos) < kFarTranslationSq)) return;
    // Normalising removes the object's scale from the rows, leaving directions only.
    const VECTOR3 axes[3] = {Normalize(VECTOR3(m.m[0][0], m.m[0][1], m.m[0][2])), Normalize(VECTOR3(m.m[1][0], m.m[1][1], m.m[1][2])),
                             Normalize(VECTOR3(m.m[2][0], m.m[2][1], m.m[2][2]))};
    for (const auto& emitter : m_emitters)
        if (emitter) emitter->Visualize(mode, pos, axes, list);
}
