// GrassRecords.h: the grass clusters of the normal scene: one record per visible cluster of every
// mask-driven grass generator (drawn as the generator's 48-copy blade block, skinned), and the
// palette that places a cluster's blades for the draw.
//
// A cluster's palette holds three registers per blade that is still visible at its distance: the
// blade's matrix rows with the wind added to its up column and every axis scaled by its fade, so
// blades shrink away towards the generator's drawing distance. The blade block then draws only
// the packed copies.
#pragma once

#include <cstdint>

#include "foundation/math/Plane.h"
#include "foundation/math/Vector.h"

struct GEOMETRY_RECORD;
struct GRASS_CLUSTER;
class Camera;
class ProjectedLight;

namespace tvk {

struct NormalListSet;
struct RecordContext;

// Blades of one cluster at most (the copies of the blade block).
constexpr int32_t kMaxClusterBlades = 48;
// Blades whose fade falls below this are not drawn.
constexpr float kMinBladeFade = 0.1f;

// For each plane the box floats (of {min x, min y, min z, max x, max y, max z}) of the corner
// that lies farthest along its normal.
void GrassCornerTable(const PLANE* planes, int32_t corners[6][3]);

// Appends a record per visible cluster of every listed generator to the opaque list (opaque
// blade material) or the transparent list. `sway` is the sway table (8 registers) the wind tables
// of each drawn generator are filled from.
void AddGrassClusterRecords(NormalListSet& lists, Camera& camera, const RecordContext& context, const VECTOR4* sway);

// After a grass record's draw: its blade block holds all its copies again (a reload of its
// buffers must not lose the copies the last cluster left out). Other records are left alone.
void RestoreGrassBlock(const GEOMETRY_RECORD* record);

// Whether a point light (or, with `spot`, a spot light) reaches the box of a grass record's
// cluster; a record that is no grass record is always reached.
bool LightReachesGrass(const GEOMETRY_RECORD& record, ProjectedLight* light, bool spot);

// The palette of a cluster seen from `eye`: three registers per visible blade into `out` (room
// for 3 x 48). Answers the number of blades packed.
int32_t PackGrassClusterPalette(const GRASS_CLUSTER& cluster, const VECTOR3& eye, VECTOR4* out);

}  // namespace tvk
