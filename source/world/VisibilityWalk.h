// VisibilityWalk.h: what one visibility walk shares between the clipper and the cells' steps.
//
// A walk starts in the cell of the camera or light with six inward-facing planes, takes what the
// cell holds that passes them, and crosses every open portal whose side rectangle still passes,
// narrowing the planes to the rectangle (Portal::ComputeClipPlanes). The clipper drives the walk
// over an explicit stack of cells (VisibilityWalks.cpp); the cells' steps accept objects into the
// clipper's scratch lists through the helpers here. A box passes a plane when its p-vertex does
// (the corner farthest along the normal, chosen by the sign bits) and lies wholly inside when its
// n-vertex, the opposite corner, does. The walks skip an entry without a box.
#pragma once

#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Plane.h"
#include "world/CellTree.h"

class ClipObject;
class WorldClipper;

namespace tvk {

struct VisibilityWalk {
    explicit VisibilityWalk(WorldClipper& owner) : clipper(owner) {}

    // The p-vertex and n-vertex tests of a box against one plane.
    static bool PVertexPasses(const PLANE& plane, const VECTOR3& min, const VECTOR3& max);
    static bool NVertexPasses(const PLANE& plane, const VECTOR3& min, const VECTOR3& max);
    // The box passes every one of the planes.
    static bool PassesAll(const BOUNDING_VOLUME& box, const PLANE* planes, int32_t count);

    // Sets up the per-plane shadow terms (normal . shadow direction) for a cell's step.
    void PreparePlanes(const PLANE* planes, int32_t count);
    // Makes room for `more` entries in the object lists (and the shadow lists) at once, so that
    // the tree step appends without growing them.
    void ReserveObjects(int32_t more);
    void ReserveShadows(int32_t more);
    // The camera's tree step (with the shadow side unless `with_shadows` is off, as for mirrors).
    void TreeStep(CELL_TREE_NODE& node, const PLANE* planes, int32_t count);
    // A mesh beyond its clip distance from the eye.
    bool BeyondClipDistance(ClipObject* object) const;
    // Takes the entry: walk objects and object data, processed mark; an emitter is told it is seen
    // when `tell_emitters`.
    void AcceptObject(ClipObjectData& entry, bool tell_emitters);
    void AcceptShadow(ClipObjectData& entry);
    // Offers a cell's light: taken once when it is dirty and its box passes.
    void OfferLight(ClipObject* light, const PLANE* planes, int32_t count);

    WorldClipper& clipper;
    VECTOR3 eye{0.0f, 0.0f, 0.0f};
    bool with_shadows = true;
    // normal_i . shadow direction for the planes of the current step.
    float shadow_terms[6] = {};

private:
    void AcceptSubtree(CELL_TREE_NODE& node);
    bool ShadowRejected(const BOUNDING_VOLUME& box, const PLANE* planes, int32_t count) const;
};

}  // namespace tvk
