/*
 * Sets up a world for scene tests, either from objects added by hand and then Build, or from a
 * level file through LoadLevel, with the scene links tied to a scope object's lifetime.
 */
#include "support/SceneFixture.h"

#include "files/UChunkFile.h"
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

bool SceneWorld::LoadLevel(const char* path)
{
    UChunkFile file(path, CFM_READ);
    if (!file.IsValid()) return false;
    // Load and Initialize both take this version, so it is read first.
    const uint32_t version = ReadLevelVersion(&file);
    world.Load(&file, version, nullptr);
    world.Initialize(&file, version);
    return true;
}

Camera* SceneWorld::CurrentCamera()
{
    ClipObject* camera = world.GetCurrentCamera();
    return camera ? static_cast<Camera*>(camera->DynamicCast(OT_CAMERA)) : nullptr;
}

}  // namespace tvk::test
