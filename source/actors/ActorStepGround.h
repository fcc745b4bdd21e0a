// ActorStepGround.h: the material properties a footstep takes its sound, dust and marks from.
#pragma once

#include "files/SPtrReference.h"
#include "foundation/math/Vector.h"

class CollidableObject;
class MaterialProperties;
struct PhyRaycastOutput;

namespace tvk {

// The properties of the step material a script imposed; null when the material manager does not
// know the material or it has none.
SPtrReference<MaterialProperties> StepOverrideProperties(const char* name);
// The properties of what the step's ray struck at the point.
SPtrReference<MaterialProperties> StepGroundProperties(const PhyRaycastOutput& hit, const VECTOR3& at);
// A step's ray from `from` to `to` through the physics world, passing the stepping object: the
// properties of the imposed material, else of the ground struck; null when the ray strikes nothing
// or the ground has none. `hit` and `at` tell what was struck and where.
SPtrReference<MaterialProperties> StepGround(const CollidableObject* self, const char* imposed, const VECTOR3& from,
                                             const VECTOR3& to, PhyRaycastOutput& hit, VECTOR3& at);

}  // namespace tvk
