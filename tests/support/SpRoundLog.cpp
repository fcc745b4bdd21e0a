/*
 * Reads checkpoint lines back out of a game log by matching their exact wording, so a change to
 * the logged text must be made here too. MomentLines collects the lines that RoundsOf then
 * searches.
 */
#include "support/SpRoundLog.h"

#include <regex>

namespace tvk::test {

LoggedPlace PlayerPlace(const std::string& log, const std::string& when, size_t from)
{
    const std::regex line("checkpoint: " + when + R"(, the player stands at (\S+) (\S+) (\S+))");
    std::smatch m;
    LoggedPlace place;
    // The start is checked first, since an iterator past the log's end would be invalid.
    if (from >= log.size() || !std::regex_search(log.begin() + std::ptrdiff_t(from), log.end(), m, line)) return place;
    place = {true, std::stof(m[1]), std::stof(m[2]), std::stof(m[3])};
    return place;
}

std::vector<std::string> MomentLines(const std::string& log, const std::string& when, size_t from)
{
    std::vector<std::string> lines;
    const std::string head = "checkpoint: " + when + ", ";
    size_t at = log.find(head + "the player stands at", from);
    if (at == std::string::npos) return lines;
    // When no newline is left, npos + 1 wraps to 0, which ends the loop.
    for (at = log.find('\n', at) + 1; at != 0 && log.compare(at, head.size(), head) == 0; at = log.find('\n', at) + 1)
        lines.push_back(log.substr(at + head.size(), log.find('\n', at) - at - head.size()));
    return lines;
}

LoggedRounds RoundsOf(const std::vector<std::string>& moment)
{
    const std::regex holds(R"re(the player's "(\S+)" holds (\d+) rounds and (\d+) in reserve)re");
    for (const std::string& line : moment) {
        std::smatch m;
        // The whole line has to match; the first that does wins.
        if (std::regex_match(line, m, holds)) return {true, m[1], std::stoi(m[2]), std::stoi(m[3])};
    }
    return {};
}

}  // namespace tvk::test
