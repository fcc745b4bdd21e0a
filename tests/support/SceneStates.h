// SceneStates: one object of each saved scene class (the four lights, a camera, a corona, a fog
// and a render-parameter volume) saved and loaded in that order, and the seed corpus of the fuzz
// target "scene_state" (SavedPart.h's encoding of such a save).
#pragma once

#include <vector>

#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
#include "scene/RenderParam.h"
#include "scene/SpotLight.h"
#include "support/TestSupport.h"

class scStream;

namespace tvk::test {

struct SceneStateObjects {
    std::vector<BaseObject*> All();
    // Every object in order; false at the first that fails.
    bool Save(scStream& stream);
    bool Load(scStream& stream);

    AmbientLight ambient;
    DirectionalLight directional;
    PointLight point;
    SpotLight spot;
    Camera camera;
    Corona corona;
    Fog fog;
    RenderParam volume;
};

std::vector<NamedInput> SceneStateSeeds();

}  // namespace tvk::test
