#include "ai/navigation/SwitchableObstacle.h"

#include <algorithm>
#include <cmath>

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

BaseObject* AISwitchableObstacle::createNew() { return new AISwitchableObstacle(); }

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
    mtInverse(base, m_inverse_transform);
    const VECTOR3& e = m_half_extents;
    m_bound_radius = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);

    const VECTOR3 centre = base.GetTranslation();
    const VECTOR3 ax = e.x * base.GetXVector();
    const VECTOR3 ay = e.y * base.GetYVector();
    const VECTOR3 az = e.z * base.GetZVector();
    m_box_min = centre;
    m_box_max = centre;
    for (int k = 0; k < 8; ++k) {
        const VECTOR3 corner = centre + ((k & 1) ? ax : -1.0f * ax) + ((k & 2) ? ay : -1.0f * ay) +
                               ((k & 4) ? az : -1.0f * az);
        for (int i = 0; i < 3; ++i) {
            m_box_min[i] = std::min(m_box_min[i], corner[i]);
            m_box_max[i] = std::max(m_box_max[i], corner[i]);
        }
    }

    m_locked_points.clear();
    m_walls[0] = m_walls[1] = -1;
    if (!graph) return;
    for (int i = 0; i < graph->GetPointCount(); ++i)
        if (IsPointIn(graph->GetPoint(i).GetPosition())) m_locked_points.push_back(i);

    // The walls stand on the bottom face: its two diagonals, as high as the box.
    const VECTOR3 bottom = centre - VECTOR3(0.0f, e.y, 0.0f);
    m_walls[0] = graph->AddDynamicEdge(bottom + ax + az, bottom - ax - az, 2.0f * e.y, m_active);
    m_walls[1] = graph->AddDynamicEdge(bottom - ax + az, bottom + ax - az, 2.0f * e.y, m_active);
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
    if (active == m_active) return true;
    if (active) Activate();
    else Deactivate();
    return true;
}
