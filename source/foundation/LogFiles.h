// LogFiles.h: the formatted-message buffer and the engine's log files.
//
// `WriteToMessage` formats one line into a process-wide buffer that `GetMessageA` hands out again;
// a message longer than the buffer is cut, and the line always ends with its line feed.
//
// The log files are "!.log", "!mem.log", "!mem_int.log" and "!mem_ext.log" in the user root (the
// only folder the game writes to), each with numbered copies "<name>_1" to "<name>_5". Whoever
// opens a log registers its FILE* in that log's slot, so that `RemoveAllLogFiles` can close it
// before deleting the files. The message buffer and the slots are for the main thread.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/Types.h"

// prefix + the text formatted by printf rules + "\n"; returns the message buffer.
const char* WriteToMessage(const char* prefix, const char* format, va_list arguments);
const char* WriteToMessage(const char* format, va_list arguments);
// The last formatted message ("" before the first).
const char* GetMessageA();

// Closes every registered log (clearing its slot), then deletes, for each log, its numbered
// copies 5 to 1 and the log itself. Missing files are ignored.
void RemoveAllLogFiles();

namespace tvk {

enum class LogFileId { Main, Memory, MemoryInternal, MemoryExternal, Count };

inline constexpr size_t kMessageBufferSize = 4096;
inline constexpr int kLogCopies = 5;

// The log's file name ("!.log", ...).
const char* LogFileName(LogFileId log);
// The log's path in the user root; copy 0 is the log itself, 1..5 its numbered copies.
std::string LogFilePath(LogFileId log, int copy = 0);

// The slot of an open log file. Registering hands the FILE* over: `RemoveAllLogFiles` and
// `CloseLogFile` close it, and registering another handle closes the previous one.
void SetLogFileHandle(LogFileId log, FILE* file);
FILE* GetLogFileHandle(LogFileId log);
void CloseLogFile(LogFileId log);

// Empties the message buffer (for tests).
void ClearMessage();

}  // namespace tvk
