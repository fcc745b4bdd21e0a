#include "core/Console.h"

#include "foundation/Log.h"

void Console::Input(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    tvk::LogForward(tvk::LogEntry::Console, format, args);
    va_end(args);
}

void Console::PrintFmt(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintFmtFunc(format, args);
    va_end(args);
}

void Console::PrintFmtFunc(const char* format, va_list args) { tvk::LogForward(tvk::LogEntry::Console, format, args); }
