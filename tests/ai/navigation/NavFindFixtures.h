// NavFindFixtures.h: small fixtures of the navigation tests of finders, obstacles and zones.
#pragma once

#include <cmath>
#include <vector>

#include "ai/navigation/PathGraph.h"
#include "objects/BaseObject.h"
#include "objects/OrrimPropertyType.h"

namespace tvk::test {

// Sets one editor property from its text, as a level record does.
inline void SetNavProperty(BaseObject& object, const char* name, OrrimPropertyType type, const char* text)
{
    PropertyValueMap values;
    values.Insert(baseString(name), OrrimPropertyValue{type, baseString(text)});
    object.setPropertiesValueMap(values);
}

// Appends a point of the given patch radius; returns its index.
inline int AddNavPoint(AIPathGraph& graph, const VECTOR3& position, float radius)
{
    AIGraphPoint point;
    point.SetPosition(position);
    point.SetRadius(radius);
    graph.GetAIGraphPoints().push_back(std::move(point));
    return graph.GetPointCount() - 1;
}

// A one-way link whose length is the 3D distance (or `length` when given).
inline void LinkNavPoints(AIPathGraph& graph, int from, int to, float length = -1.0f)
{
    if (length < 0.0f) {
        const VECTOR3 d = graph.GetPoint(to).GetPosition() - graph.GetPoint(from).GetPosition();
        length = std::sqrt(mtDot(d, d));
    }
    graph.GetPoint(from).AddLink({int16_t(to), AIGraphPoint::PackDistanceWord(length), 0});
}

inline void LinkNavBothWays(AIPathGraph& graph, int a, int b, float length = -1.0f)
{
    LinkNavPoints(graph, a, b, length);
    LinkNavPoints(graph, b, a, length);
}

// The bounding box of the points, then the square index.
inline void IndexNavGraph(AIPathGraph& graph)
{
    if (graph.GetPointCount() == 0) return;
    VECTOR3 lo = graph.GetPoint(0).GetPosition();
    VECTOR3 hi = lo;
    for (const AIGraphPoint& p : graph.GetAIGraphPoints())
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::fmin(lo[i], p.GetPosition()[i]);
            hi[i] = std::fmax(hi[i], p.GetPosition()[i]);
        }
    graph.SetBoundingBox(lo, hi);
    graph.CreateSquareIndexation();
}

// A flat grid of cols x rows points `spacing` apart from `origin` (point c + r * cols at column c,
// row r), each standing for its square of ground and linked both ways to its four neighbours.
inline void BuildNavGrid(AIPathGraph& graph, int cols, int rows, float spacing, const VECTOR3& origin = {0, 0, 0})
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            AddNavPoint(graph, origin + VECTOR3(float(c) * spacing, 0.0f, float(r) * spacing), 0.5f * spacing);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int i = c + r * cols;
            if (c + 1 < cols) LinkNavBothWays(graph, i, i + 1);
            if (r + 1 < rows) LinkNavBothWays(graph, i, i + cols);
        }
    IndexNavGraph(graph);
}

}  // namespace tvk::test
