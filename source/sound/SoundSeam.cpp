/*
 * Formats a console line into a 4 KB stack buffer, truncating longer text, and passes it to the
 * installed seam.
 */
#include "sound/SoundSeam.h"

#include <cstdarg>
#include <cstdio>

namespace tvk {

void SoundConsolePrint(const char* format, ...)
{
    SoundSeam* seam = SoundSeam::Installed();
    if (!seam || !format) return;
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    seam->ConsolePrint(line);
}

}  // namespace tvk
