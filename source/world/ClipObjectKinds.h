// The kind tests the clipper's cells, portals and walks make of the objects they file.
#pragma once

#include "objects/ClipObject.h"

namespace tvk::clipper {

// The object's clip part, or null for an object the clipper does not file.
inline ClipObject* AsClipObject(BaseObject* object)
{
    return object ? static_cast<ClipObject*>(object->DynamicCast(OT_CLIP_OBJECT)) : nullptr;
}

inline bool IsMesh(const BaseObject* object) { return object->GetType() == OT_MESH; }
inline bool IsLight(ClipObject* object) { return object->DynamicCast(OT_BASE_LIGHT) != nullptr; }

}  // namespace tvk::clipper
