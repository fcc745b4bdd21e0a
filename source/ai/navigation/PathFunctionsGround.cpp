// The facade's ground ray, its graph chunks, and the editor's rebuild with the object points it
// adds for action points and obstacles.
#include <vector>

#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraphConnected.h"
#include "ai/navigation/PathGraphBuilder.h"
#include "ai/navigation/PathGraphChunk.h"
#include "ai/navigation/PathGraph.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "world/World.h"

namespace {

// The ground ray looks this far above and below the position.
constexpr float kFacadeGroundReach = 1.0f;

}  // namespace

float AIPathFunctions::VerticalRaycastCheck(const VECTOR3& position) const
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return position.y;
    // The ray runs upwards, from 1 below the position to 1 above it, and the formula at the end
    // depends on that direction.
    const VECTOR3 from(position.x, position.y - kFacadeGroundReach, position.z);
    const VECTOR3 to(position.x, position.y + kFacadeGroundReach, position.z);
    PhyRaycastInput input(from, to, kGroundRayFilter, false, nullptr);
    // Players stand on the ground; they are not the ground.
    if (World* world = World::GetWorld())
        for (ControllableObject* player : world->GetPlayerList())
            if (player) input.AddExcludedObject(player);
    PhyRaycastOutput output;
    physics->WorldRayCast(input, output);
    if (!output.hit) return position.y;
    // Fraction 0 is the lower end and 0.5 the position's own height: at y = 10 a fraction of 0.25
    // gives 10 - 1 + 0.5 = 9.5.
    return position.y - kFacadeGroundReach + 2.0f * kFacadeGroundReach * output.fraction;
}

int AIPathFunctions::SavePathGraph(UChunkFile& file, int, const char* chunk_name) const
{
    if (!m_graph) return -1;
    // The spacing passed on is the current one, not m_new_subdivision, which takes effect only
    // with RecreatePathgraph.
    return tvk::SavePathGraphChunk(file, *m_graph, m_subdivision, chunk_name);
}

int AIPathFunctions::LoadPathGraph(UChunkFile& file, int, const char* chunk_name)
{
    if (!m_graph) return -1;
    return tvk::LoadPathGraphChunk(file, *m_graph, m_subdivision, chunk_name);
}

int AIPathFunctions::RecreatePathgraph(AIPathBuildInput input, bool clear_messages)
{
    if (!m_graph) return -1;
    // The new spacing becomes the current one before the build and stays so even if the build
    // fails. It also replaces whatever spacing the caller put into the input.
    m_subdivision = m_new_subdivision;
    input.spacing = m_subdivision;
    const int result = m_graph->Recreate(input, clear_messages);
    // Both run whatever the build answered: on an empty graph they fail quietly.
    AddActionPointConnections();
    AddLocalObstacleConnections();
    return result;
}

void AIPathFunctions::AddActionPointConnections()
{
    if (!m_graph) return;
    // Accepts null, because the linked objects tested further down may be null.
    const auto connected = [](BaseObject* object) {
        if (!object || object->GetType() != OT_AI_ACTION_POINT) return false;
        const auto* point = dynamic_cast<const tvk::PathGraphConnected*>(object);
        return point && point->IsPathgraphConnection();
    };
    std::vector<BaseObject*> points;
    for (BaseObject* object = BaseObject::GetFirstObject(); object; object = BaseObject::GetNextObject())
        if (connected(object)) points.push_back(object);
    // Every object point is made before any link, so the second pass finds both ends whatever the
    // order of the objects. A point that could not be placed is simply not found there and gets no
    // links.
    for (BaseObject* point : points) {
        const auto* placed = dynamic_cast<const TransformObject*>(point);
        if (placed) m_graph->AddObjectPoint(placed->GetPosition(), point, 0, nullptr);
    }
    // A point's forward links to other connected points become marked links between their
    // object points.
    for (BaseObject* point : points) {
        int from = -1;
        if (!m_graph->FindObjectPoint(point->GetID(), from)) continue;
        for (int32_t k = 0; k < point->GetLinkedObjectsCount(); ++k) {
            // Only one direction is joined here; the way back appears only if the other point has
            // a forward link of its own.
            if (point->GetLinkDirection(k) < 0) continue;
            BaseObject* other = point->GetLinkedObject(k);
            int to = -1;
            if (connected(other) && m_graph->FindObjectPoint(other->GetID(), to)) m_graph->AddConnection(from, to, true);
        }
    }
}

void AIPathFunctions::AddLocalObstacleConnections()
{
    if (!m_graph) return;
    std::vector<AILocalObstacle*> obstacles;
    for (BaseObject* object = BaseObject::GetFirstObject(); object; object = BaseObject::GetNextObject())
        if (object->GetType() == OT_AI_LOCAL_OBSTACLE) obstacles.push_back(static_cast<AILocalObstacle*>(object));

    for (AILocalObstacle* obstacle : obstacles) {
        AILocalObstacle::ConnectionList lines;
        obstacle->FillConnectionDesc(lines);
        // Each line is a copy, so setting its heights below leaves the obstacle's list alone.
        for (AILocalObstacle::SObstacleConnectionDesc line : lines) {
            int found = -1;
            // The end is moved to ground height first, because both FindPoint and the new object
            // point go by this position.
            line.from.y = VerticalRaycastCheck(line.from);
            if (!m_graph->FindPoint(line.from, found)) continue;
            line.to.y = VerticalRaycastCheck(line.to);
            // Both ends are looked up before either point is added, so a line with one end off the
            // graph leaves no stray point behind.
            if (!m_graph->FindPoint(line.to, found)) continue;
            int a = -1;
            int b = -1;
            // All points of an obstacle carry the same object ID, and FindObjectPoint answers only
            // the first match, so the new indices are taken from here.
            if (!m_graph->AddObjectPoint(line.from, obstacle, line.animation, &a)) continue;
            if (!m_graph->AddObjectPoint(line.to, obstacle, line.animation, &b)) continue;
            // AddObjectPoint has already linked each end to a graph point near it; these marked
            // links add the crossing itself, one for each direction.
            m_graph->AddConnection(a, b, true);
            m_graph->AddConnection(b, a, true);
        }
    }
}
