#include "core/Console.h"

#include <cstdarg>

#include "foundation/Log.h"

void Console::Input(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    tvk::LogForward(tvk::LogEntry::Console, format, args);
    va_end(args);
}
