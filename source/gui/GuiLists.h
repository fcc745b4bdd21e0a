// GuiLists.h: the GUI's list files: file paths separated by white space (any character with a
// code from 1 to 32; a path is a run of characters from 33 up, so paths hold no spaces), with "//"
// comments running to a carriage return followed by a line feed (a line feed alone does not end
// one) and "/*" comments running to "*/".
#pragma once

#include <string>
#include <vector>

namespace tvk {

std::vector<std::string> ParseGuiList(const char* text);
// Passes a comment at `at` ("//" to CR LF or the end, "/*" to "*/" or the end); false when none
// starts there. Event texts share the rule.
bool SkipGuiComment(const char*& at);

}  // namespace tvk
