// BaseLight: the assignment of the lights a renderable holds one of (ambient and directional).
#include "scene/BaseLight.h"

#include "world/World.h"

namespace {

BaseLight* SlotOf(RenderableObject* object, bool ambient)
{
    return ambient ? object->GetAmbientLight() : object->GetDirectionalLight();
}

void SetSlot(RenderableObject* object, bool ambient, BaseLight* light)
{
    if (ambient) object->SetAmbientLight(light);
    else object->SetDirectionalLight(light);
}

}  // namespace

void BaseLight::AssignToSlot(Slot slot)
{
    RemoveLightFromObjects();
    if (!IsGlobalLight() && GetCellList().IsEmpty()) return;
    GatherAndAttach(true);
    const bool ambient = slot == Slot::Ambient;
    ObjectList& objects = GetObjectList();
    for (int32_t i = 0; i < objects.GetCount();) {
        RenderableObject* object = objects[i];
        BaseLight* held = SlotOf(object, ambient);
        if (held == this) {
            ++i;
        } else if (!held) {
            SetSlot(object, ambient, this);
            ++i;
        } else if (IsGlobalLight()) {
            // A global light gives way: the renderable keeps its light and leaves this list.
            objects.RemoveAtUnordered(i);
        } else {
            held->RemoveObject(object);
            SetSlot(object, ambient, this);
            ++i;
        }
    }
}

void BaseLight::ClearSlot(Slot slot)
{
    const bool ambient = slot == Slot::Ambient;
    for (RenderableObject* object : GetObjectList())
        if (SlotOf(object, ambient) == this) SetSlot(object, ambient, nullptr);
    GetObjectList().Clear();
}
