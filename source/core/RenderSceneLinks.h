// RenderSceneLinks.h: the renderer's up-calls into the scene's subsystems (render/RenderSeams.h,
// `tvk::RenderSceneSeam`), made by the game core. At each frame start the decals loaded with a
// level are registered once no world is being built, and the pending decals are built (on the
// main thread only); after each full drain of the render queue the particle definitions end
// their loading (`Particle::EndLoad`).
//
// The game core installs the links when it is constructed (a seam a test installed first is left
// in place) and removes them when it goes.
#pragma once

namespace tvk {

void InstallRenderSceneLinks();
void RemoveRenderSceneLinks();

}  // namespace tvk
