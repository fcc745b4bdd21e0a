/*
 * Delivers formatted messages to the subscribers of a channel. Subscriptions are pairs of
 * subscriber and channel name in one list, and the functions that read or change it hold the same
 * lock. The list keeps plain pointers, so a subscriber must unsubscribe before it is destroyed.
 */
#include "platform/net/NetLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tvk::net {

namespace {

// Built on first use, so it is ready even for a call made during static initialisation.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::pair<NetLogSubscriber*, std::string>>& Subscriptions()
{
    static std::vector<std::pair<NetLogSubscriber*, std::string>> subscriptions;
    return subscriptions;
}

constexpr size_t kMessageSize = 1024;

}  // namespace

void NetLogSubscribe(NetLogSubscriber* subscriber, const char* channel)
{
    if (!subscriber || !channel) return;
    std::lock_guard<std::mutex> guard(Lock());
    for (const auto& [who, name] : Subscriptions())
        if (who == subscriber && name == channel) return;
    Subscriptions().emplace_back(subscriber, channel);
}

void NetLogUnsubscribe(NetLogSubscriber* subscriber, const char* channel)
{
    if (!channel) return;
    std::lock_guard<std::mutex> guard(Lock());
    auto& all = Subscriptions();
    std::erase_if(all, [&](const auto& s) { return s.first == subscriber && s.second == channel; });
}

void NetLogUnsubscribeAll(NetLogSubscriber* subscriber)
{
    std::lock_guard<std::mutex> guard(Lock());
    std::erase_if(Subscriptions(), [&](const auto& s) { return s.first == subscriber; });
}

void NetLogMessage(const char* channel, const char* category, const char* file, const char* function,
                   uint32_t line, const char* format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    // Cuts a longer message to 1023 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::string full = std::string(channel) + "/" + (category ? category : "");
    // Held while Log runs: the mutex is not recursive, so a subscriber must not log, subscribe or
    // unsubscribe from inside Log.
    std::lock_guard<std::mutex> guard(Lock());
    for (const auto& [who, name] : Subscriptions())
        if (name == channel) who->Log(full.c_str(), file, function, line, text);
}

}  // namespace tvk::net
