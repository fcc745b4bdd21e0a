// Fuzz target: arbitrary bytes as the saved states of the four lights, a camera, a corona, a fog
// and a render-parameter volume (SavedPart.h's encoding: the stream's strings, object and flag
// tables, then the data), loaded in that order; what loaded is then used as a frame uses it.
#include "foundation/scStream.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "support/SceneStates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ObjectStatics statics;
    tvk::test::SceneStateObjects scene;
    tvk::test::LoadPart(part, [&](scStream& stream) { return scene.Load(stream); });
    (void)scene.camera.GetViewProjMatrix();
    for (BaseLight* light : {static_cast<BaseLight*>(&scene.point), static_cast<BaseLight*>(&scene.spot)}) {
        PLANE planes[6];
        light->GetClipPlanes(planes);
        (void)light->GetCurrentColor();
    }
    RenderParam::SumBegin();
    scene.volume.Sum(scene.camera.GetPosition());
    RenderParam::SumEnd();
    // What loaded saves again.
    (void)tvk::test::SavePart([&](scStream& stream) { return scene.Save(stream); });
    return 0;
}
