// LogCapture: records every message passed to the engine's log entry points while it lives.
#pragma once

#include <string>
#include <vector>

#include "foundation/Log.h"

namespace tvk::test {

class LogCapture {
public:
    LogCapture() { SetLogObserver(&LogCapture::Record, this); }
    ~LogCapture() { SetLogObserver(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Message {
        LogEntry entry;
        std::string text;
    };
    const std::vector<Message>& messages() const { return m_messages; }
    bool contains(const std::string& text) const
    {
        for (const Message& m : m_messages)
            if (m.text.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static void Record(LogEntry entry, const char* message, void* self)
    {
        static_cast<LogCapture*>(self)->m_messages.push_back({entry, message});
    }
    std::vector<Message> m_messages;
};

}  // namespace tvk::test
