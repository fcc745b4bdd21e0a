// ScreenShots.h: numbered screenshots and cube-map captures of the displayed image, written into
// "SShots" under the user root ("SShots\sshot%05d.tga", "SShots\cubemap%05d.tga").
//
// These are the game core's screenshot services (its MakeScreenShot and MakeCubemap take a report
// flag and call these); they live with the renderer because everything they do is the renderer's.
// Each family has a counter, 0 at start: the next name is the first of its family, from the
// counter up, that does not exist yet (the counter then moves past it), or 99998 again when all
// exist. Files are written beside their final name and renamed over it when complete, so a failed
// write leaves no half-written file; the failure is answered and told on the console.
#pragma once

#include <cstdint>

#include "foundation/baseString.h"
#include "foundation/math/Vector.h"

class Renderer;
struct SDL_Window;

namespace tvk {

// The next free screenshot (or cube-map) name, advancing the family's counter.
baseString NextScreenShotName(bool cubemap);
// Tests: both counters back to 0.
void ResetScreenShotCounters();

// Writes the displayed image's viewport rectangle as the next screenshot; with `report` the console
// prints "MakeScreenShot: <name>". The name written goes to `name` when given.
bool MakeScreenShotFile(Renderer& renderer, bool report, baseString* name = nullptr);

// The scene a cube map is taken of: the current camera of the world and the world's render.
class CubemapScene {
public:
    virtual ~CubemapScene() = default;
    // The camera's field of view (radians) and its front, up and right vectors.
    virtual void GetCamera(float& fov, VECTOR3& front, VECTOR3& up, VECTOR3& right) = 0;
    // Sets them and marks the camera changed.
    virtual void SetCamera(float fov, const VECTOR3& front, const VECTOR3& up, const VECTOR3& right) = 0;
    // World::Render.
    virtual void Render() = 0;
};

// Renders the six 512 x 512 faces (+X, -X, +Y, -Y, +Z, -Z, field of view a quarter turn) at the
// viewport's origin, presents each to `window`, and writes them side by side as a 3072 x 512
// strip; the camera is restored afterwards. With `report` the console prints "MakeCubemap: <name>".
bool MakeCubemapFile(Renderer& renderer, CubemapScene& scene, SDL_Window* window, bool report,
                     baseString* name = nullptr);

}  // namespace tvk
