/*
 * Builds, replaces, places and advances an animable body that shows one mesh file without lights.
 * The body keeps the file's container, and the caller's update slot is listed with that container,
 * so a rebuild takes the slot off the old container before it lists it with the new one.
 */
#include "anim/UnlitMeshBody.h"

#include "anim/MeshContainer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "foundation/SimpleList.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"

namespace tvk {

std::unique_ptr<asAbstractAnimableObject> MakeUnlitMeshBody(MeshFile* file, GeometricObject* owner,
                                                            ResourceOwner::UpdateSlot* slot)
{
    if (!file) return nullptr;
    MeshContainer* container = MeshContainer::Create(file);
    if (container && slot) container->addUpdateSlot(slot);
    auto body = std::make_unique<asKeyframedAnimableObject>();
    body->SetOwner(owner);
    body->SetMeshContainer(container);
    // The body holds the container now.
    if (container) container->RemoveReference();
    // Lights are removed once the container is set, since the renderables are asked for from the
    // body at that point.
    SimpleListDynamic<RenderableObject*, 4, 0> drawn;
    body->GetRenderableObjects(drawn);
    for (RenderableObject* renderable : drawn) renderable->RemoveLights();
    return body;
}

void RebuildUnlitMeshBody(std::unique_ptr<asAbstractAnimableObject>& body, MeshFile* file, GeometricObject& owner,
                          ResourceOwner::UpdateSlot* slot)
{
    // Must come before the move below, while `body` still leads to the container that lists the
    // slot.
    LeaveUnlitMeshBody(body.get(), slot);
    std::unique_ptr<asAbstractAnimableObject> old = std::move(body);
    body = MakeUnlitMeshBody(file, &owner, slot);
    old.reset();
    if (!body) return;
    // The matrix is read and written back unchanged; the write is what hands the new body its
    // place, and DisableOneUpdate has to come directly before it.
    const MATRIX4 placement = owner.GetCurrentMatrix();
    TransformObject::DisableOneUpdate();
    owner.SetCurrentMatrix(placement);
}

void LeaveUnlitMeshBody(asAbstractAnimableObject* body, ResourceOwner::UpdateSlot* slot)
{
    // The container is reached through the body, so call this while the body still exists.
    if (MeshContainer* container = body ? body->GetMeshContainer() : nullptr) container->removeUpdateSlot(slot);
}

void PlaceUnlitMeshBody(asAbstractAnimableObject& body, const MATRIX4& matrix, bool bounds)
{
    body.SetRootMatrix(matrix);
    if (RenderableObject* renderable = body.GetRenderableObject()) renderable->SetRootMatrix(matrix, bounds);
}

void AdvanceUnlitMeshBody(asAbstractAnimableObject& body, float dt)
{
    body.AdvanceTime(dt);
    // The box is refreshed after the time step so that it matches the new pose.
    if (RenderableObject* renderable = body.GetRenderableObject()) renderable->UpdateBoundingVolume();
}

}  // namespace tvk
