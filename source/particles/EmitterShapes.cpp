// The shape half of emitters: where new particles start and the velocity they get.
#include <cmath>

#include "foundation/RndGen.h"
#include "foundation/math/Basis.h"
#include "foundation/math/SineTables.h"
#include "particles/Emitters.h"

namespace {

constexpr float kPi = 3.14159265f;
// Rectangle rotations step through a 256-entry sine table.
constexpr int kSineSteps = 256;
constexpr float kDegreesPerTurn = 360.0f;

// Parameters of the shapes, in their column order.
enum ShapeParamIndex : int {
    VELOCITY = 0,
    DIRECTION_SPREAD = 1,
    VELOCITY_SPREAD = 2,
    // circle
    INNER_DIAM = 3,
    OUTER_DIAM = 4,
    THICKNESS = 5,
    // rectangles
    SIDE_X = 3,
    SIDE_Y = 4,
    ROTATION_DEGREES = 5,
    // arcs
    DIRECTION_ARC = 1,
    ARC_VELOCITY_SPREAD = 2,
    INNER_ARC = 2,
    ARC2_VELOCITY_SPREAD = 3,
};

// The table's sine at step j (0-255) and the cosine a quarter turn on; computed alike when the
// tables are not built.
float SineStep(int j)
{
    if (g_sin_table_256) return g_sin_table_256[j];
    return float(std::sin(double(float(j) * (2.0f * kPi / float(kSineSteps)))));
}

}  // namespace

float BaseEmiter::ShapeParam(float age, int p) { return BlendWord(age, GetEmitSize() + p, true); }

void BaseEmiter::SpreadPos(VECTOR3& pos, const VECTOR3& axis, const VECTOR3& second, float age)
{
    if (m_count == 0) return;
    VECTOR3 f, u, w;
    switch (m_type.shape) {
    case EmitShape::Circle:
    case EmitShape::CircleDis: {
        BuildOrthonormalBasis(axis, f, u, w);
        const VECTOR3 e = g_global_rnd.ElipsoidYZ(ShapeParam(age, INNER_DIAM), ShapeParam(age, THICKNESS), ShapeParam(age, OUTER_DIAM));
        pos += f * e.x + u * e.y + w * e.z;
        break;
    }
    case EmitShape::Rectangle: {
        BuildOrthonormalBasis(axis, f, u, w);
        const float x = g_global_rnd.SignedRand() * ShapeParam(age, SIDE_X);
        const float y = g_global_rnd.SignedRand() * ShapeParam(age, SIDE_Y);
        // Only the low byte of the truncated step counts, so negative angles wrap.
        const int j = int(uint32_t(int32_t(ShapeParam(age, ROTATION_DEGREES) * float(kSineSteps) / kDegreesPerTurn)) & 0xFF);
        const float s = SineStep(j);
        const float c = SineStep((j + kSineSteps / 4) % kSineSteps);
        pos += w * (x * c + y * s) + u * (y * c - x * s);
        break;
    }
    case EmitShape::RealRectangle: {
        VECTOR3 p, q;
        BuildPlaneAxes(axis, second, p, q);
        const float x = g_global_rnd.SignedRand() * ShapeParam(age, SIDE_X);
        const float y = g_global_rnd.SignedRand() * ShapeParam(age, SIDE_Y);
        pos += p * x + q * y;
        break;
    }
    default: break;
    }
}

void BaseEmiter::SpreadDir(const VECTOR3&, VECTOR3& velocity, float age)
{
    if (m_count == 0 || m_type.shape == EmitShape::Dumb) return;
    VECTOR3 f, u, w;
    BuildOrthonormalBasis(velocity, f, u, w);
    const float speed = ShapeParam(age, VELOCITY);
    switch (m_type.shape) {
    case EmitShape::Arc:
    case EmitShape::Arc2: {
        const bool zone = m_type.shape == EmitShape::Arc2;
        const float k = 1.0f + g_global_rnd.UnitRand() * ShapeParam(age, zone ? ARC2_VELOCITY_SPREAD : ARC_VELOCITY_SPREAD);
        const float arc = ShapeParam(age, DIRECTION_ARC) * kPi;
        const VECTOR3 a = zone ? g_global_rnd.Arc2(ShapeParam(age, INNER_ARC) * kPi, arc) : g_global_rnd.Arc(arc);
        velocity += (f * a.z + w * a.x + u * a.y) * (k * speed);
        break;
    }
    default: {
        const VECTOR2 d = g_global_rnd.Disc(ShapeParam(age, DIRECTION_SPREAD));
        const float k = 1.0f + g_global_rnd.UnitRand() * ShapeParam(age, VELOCITY_SPREAD);
        velocity += (f * k + w * d.x + u * d.y) * speed;
        break;
    }
    }
}
