// KeyframedBody: the body of a test actor: a keyframed chain over a mesh file, at the owner's
// placement, posed once.
#pragma once

#include <memory>

#include "anim/MeshContainer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "objects/GeometricObject.h"

namespace tvk::test {

inline std::unique_ptr<asAbstractAnimableObject> KeyframedBody(GeometricObject& owner, MeshFile* mesh)
{
    MeshContainer* container = MeshContainer::Create(mesh);
    auto body = std::make_unique<asKeyframedAnimableObject>();
    body->SetOwner(&owner);
    body->SetMeshContainer(container);
    if (container) container->RemoveReference();
    body->SetRootMatrix(owner.GetCurrentMatrix());
    body->AdvanceTime(0.0f);
    return body;
}

}  // namespace tvk::test
