// Console.h: the developer console. So far its log entry points exist: `Console::Input` and
// `Console::PrintFmt` accept a formatted message and pass it to the console log (see Log.h).
#pragma once

#include <cstdarg>

class Console {
public:
    static void Input(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A console message.
    static void PrintFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void PrintFmtFunc(const char* format, va_list args);
};
