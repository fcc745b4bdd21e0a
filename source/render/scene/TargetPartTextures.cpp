/*
 * Tells whether a record belongs to a target part and which hole texture it has.
 */
#include "render/scene/TargetPartTextures.h"

#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "render/scene/RenderLists.h"

namespace tvk {

bool RecordTargetPart(const GEOMETRY_RECORD& record, int32_t& id)
{
    id = -1;
    GeometricObject* owner = record.object ? record.object->GetOwner() : nullptr;
    if (!owner || owner->GetType() != OT_TARGET) return false;
    // Without an installed seam the answer is still true, with `id` left at -1.
    if (TargetPartSeam* seam = TargetPartSeam::Installed()) id = seam->GetAlphaTextureID(*owner);
    return true;
}

}  // namespace tvk
