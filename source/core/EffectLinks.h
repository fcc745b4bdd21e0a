// EffectLinks.h: the game core's links to the effect manager, for what sits below it.
//
// - The GUI's animated camera asks for its field of view for one frame (gui/GuiFovSeam.h): the
//   request becomes a one-frame field-of-view order of the effect manager, at the GUI's priority.
// - Once the effect manager has set the frame's field of view (particles/EffectFovSeam.h), the
//   world's local player's screen aim rebuilds its shot ray with it.
//
// The game core installs the links once it has made the effect manager (unless a test installed
// its own) and removes them before the manager goes.
#pragma once

namespace tvk {

void InstallEffectLinks();
void RemoveEffectLinks();

}  // namespace tvk
