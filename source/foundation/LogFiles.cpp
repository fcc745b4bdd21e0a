/*
 * Formats messages into one static buffer, each call overwriting the last, and separately keeps a
 * table of open log handles indexed by LogFileId. Replacing a handle and deleting the files both
 * go through CloseLogFile, which closes the file and clears its slot, so a later call finds
 * nothing to close. Ids outside the table are ignored or answered with an empty name or null.
 */
#include "foundation/LogFiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "platform/Roots.h"

namespace {

using tvk::LogFileId;

constexpr size_t kLogCount = size_t(LogFileId::Count);
// Indexed by LogFileId, so the order must match the enum.
constexpr std::array<const char*, kLogCount> kLogNames = {"!.log", "!mem.log", "!mem_int.log", "!mem_ext.log"};

char g_message[tvk::kMessageBufferSize] = {};
std::array<FILE*, kLogCount> g_log_files = {};

}  // namespace

const char* WriteToMessage(const char* prefix, const char* format, va_list arguments)
{
    // Room for the line feed is kept back, so a cut message still ends its line.
    constexpr size_t kTextRoom = sizeof g_message - 1;
    // snprintf returns the length the whole text would have had, or a negative value on failure,
    // so each result is clamped. With "A: " and 5000 characters the length becomes 4094, leaving
    // index 4094 for the line feed and 4095 for the zero.
    int written = std::snprintf(g_message, kTextRoom, "%s", prefix ? prefix : "");
    size_t length = std::min(size_t(std::max(written, 0)), kTextRoom - 1);
    if (format) {
        written = std::vsnprintf(g_message + length, kTextRoom - length, format, arguments);
        length = std::min(length + size_t(std::max(written, 0)), kTextRoom - 1);
    }
    g_message[length] = '\n';
    g_message[length + 1] = 0;
    return g_message;
}

const char* WriteToMessage(const char* format, va_list arguments) { return WriteToMessage("", format, arguments); }

const char* GetMessageA() { return g_message; }

void RemoveAllLogFiles()
{
    for (size_t i = 0; i < kLogCount; ++i) {
        const LogFileId log = LogFileId(i);
        tvk::CloseLogFile(log);
        std::error_code ignored;
        for (int copy = tvk::kLogCopies; copy >= 0; --copy) std::filesystem::remove(tvk::LogFilePath(log, copy), ignored);
    }
}

namespace tvk {

const char* LogFileName(LogFileId log)
{
    const size_t index = size_t(log);
    return index < kLogCount ? kLogNames[index] : "";
}

std::string LogFilePath(LogFileId log, int copy)
{
    char name[64];
    if (copy > 0) std::snprintf(name, sizeof name, "%s_%d", LogFileName(log), copy);
    else std::snprintf(name, sizeof name, "%s", LogFileName(log));
    return platform::UserRoot() + "/" + name;
}

void SetLogFileHandle(LogFileId log, FILE* file)
{
    const size_t index = size_t(log);
    // Registering the handle already held must do nothing, otherwise it would be closed and then
    // stored again as a dead handle.
    if (index >= kLogCount || g_log_files[index] == file) return;
    CloseLogFile(log);
    g_log_files[index] = file;
}

FILE* GetLogFileHandle(LogFileId log)
{
    const size_t index = size_t(log);
    return index < kLogCount ? g_log_files[index] : nullptr;
}

void CloseLogFile(LogFileId log)
{
    const size_t index = size_t(log);
    if (index >= kLogCount || !g_log_files[index]) return;
    std::fclose(g_log_files[index]);
    g_log_files[index] = nullptr;
}

void ClearMessage() { g_message[0] = 0; }

}  // namespace tvk
