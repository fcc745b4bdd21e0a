/*
 * Formats a printf-style message into a fixed buffer, cut at 4095 characters, and passes it to the
 * game flow's console.
 */
#include "gameplay/objects/ObjectivesConsole.h"

#include <cstdarg>
#include <cstdio>

#include "world/WorldSeam.h"

void tvk::ObjectivesConsolePrint(const char* format, ...)
{
    // The console's own message limit.
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    GameFlowSeam::Get().ConsolePrint(line);
}
