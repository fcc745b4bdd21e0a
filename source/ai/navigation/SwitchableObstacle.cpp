/*
 * Blocks or frees part of the path graph with a placed box. Init derives the box's bounds, records
 * which graph points lie inside and adds two wall edges; after that, Activate and Deactivate go
 * through ApplyToGraph, which works from those stored indices. The active flag is kept even
 * without a graph, so a later Init picks it up. Loading replays a changed flag through the same
 * two methods.
 */
#include "ai/navigation/SwitchableObstacle.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ai/navigation/OrientedBox.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/math/Matrix.h"
#include "foundation/scStream.h"

AISwitchableObstacle::AISwitchableObstacle()
{
    SetType(OT_AI_SWITCHABLE_OBSTACLE);
    DeclareSwitchableProperties();
}

AISwitchableObstacle::~AISwitchableObstacle() = default;

BaseObject* AISwitchableObstacle::createNew() { return new (std::nothrow) AISwitchableObstacle(); }

// Rejects by bounding sphere, then projects the offset on the matrix rows and compares with the
// half extents; the faces count as inside. The radius comes from Init: until then it is 0 and only
// the exact centre passes.
bool AISwitchableObstacle::IsPointIn(const VECTOR3& point) const
{
    const VECTOR3& c = GetPosition();
    const VECTOR3 d = point - c;
    // Written so that a NaN anywhere answers outside.
    if (!(mtDot(d, d) <= m_bound_radius * m_bound_radius)) return false;
    const MATRIX4& m = GetCurrentMatrix();
    const float lx = mtDot(d, m.GetXVector());
    const float ly = mtDot(d, m.GetYVector());
    const float lz = mtDot(d, m.GetZVector());
    const VECTOR3& e = m_half_extents;
    return -e.x <= lx && lx <= e.x && -e.y <= ly && ly <= e.y && -e.z <= lz && lz <= e.z;
}

void AISwitchableObstacle::Init(AIPathGraph* graph)
{
    m_graph = graph;
    const MATRIX4& base = GetBaseMatrix();
    const tvk::nav::OrientedBoxBounds bounds = tvk::nav::ComputeOrientedBoxBounds(base, m_half_extents);
    m_inverse_transform = bounds.inverse;
    // Must be set before the point loop below, since IsPointIn rejects against it.
    m_bound_radius = bounds.radius;
    m_box_min = bounds.min;
    m_box_max = bounds.max;
    const VECTOR3& e = m_half_extents;
    const VECTOR3 centre = base.GetTranslation();
    const VECTOR3 ax = e.x * base.GetXVector();
    const VECTOR3 az = e.z * base.GetZVector();

    m_locked_points.clear();
    m_walls[0] = m_walls[1] = -1;
    if (!graph) return;
    for (int i = 0; i < graph->GetPointCount(); ++i)
        if (IsPointIn(graph->GetPoint(i).GetPosition())) m_locked_points.push_back(i);

    // The walls stand on the bottom face: its two diagonals, as high as the box.
    const VECTOR3 bottom = centre - VECTOR3(0.0f, e.y, 0.0f);
    // With half extents (2, 1, 3), no rotation and the centre at the origin, wall 0 runs from (2,
    // -1, 3) to (-2, -1, -3) and wall 1 from (-2, -1, 3) to (2, -1, -3), both 2 high.
    m_walls[0] = graph->AddDynamicEdge(bottom + ax + az, bottom - ax - az, 2.0f * e.y, m_active);
    m_walls[1] = graph->AddDynamicEdge(bottom - ax + az, bottom + ax - az, 2.0f * e.y, m_active);
    // The edges were already given the flag when added; the points still have to be locked, and
    // OnActivate fires here too.
    if (m_active) Activate();
}

void AISwitchableObstacle::ApplyToGraph(bool active)
{
    if (!m_graph) return;
    for (int index : m_locked_points) {
        // The graph may have been reloaded since: only points it still holds are touched.
        if (!m_graph->IsValidPoint(index)) continue;
        if (active) m_graph->GetPoint(index).Lock();
        else m_graph->GetPoint(index).Unlock();
    }
    for (int wall : m_walls)
        if (wall >= 0) m_graph->SwitchDynamicEdge(wall, active);
}

void AISwitchableObstacle::Activate()
{
    m_active = true;
    ApplyToGraph(true);
    if (AIPathFunctions* functions = AIPathFunctions::GetInstance()) functions->SetDynamicChange();
    OnEvent("OnActivate", this);
}

void AISwitchableObstacle::Deactivate()
{
    m_active = false;
    ApplyToGraph(false);
    OnEvent("OnDeactivate", this);
}

bool AISwitchableObstacle::SaveState(scStream& stream)
{
    if (!stream.WriteDWord(0)) return false;
    stream.WriteFlag(m_active);
    return true;
}

bool AISwitchableObstacle::LoadState(scStream& stream)
{
    uint32_t unused = 0;
    bool active = false;
    if (!stream.ReadDWord(unused) || !stream.ReadFlag(active)) return false;
    // An unchanged flag returns early, so no event fires and no point is locked a second time.
    if (active == m_active) return true;
    if (active) Activate();
    else Deactivate();
    return true;
}
