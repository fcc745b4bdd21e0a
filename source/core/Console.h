// Console.h: the developer console. So far only its log entry point exists: `Console::Input`
// accepts a formatted message and, like the engine log, writes it nowhere (see Log.h).
#pragma once

class Console {
public:
    static void Input(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
