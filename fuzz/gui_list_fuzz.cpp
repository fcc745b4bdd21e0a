// Fuzz target: a GUI list file (paths, "//" and "/*" comments), parsed into its paths.
#include <string>

#include "gui/GuiLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : tvk::ParseGuiList(text.c_str()))
        if (path.empty() || path.find(' ') != std::string::npos) __builtin_trap();
    return 0;
}
