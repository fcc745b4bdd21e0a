// LogCapture: records every message passed to the engine's log entry points while it lives.
// Messages may come from any thread (tasks log too); `messages()` is for when they have stopped.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/Log.h"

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
    // The messages' count, and the texts of those from the `from`th on: safe while other threads
    // still log.
    size_t size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }
    std::vector<std::string> texts(size_t from = 0) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (size_t i = from; i < m_messages.size(); ++i) out.push_back(m_messages[i].text);
        return out;
    }
    bool contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Message& m : m_messages)
            if (m.text.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static void Record(LogEntry entry, const char* message, void* self)
    {
        auto* capture = static_cast<LogCapture*>(self);
        std::lock_guard<std::mutex> lock(capture->m_mutex);
        capture->m_messages.push_back({entry, message});
    }
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

}  // namespace tvk::test
