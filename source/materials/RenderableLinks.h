// RenderableLinks.h: what renderable objects need of the scene objects above them.
//
// Renderable objects sit below the lights and cameras that use them: attaching and detaching a
// light keeps both sides' lists in step, the closest-light query chooses the lights of an object
// that moves, and the level of detail seen from a camera depends on its field of view. The scene
// installs one implementation (scene/SceneLinks.h); with none installed, renderable objects have
// no lights to attach and a camera counts as a 90-degree view at the origin.
//
// Main thread (or the map-loading task while it builds a level).
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class BaseLight;
class BaseObject;
class Camera;
class RenderableObject;

namespace tvk {

class RenderableLinks {
public:
    virtual ~RenderableLinks() = default;

    // The light's list of lit objects gains the object (no duplicate test) / loses its first entry
    // of it.
    virtual void AddObject(BaseLight* light, RenderableObject* object) = 0;
    virtual void RemoveObject(BaseLight* light, RenderableObject* object) = 0;
    // The object as a light; null when it is none.
    virtual BaseLight* AsLight(BaseObject* object) = 0;
    // The object leaves the list of every light of the current world (the editor's clean-up).
    virtual void RemoveFromEveryLight(RenderableObject* object) = 0;
    // Chooses and attaches the object's closest lights and fills its averaged lighting.
    virtual void GetClosestLights(RenderableObject* object, bool dynamic_only, bool reuse) = 0;
    // The camera's field of view (radians) and position.
    virtual float GetCameraFov(Camera* camera) = 0;
    virtual VECTOR3 GetCameraPosition(Camera* camera) = 0;

    static void Install(RenderableLinks* links) { s_installed = links; }
    static RenderableLinks* Installed() { return s_installed; }

private:
    inline static RenderableLinks* s_installed = nullptr;
};

}  // namespace tvk
