// SceneRecords.h: the per-block step every list preparation shares (`tvk::MakeBlockRecord`: the
// block's buffer test, material fallback, draw type and transform) and the walk over the lists of
// the normal set.
#pragma once

#include <array>
#include <cstdint>

#include "files/SPtrReference.h"
#include "materials/Material.h"
#include "render/scene/RenderLists.h"

class GeometrySet;
class RenderableObject;

namespace tvk {

class RenderHostSeam;

// A glow, an X-ray or a glow's hunter-sense gate counts from this strength on.
inline constexpr float kVisibleStrength = 0.01f;

// What a preparation knows before it walks the objects.
struct RecordContext {
    // The material manager's default material (held for the preparation), standing in for a
    // block whose material is missing or loading; without it such blocks give no record.
    SPtrReference<Material> fallback;
    // Rigid blocks of materials with a vertex-transform module (and no fur) take their own type.
    bool vertexTransformType = true;

    RecordContext();
};

// The secondary sort key of block i of a set: its serial number x 1024 + i (a set's blocks
// adjacent, in block order).
int32_t RecordKey(const GeometrySet* set, int32_t block);

// The record of block i of the object at squared distance `distance`; false (no record) for a
// block without a vertex buffer, of a kind that has no draw type, or whose matrix the object does
// not hold.
bool MakeBlockRecord(const RecordContext& context, RenderableObject* object, int32_t i, float distance,
                     GEOMETRY_RECORD& out);

// The fur-shell copy of a record: shell flag set, its draw type moved to the fur range.
GEOMETRY_RECORD FurShellRecord(const GEOMETRY_RECORD& record);

// A lit record whose material glows joins a glow group: the second one for objects the host
// names, nothing when the glow is too faint or shows only under hunter sense while it does not.
void AddGlowRecord(NormalListSet& lists, const GEOMETRY_RECORD& record, bool hunterSenseShowing, RenderHostSeam* host);

// Every RenderList of the normal set, in the set's order.
std::array<RenderList*, 27> AllLists(NormalListSet& n);

}  // namespace tvk
