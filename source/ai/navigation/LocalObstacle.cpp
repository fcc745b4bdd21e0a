/*
 * Describes an obstacle that characters can pass and turns its shape into straight connection
 * lines, each carrying the index of the animation to play along it. FillConnectionDesc picks
 * cylinder or box; the line count grows with the size up to a fixed bound. The indices stored in
 * the lines can later be given back to the category and physics queries.
 */
#include "ai/navigation/LocalObstacle.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "actors/BaseActor.h"

namespace {

constexpr float kObstaclePi = 3.1415927f;
// A cylinder always gets at least this many diameters.
constexpr int32_t kMinCylinderLines = 4;

// trunc(value) for a count of lines, bounded in float first so that no size becomes an
// out-of-range integer conversion.
int32_t BoundedLineCount(float value, int32_t bound)
{
    // Written as a negated comparison so that NaN also ends up at the bound and never reaches the
    // integer conversion.
    if (!(value < float(bound))) return bound;
    return value > 0.0f ? int32_t(value) : 0;
}

uint8_t EntryIndexByte(int32_t index)
{
    // The index has to fit a byte, with kNoAnimation reserved as the mark for none; the -1 of a
    // failed search becomes that mark.
    return index < 0 || index >= AILocalObstacle::kNoAnimation ? AILocalObstacle::kNoAnimation : uint8_t(index);
}

}  // namespace

AILocalObstacle::AILocalObstacle()
{
    SetType(OT_AI_LOCAL_OBSTACLE);
    DeclareObstacleProperties();
}

AILocalObstacle::~AILocalObstacle() = default;

BaseObject* AILocalObstacle::createNew() { return new (std::nothrow) AILocalObstacle(); }

void AILocalObstacle::Initialize()
{
    TransformObject::Initialize();
    ParseXMLTemplate();
}

bool AILocalObstacle::CanBeUsedBy(const BaseActor& actor) const
{
    // The remainder keeps the shift below 32: class 33 tests bit 1, the same bit as class 1.
    return m_enabled && (m_class_mask & (1u << (actor.GetActorClass() % 32u))) != 0;
}

int32_t AILocalObstacle::FindAnimationByType(EAnimationType type) const
{
    for (int32_t i = 0; i < m_animation_count; ++i)
        if (m_animations[i].type == type) return i;
    return -1;
}

const char* AILocalObstacle::GetAnimationCategory(int32_t index) const
{
    // The index comes from a graph point's usage byte, which the level file carries.
    if (index < 0 || index >= m_animation_count || !m_animations[index].has_category) return nullptr;
    return m_animations[index].category.c_str();
}

bool AILocalObstacle::GetAnimationPhysics(int32_t index) const
{
    // An index without an entry, such as kNoAnimation, keeps physics on.
    if (index < 0 || index >= m_animation_count) return true;
    return m_animations[index].physics;
}

void AILocalObstacle::FillConnectionDesc(ConnectionList& list) const
{
    if (m_shape == TYPE_CYLINDER) AppendCylinderLines(list);
    else if (m_shape == TYPE_BOX) AppendBoxLines(list);
}

void AILocalObstacle::AppendCylinderLines(ConnectionList& list) const
{
    const uint8_t animation = EntryIndexByte(FindAnimationByType(ANIM_PASS));
    // Radius 4 gives 6.28, so 6 lines; radius 1 gives 1.57, cut to 1 and raised to the minimum of
    // 4.
    const int32_t n = std::max(kMinCylinderLines, BoundedLineCount(m_radius * kObstaclePi * 0.5f, kMaxLinesPerPass));
    const VECTOR3& c = GetPosition();
    for (int32_t i = 0; i < n; ++i) {
        // Each line is a full diameter, so half a turn covers the circle and the end angle is left
        // out, as it would repeat the first line. Four lines lie at 0, 45, 90 and 135 degrees.
        const float angle = (float(i) / float(n)) * kObstaclePi;
        const VECTOR3 offset(m_radius * std::cos(angle), 0.0f, m_radius * std::sin(angle));
        list.Add({c + offset, c - offset, animation});
    }
}

void AILocalObstacle::AppendBoxLines(ConnectionList& list) const
{
    const MATRIX4& base = GetBaseMatrix();
    const VECTOR3 a = (0.5f * m_size.x) * base.GetXVector();
    const VECTOR3 c_axis = (0.5f * m_size.z) * base.GetZVector();
    const VECTOR3& c = GetPosition();

    // One side: a line through the centre, or a fan of k parallel lines across the other axis.
    auto append_side = [&](EPass pass, EAnimationType type, const VECTOR3& along, const VECTOR3& across,
                           float across_size) {
        const uint8_t animation = EntryIndexByte(FindAnimationByType(type));
        if (pass == PASS_CENTER) {
            list.Add({c - along, c + along, animation});
        } else if (pass == PASS_ALL) {
            // One line plus one for each two units across; the bound is one lower to leave room
            // for the first. A width of 5 gives 3 lines.
            const int32_t k = 1 + BoundedLineCount(across_size / 2.0f, kMaxLinesPerPass - 1);
            for (int32_t i = 1; i <= k; ++i) {
                // Spreads the lines evenly between the edges without touching them: for k = 3, t
                // is -0.5, 0 and 0.5 of the half width.
                const float t = 2.0f * float(i) / float(k + 1) - 1.0f;
                const VECTOR3 from = c - along + t * across;
                list.Add({from, from + 2.0f * along, animation});
            }
        }
    };
    // Lines along x are spread over the z size, and the other way round in the next call.
    append_side(m_pass_x, ANIM_PASS_X, a, c_axis, m_size.z);
    append_side(m_pass_z, ANIM_PASS_Z, c_axis, a, m_size.x);
}
