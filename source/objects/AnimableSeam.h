// AnimableSeam.h: what transform objects need of the animable object (skeleton) of another object.
//
// An object with a skeleton answers its animable object through `BaseObject::GetAnimableObject`;
// binding another object to one of its nodes, unbinding it and listing the binds go through the
// animation subsystem, installed here as one implementation. The animable object itself calls the
// bound object's `BindedObjectBindedCb`, `BindedObjectUnbindedCb` and, on every advance,
// `BindedObjectMatrixChangedCb` with the node's world matrix.
//
// With nothing installed no object can be bound (as when no object has a skeleton).
// `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "objects/BindStruct.h"

class asAbstractAnimableObject;

namespace tvk {

class AnimableSeam {
public:
    virtual ~AnimableSeam() = default;

    // Binds the object of that id to the node; false when the node does not exist or the object is
    // not a transform object. With `update_now` the bound objects move at once.
    virtual bool BindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id, uint32_t node_crc,
                                bool update_now) = 0;
    virtual void UnbindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id) = 0;
    // Append the ids, or the {id, node CRC} pairs, of the bound objects in the animable's order.
    virtual void GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<uint32_t, 4, 0>& ids) = 0;
    virtual void GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<BindStruct, 4, 0>& binds) = 0;

    static void Install(AnimableSeam* seam) { s_installed = seam; }
    static AnimableSeam* Installed() { return s_installed; }

private:
    inline static AnimableSeam* s_installed = nullptr;
};

}  // namespace tvk
