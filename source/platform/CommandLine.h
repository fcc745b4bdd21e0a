// CommandLine.h: the program's arguments as the one command-line text the engine parses.
//
// The engine reads its command line as a single text (its parser looks for switches anywhere in
// it). The arguments are joined with single blanks; an argument that holds a blank or a tab (or is
// empty) is put in double quotes, so "-name" "Two Words" stays one quoted name.
#pragma once

#include <string>

namespace tvk::platform {

std::string JoinCommandLine(int argc, const char* const* argv);

}  // namespace tvk::platform
