// Log.h: the engine's logging entry points.
//
// By default the log writes nowhere: `_LOG`, `LOG` and the console log accept a formatted message
// and drop it. With the environment variable TVK_LOG=1 every message also goes to stderr, one line
// each (how scripted runs and CI see what the engine did). Tests can install an observer that
// receives every formatted message, to check what the engine reported; with neither installed a
// call costs a load and a branch, and nothing is formatted.
#pragma once

#include <cstdarg>

#include "base/Types.h"

// The engine log: three 32-bit values (such as level and channel), then a printf format.
void _LOG(uint32_t level, uint32_t channel, uint32_t flags, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The plain form used by most callers.
void LOG(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace tvk {

// Where a message came in: `_LOG`/`LOG` or `Console::Input`.
enum class LogEntry { Log, Console };

using LogObserver = void (*)(LogEntry entry, const char* message, void* context);

// Installs (or, with null, removes) the observer. Not thread-safe against concurrent logging;
// tests install it before starting the code under test.
void SetLogObserver(LogObserver observer, void* context);

// The console log's entry point for code below the console (`Console::Input` forwards here).
void ConsoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats and forwards to the observer, when one is installed.
void LogForward(LogEntry entry, const char* format, va_list args);

}  // namespace tvk
