// NavFindFixtures.h: small fixtures of the navigation tests of finders, obstacles and zones.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "ai/navigation/PathGraph.h"
#include "objects/BaseObject.h"
#include "objects/OrrimPropertyType.h"
#include "support/SavedPart.h"

namespace tvk::test {

// Sets one editor property from its text, as a level record does.
inline void SetNavProperty(BaseObject& object, const char* name, OrrimPropertyType type, const char* text)
{
    PropertyValueMap values;
    values.Insert(baseString(name), OrrimPropertyValue{type, baseString(text)});
    object.setPropertiesValueMap(values);
}

// The loader's own answer for a saved part whose flag bytes were lost.
inline bool LoadWithoutFlags(SavedPart part, const std::function<bool(scStream&)>& load)
{
    part.flags.clear();
    part.flag_count = 0;
    bool loaded = true;
    LoadPart(part, [&](scStream& stream) {
        loaded = load(stream);
        return loaded;
    });
    return loaded;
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

}  // namespace tvk::test
