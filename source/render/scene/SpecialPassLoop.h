// SpecialPassLoop.h: the walk every special pass makes over its list: when a record's material or
// draw type differs from the last one's, `change` sets the material up, or answers false for a
// material of another kind, whose records are then skipped; every other record goes to `draw`.
#pragma once

#include "render/Renderer.h"
#include "render/scene/RenderLists.h"

namespace tvk {

template <class Change, class Draw>
void WalkSpecialList(Renderer& r, const Renderer::RecordPointerList* list, Change change, Draw draw)
{
    r.RenderLoopBegin(list);
    while (r.RenderLoopTest()) {
        GEOMETRY_RECORD& record = *r.GetCurrentRecord();
        const bool changed = r.RenderLoopVSTransform() | r.RenderLoopMaterial();
        if (changed && !change(record)) {
            r.RenderLoopMaterialSkip();
            continue;
        }
        draw(record);
    }
}

}  // namespace tvk
