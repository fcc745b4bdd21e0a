// LogLines.h: the lines of a game run's log that a pattern finds, in log order.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tvk::test {

inline std::vector<std::string> LogLinesMatching(const std::string& log, const std::regex& pattern)
{
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, pattern)) out.push_back(line);
    return out;
}

}  // namespace tvk::test
