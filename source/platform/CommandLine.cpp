/*
 * Builds the text from argv[1] on, leaving out the program name; a null entry counts as empty and
 * becomes a pair of quotes.
 */
#include "platform/CommandLine.h"

namespace tvk::platform {

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc && argv; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (!line.empty()) line += ' ';
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos) line += '"' + arg + '"';
        else line += arg;
    }
    return line;
}

}  // namespace tvk::platform
