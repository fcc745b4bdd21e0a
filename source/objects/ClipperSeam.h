// ClipperSeam.h: what clip objects need of the world clipper, which sorts objects into the cells
// of the level for visibility.
//
// The clipper files an object into every cell its bounding volume touches (filling the object's
// cell and shadow cell lists), in the world's dynamic-object list when asked, and in the
// always-visible list when the object's `IsAlwaysVisible` answers true; removing undoes all of it
// and leaves both cell lists empty. Moving objects ask it for the triggers registered in the cells
// they are in. The world installs its clipper here; with none installed objects are in no cells
// and find no triggers. `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include "foundation/SimpleList.h"

class ClipObject;

namespace tvk {

class ClipperSeam {
public:
    virtual ~ClipperSeam() = default;

    virtual void AssignObjectToCells(ClipObject* object, bool dynamic, bool is_clip_object) = 0;
    virtual void RemoveObjectFromCells(ClipObject* object, bool dynamic, bool is_clip_object) = 0;
    // Appends the triggers registered in the object's cells, each once.
    virtual void GetTriggersFromCells(ClipObject* /*object*/, SimpleListDynamic<ClipObject*, 4, 0>& /*out*/) {}

    static void Install(ClipperSeam* seam) { s_installed = seam; }
    static ClipperSeam* Installed() { return s_installed; }

private:
    inline static ClipperSeam* s_installed = nullptr;
};

}  // namespace tvk
