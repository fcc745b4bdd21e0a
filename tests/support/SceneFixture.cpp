#include "support/SceneFixture.h"

#include "scene/Camera.h"
#include "scene/SceneLinks.h"

namespace tvk::test {

SceneLinksScope::SceneLinksScope() { InstallSceneLinks(); }

SceneLinksScope::~SceneLinksScope() { RemoveSceneLinks(); }

SceneWorld::SceneWorld() : world(true) { world.SetTimeSpeed(20.0f); }

void SceneWorld::Build()
{
    world.GetWorldClipper().SetActive(true);
    world.GetWorldClipper().DynamicInitialization(world.GetObjectList());
}

Camera* SceneWorld::CurrentCamera()
{
    ClipObject* camera = world.GetCurrentCamera();
    return camera ? static_cast<Camera*>(camera->DynamicCast(OT_CAMERA)) : nullptr;
}

}  // namespace tvk::test
