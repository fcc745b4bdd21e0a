// SceneLinks.h: the scene objects' part of the layers below them.
//
// - Renderable objects (materials/RenderableLinks.h) reach lights and cameras: attaching and
//   detaching lights, the closest-light query, a camera's field of view and position.
// - The world (world/WorldSeam.h) makes its fly and overview cameras through the scene, and its
//   render pass hands the frame to the renderer through it: the renderer takes the current
//   camera's view and view-projection and the camera itself; the camera's far clip distance starts
//   at none; the last dynamic, active, lit directional light of the world's objects is the frame's
//   directional light; the last fog is the frame's fog (a clipping fog puts the camera's far clip
//   distance at its range); the render-parameter volumes are blended at the camera's position. One
//   log line a rendered frame says what was chosen.
//
// The game core installs them when it is constructed and removes them when it goes; tests install
// them themselves.
#pragma once

namespace tvk {

void InstallSceneLinks();
void RemoveSceneLinks();

}  // namespace tvk
