/*
 * Formats printf-style log calls into text and hands it to a single installed observer; without
 * one, calls return before any formatting. The variadic entries only wrap LogForward, and _LOG
 * ignores its three numbers.
 */
#include "foundation/Log.h"

#include <atomic>
#include <cstdio>
#include <string>


namespace tvk {
namespace {

struct Observer {
    LogObserver function;
    void* context;
};
std::atomic<const Observer*> g_observer{nullptr};
Observer g_observer_slot{};

}  // namespace

void SetLogObserver(LogObserver observer, void* context)
{
    // The pointer is withdrawn before the slot is rewritten, and the later release store publishes
    // the filled slot to the acquire load in LogForward. A null observer leaves forwarding off.
    g_observer.store(nullptr, std::memory_order_release);
    if (!observer) return;
    g_observer_slot = {observer, context};
    g_observer.store(&g_observer_slot, std::memory_order_release);
}

void LogForward(LogEntry entry, const char* format, va_list args)
{
    const Observer* observer = g_observer.load(std::memory_order_acquire);
    if (!observer || !format) return;
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return;
    std::string text(size_t(length), '\0');
    // The extra byte lets the terminating zero land on the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    observer->function(entry, text.c_str(), observer->context);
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
