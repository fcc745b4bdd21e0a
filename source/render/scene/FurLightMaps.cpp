// FurLightMaps.cpp: the frame's light maps of furred objects. The fur light-map list holds the
// fur-shell records of the objects whose fur still needs its light map this frame; the light-map
// pass hands the renderer's maps to their objects and composes them, and the objects that got one
// join the frame's fur light-map objects, so that a mirror view's list leaves them out and the
// ambient pass's shells find their map. A title without light-map targets composes nothing, and
// its fur shows no shells.
#include <vector>

#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneCasterLists.h"
#include "render/scene/ScenePassTrace.h"

void Renderer::RenderFurLightMaps(const tvk::RenderList& list, uint32_t flags)
{
    if (list.Count() == 0 || m_lightMapCount == 0) return;
    tvk::TraceScenePass(*this, tvk::ScenePass::LightMap);
    std::vector<tvk::CasterRecord> records;
    records.reserve(size_t(list.Count()));
    for (int i = 0; i < list.pointers.GetCount() && list.pointers[i]; ++i)
        records.push_back(tvk::SceneCasterLists::RecordView(*list.pointers[i]));
    RenderLightMapEx(records, flags);
    // The owners only grow within a frame, and both lists are emptied together with the render
    // lists: the objects past the list's end are this call's new owners.
    auto& owners = GetSceneLists().normal.furLightMapObjects;
    for (uint32_t slot = uint32_t(owners.GetCount()); RenderableObject* owner = GetLightMapOwner(slot); ++slot)
        owners.Add(owner);
}
