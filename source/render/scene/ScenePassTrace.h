// ScenePassTrace.h: which passes the scene frame called, in order, so that a test (or a
// developer) can see the frame's shape: the depth pre-pass or the deferred pass, the lighting
// passes and the post chain. A pass is traced when it is called, whether or not its list holds
// anything; the fur light maps only when they are composed (a title with light-map targets, furred
// objects in view). Render thread only.
#pragma once

#include <cstdint>
#include <vector>

class Renderer;

namespace tvk {

enum class ScenePass : uint8_t {
    ZPass,
    Defer,
    Ambient,
    AmbientDirectional,
    Dynamic,
    DynamicEx,
    ShadeAmbient,
    ShadeAmbientDirectional,
    ShadeDynamic,
    MirrorView,
    Environment,
    AlphaMask,
    Mirror,
    Refraction,
    XRay,
    Glow,
    Post,
    LightMap,
};

// Appends a pass to the renderer's trace of the current frame.
void TraceScenePass(Renderer& renderer, ScenePass pass);
// The passes of the current (or last) frame.
const std::vector<ScenePass>& ScenePassesOf(Renderer& renderer);

}  // namespace tvk
