// ObjectivesConsole.h: the objectives' messages on the developer console (through the game flow,
// which owns the console; nowhere while none is installed).
#pragma once

namespace tvk {

void ObjectivesConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tvk
