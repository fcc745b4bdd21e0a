/*
 * Holds an editor box and hands it to the path-graph builder. Init derives the inverse, radius and
 * world box from the base matrix and half extents; ToBuildVolume copies the last two as they
 * stand.
 */
#include "ai/navigation/PathCollision.h"

#include <new>

#include "ai/navigation/OrientedBox.h"

AIPathCollision::AIPathCollision()
{
    SetType(OT_AI_PATH_COLLISION);
    DeclarePathCollisionProperties();
}

AIPathCollision::~AIPathCollision() = default;

BaseObject* AIPathCollision::createNew() { return new (std::nothrow) AIPathCollision(); }

void AIPathCollision::Init()
{
    const tvk::nav::OrientedBoxBounds bounds = tvk::nav::ComputeOrientedBoxBounds(GetBaseMatrix(), m_half_extents);
    m_inverse_transform = bounds.inverse;
    m_bound_radius = bounds.radius;
    m_box_min = bounds.min;
    m_box_max = bounds.max;
}

AIPathVolume AIPathCollision::ToBuildVolume() const
{
    // Axes and translation are read from the matrix now, so moving the box without Init would pair
    // them with an old world box.
    const MATRIX4& base = GetBaseMatrix();
    AIPathVolume volume;
    volume.axis[0] = base.GetXVector();
    volume.axis[1] = base.GetYVector();
    volume.axis[2] = base.GetZVector();
    volume.translation = base.GetTranslation();
    volume.half_extent = m_half_extents;
    volume.mode = m_mode;
    volume.density = m_density;
    volume.bound_radius = m_bound_radius;
    volume.box_min = m_box_min;
    volume.box_max = m_box_max;
    return volume;
}
