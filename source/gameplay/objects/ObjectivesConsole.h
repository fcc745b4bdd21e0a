// ObjectivesConsole.h: the objectives' messages (and the mounted guns' spline runs and
// destruction) on the developer console (through the game flow,
// which owns the console; nowhere while none is installed).
#pragma once

namespace tvk {

void ObjectivesConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tvk
