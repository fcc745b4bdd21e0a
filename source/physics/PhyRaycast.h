// PhyRaycast.h: one ray query of the physics world and its result (PhyWorld::WorldRayCast).
//
// The query is a segment from `start` to `end` with the ray's own filter info (its kinds in the
// low half, the kinds it passes through in the high half, PhyFilter.h), a list of owner objects it
// never hits, and whether the raw physics hit is enough (no refinement against drawn geometry).
//
// A result is constructed (or reconstructed) by its caller before each cast: a cast writes only
// what it found (a miss only clears `hit`), and `unresolved` is never written by a cast at all.
// A hit names the body it struck in `bodyIndex`: its index within its owner's physics system (the
// index that the system's per-body operations and a hit's part take; 0 for an object of one
// body), or -1 when what was struck is not a body of a physics system (an actor's capsule, a
// path-graph shape, a collision object that carries no physics object).
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/math/Vector.h"

class CollidableObject;
class PhyObjectBase;

using PhyExcludeList = SimpleListDynamic<const CollidableObject*, 4, 0>;

class PhyRaycastInput {
public:
    PhyRaycastInput() : start(0.0f), end(0.0f) {}
    PhyRaycastInput(const VECTOR3& from, const VECTOR3& to, uint32_t filter_info, bool force_simplified,
                    const CollidableObject* excluded)
        : start(from), end(to), filter(filter_info), forceSimplified(force_simplified)
    {
        if (excluded) excludeList.Add(excluded);
    }

    void SetRay(const VECTOR3& from, const VECTOR3& to)
    {
        start = from;
        end = to;
    }
    void SetFilter(uint32_t filter_info, bool force_simplified, const CollidableObject* excluded)
    {
        excludeList.Clear();
        if (excluded) excludeList.Add(excluded);
        filter = filter_info;
        forceSimplified = force_simplified;
    }
    void AddExcludedObject(const CollidableObject* object) { excludeList.Add(object); }
    void CopyExcludeList(const PhyRaycastInput& other) { excludeList = other.excludeList; }

    VECTOR3 start;
    VECTOR3 end;
    uint32_t filter = 0;
    bool forceSimplified = false;
    PhyExcludeList excludeList;
};

struct PhyRaycastOutput {
    bool hit = false;
    float fraction = 1.0f;  // along the query's segment
    VECTOR3 normal{0.0f, 1.0f, 0.0f};
    PhyObjectBase* phyObject = nullptr;
    CollidableObject* collidable = nullptr;
    int bodyIndex = -1;
    int blockIndex = -1;
    int renderableIndex = -1;
    bool unresolved = false;

    // The world point of this result for the query it answered.
    VECTOR3 GetHitPosition(const PhyRaycastInput& input) const
    {
        return input.start + (input.end - input.start) * fraction;
    }
};
