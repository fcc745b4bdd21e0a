// UnlitMeshBody.h: the drawn body of a level object that shows one mesh file unlit (a hunter-sense
// marker, a bonus icon): a keyframed animable object over the file's shared mesh container, whose
// renderable objects carry no lights. The owner lists a slot of its own with the container and
// builds the body again whenever the container reports a load or an unload through it.
//
// Main thread.
#pragma once

#include <memory>

#include "files/ResourceOwner.h"

class GeometricObject;
class MeshFile;
class asAbstractAnimableObject;
struct MATRIX4;

namespace tvk {

// A new body over the file's container, owned by `owner`, with `slot` listed with the container;
// null without a file.
std::unique_ptr<asAbstractAnimableObject> MakeUnlitMeshBody(MeshFile* file, GeometricObject* owner,
                                                            ResourceOwner::UpdateSlot* slot);
// Replaces `body` by a new one over the file (none without a file) and puts it where `owner`
// stands, through the owner's own placement with its links left alone. The old body goes only
// once the new one holds its container: when the container's own signal is calling, the shared
// container it answers is that same one and must outlive the call.
void RebuildUnlitMeshBody(std::unique_ptr<asAbstractAnimableObject>& body, MeshFile* file, GeometricObject& owner,
                          ResourceOwner::UpdateSlot* slot);
// Takes `slot` off the list of the body's container; nothing without a body or a container.
void LeaveUnlitMeshBody(asAbstractAnimableObject* body, ResourceOwner::UpdateSlot* slot);
// Puts the body and its renderable object at the matrix; with `bounds` the renderable object's box
// follows at once.
void PlaceUnlitMeshBody(asAbstractAnimableObject& body, const MATRIX4& matrix, bool bounds);
// Advances the body by dt and refreshes its renderable object's box.
void AdvanceUnlitMeshBody(asAbstractAnimableObject& body, float dt);

}  // namespace tvk
