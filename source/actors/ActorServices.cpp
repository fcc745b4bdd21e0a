// Actor: weapons, camera and view, talk, riding on objects and dropping items. Until the actor's
// own rules land here, the object chain answers and an actor drops its bound items by forgetting
// them (it has no inventory).
#include "actors/Actor.h"

void Actor::DropAllBindedItems() { m_binded_items.Clear(); }

VECTOR3 Actor::GetCenterPosition() { return BaseActor::GetCenterPosition(); }

void Actor::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all)
{
    BaseActor::GetRenderableObjects(out, all);
}

void Actor::BindedObjectBindedCb() { BaseActor::BindedObjectBindedCb(); }

void Actor::BindedObjectUnbindedCb() { BaseActor::BindedObjectUnbindedCb(); }

void Actor::BindedObjectMatrixChangedCb(MATRIX4& node_matrix) { BaseActor::BindedObjectMatrixChangedCb(node_matrix); }
