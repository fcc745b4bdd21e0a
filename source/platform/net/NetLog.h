// NetLog.h: the network kit's log channels.
//
// The kit and the records written into it report on three channels, "err", "warn" and "info".
// A subscriber (the game's network root) subscribes to the channels it wants and receives each
// message with the channel's full name ("err/<category>", "warn/<category>", "info/<category>"),
// the source place and the formatted text. Messages may come from any thread (the network
// start-up task logs too); subscribing and delivery are guarded by one lock.
#pragma once

#include <cstdint>

namespace tvk::net {

class NetLogSubscriber {
public:
    virtual ~NetLogSubscriber() = default;
    virtual void Log(const char* channel, const char* file, const char* function, uint32_t line,
                     const char* message) = 0;
};

// `channel` is "err", "warn" or "info"; subscribing twice to one channel delivers once.
void NetLogSubscribe(NetLogSubscriber* subscriber, const char* channel);
void NetLogUnsubscribe(NetLogSubscriber* subscriber, const char* channel);
// From every channel.
void NetLogUnsubscribeAll(NetLogSubscriber* subscriber);

void NetLogMessage(const char* channel, const char* category, const char* file, const char* function,
                   uint32_t line, const char* format, ...) __attribute__((format(printf, 6, 7)));

}  // namespace tvk::net

#define TVK_NET_ERROR(category, ...) ::tvk::net::NetLogMessage("err", category, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define TVK_NET_WARN(category, ...) ::tvk::net::NetLogMessage("warn", category, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define TVK_NET_INFO(category, ...) ::tvk::net::NetLogMessage("info", category, __FILE__, __func__, __LINE__, __VA_ARGS__)
