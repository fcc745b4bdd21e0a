/*
 * Passes printf-style messages to stderr, to an observer, or to both. The variadic entry points
 * only wrap their arguments in a va_list and call LogForward with a tag, and it formats the text
 * once for both outputs. SetLogObserver publishes the observer through an atomic pointer to a
 * single static slot, which LogForward loads once per message.
 */
#include "base/Log.h"
#include "base/LogHeard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


namespace tvk {
namespace {

struct Observer {
    LogObserver function;
    void* context;
};
std::atomic<const Observer*> g_observer{nullptr};
Observer g_observer_slot{};

// TVK_LOG set to anything but "" or "0" sends every line to stderr as well; read once.
bool LogToStderr()
{
    static const bool on = [] {
        const char* value = std::getenv("TVK_LOG");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return on;
}

}  // namespace

void SetLogObserver(LogObserver observer, void* context)
{
    // Null goes in before the slot is rewritten, so a message that loads the pointer in between
    // finds no observer.
    g_observer.store(nullptr, std::memory_order_release);
    if (!observer) return;
    g_observer_slot = {observer, context};
    g_observer.store(&g_observer_slot, std::memory_order_release);
}

bool IsLogHeard() { return LogToStderr() || g_observer.load(std::memory_order_acquire) != nullptr; }

void LogForward(LogEntry entry, const char* format, va_list args)
{
    const Observer* observer = g_observer.load(std::memory_order_acquire);
    const bool to_stderr = LogToStderr();
    if ((!observer && !to_stderr) || !format) return;
    // A formatting pass consumes its va_list, so the measuring pass works on a copy and args stays
    // usable for the second.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return;
    std::string text(size_t(length), '\0');
    // The extra byte lets the terminator land on the string's own final null: for "ab" the length
    // is 2 and the size passed is 3.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    if (to_stderr) {
        // One line each, written whole, so that lines of different threads do not interleave.
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (observer) observer->function(entry, text.c_str(), observer->context);
}

}  // namespace tvk

void _LOG(uint32_t, uint32_t, uint32_t, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    tvk::LogForward(tvk::LogEntry::Log, format, args);
    va_end(args);
}

void LOG(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    tvk::LogForward(tvk::LogEntry::Log, format, args);
    va_end(args);
}

void tvk::ConsoleLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    tvk::LogForward(tvk::LogEntry::Console, format, args);
    va_end(args);
}
