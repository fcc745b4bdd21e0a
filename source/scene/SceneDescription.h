// SceneDescription.h: the statements of a level description (world/LevelDescription.h) that the
// scene's path objects take inside their "object" block, applied through the objects' own setters
// (their records are then written by their own Save):
//
//   points ID...                      a Spline: its points, control points in path order
//   handles IX IY IZ OX OY OZ         a control point: its in- and out-handle (offsets)
//   segment INDEX PARAM               a speed, sync, trigger or rotation point: where it sits
//   line TYPE [object ID] [name "N"]  a TrackObject: a new line (TYPE a number or script, object,
//                                     path, parameter, camera, material, expression) on the
//                                     object ID, named N (a parameter line's property)
//   key TIME [object ID] [type T] [flags N] [matrix M00 ... M33 | value V | speed IN OUT]
//                                     a key point of the line: its time in seconds, object id,
//                                     interpolation (a number or Linear, Set, Smooth,
//                                     SmoothEqSpd), flag byte, and its path transform, parameter
//                                     value or path speeds
//   key TIME script "NAME"            a script key point named NAME: its Lua source is every line
//   ...                               that follows, up to "endscript"
//   endscript
//   endline                           ends the line
//
// `InstallSceneDescriptionStatements` registers them with the level description (tvk-mkqew does
// at start). Main thread.
#pragma once

#include <string>
#include <vector>

#include "world/LevelDescription.h"

class BaseObject;

namespace tvk {

// Applies the statements to the object; false with "line N: ..." in `error` at the first fault
// (a statement the object's class does not take, a bad number, a key outside a line ...).
bool ApplySceneStatements(BaseObject& object, const std::vector<ObjectStatementSource>& statements, std::string& error);

void InstallSceneDescriptionStatements();

}  // namespace tvk
