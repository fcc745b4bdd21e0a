// PlayerCameraView.h: what the player camera's companions read of the world, the renderer and the
// GUI around them, in one place: the field of view of the world's camera, the world's time scale,
// the renderer's mirroring and the GUI's hold on gameplay input.
//
// Each answers a neutral value when its source is missing (no world, no camera, no renderer, no
// GUI), so the companions also run alone in tests. Main thread.
#pragma once

namespace tvk {

// The reference field of view of the aim's screen-space rules: 60 degrees.
inline constexpr float kReferenceFov = 1.0471976f;

// The field of view of the world's current camera; the reference one without a camera or when its
// value is not a positive number.
float PlayerViewFov();
// PlayerViewFov() / kReferenceFov.
float PlayerViewFovScale();
// A frame's step in real seconds: dt divided by the world's time scale (a scale of 0, or no world,
// counts as 1).
float RealTimeStep(float dt);
// The renderer shows the view mirrored left to right.
bool IsPlayerViewMirrored();
// The GUI holds gameplay input (it had input within the last 200 ms).
bool AreGameplayControlsHeld();

// The smoothstep weight w^2 (3 - 2 w) of the companions' easing.
inline float SmoothWeight(float w) { return w * w * (3.0f - 2.0f * w); }

}  // namespace tvk
