// DyingAnimals.cpp: the death timer of a record's owner.
#include "render/scene/DyingAnimals.h"

#include "materials/RenderableObject.h"
#include "objects/ActorSeam.h"
#include "objects/GeometricObject.h"
#include "render/scene/RenderLists.h"

namespace tvk {

float RecordDeathTimer(const GEOMETRY_RECORD& record)
{
    GeometricObject* owner = record.object ? record.object->GetOwner() : nullptr;
    ActorSeam* actors = ActorSeam::Installed();
    return owner && actors ? actors->GetDeathTimer(owner) : -1.0f;
}

}  // namespace tvk
