// RecordsEvents.h: a level object of the given class that records the script events it sends
// itself, with their arguments, and passes them on to the class.
#pragma once

#include <string>
#include <vector>

namespace tvk::test {

template <class Object>
class RecordsEvents : public Object {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event ? event : "");
        senders.push_back(sender);
        return Object::OnEvent(event, sender);
    }
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    std::vector<std::string> events;
    std::vector<scClass*> senders;
};

}  // namespace tvk::test
