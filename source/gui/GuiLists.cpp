/*
 * Loads GUI pages through two levels of lists: an INI list names XML lists, and these name the
 * page files. Both levels use the same parser, which splits text at blanks and drops comments. A
 * file that cannot be opened or is not a page is skipped, and the rest still load.
 */
#include "gui/GuiLists.h"

#include <cstring>
#include <string_view>

#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "files/XMLClass.h"
#include "base/Log.h"
#include "gui/Gui.h"

namespace tvk {

bool SkipGuiComment(const char*& at)
{
    if (at[0] != '/' || (at[1] != '/' && at[1] != '*')) return false;
    // The CR LF counts as part of a line comment; an unclosed comment of either kind runs to the
    // end of the text.
    const char* end = at[1] == '/' ? std::strstr(at, "\r\n") : std::strstr(at + 2, "*/");
    at = end ? end + 2 : at + std::strlen(at);
    return true;
}

std::vector<std::string> ParseGuiList(const char* text)
{
    std::vector<std::string> paths;
    if (!text) return paths;
    const char* at = text;
    while (*at) {
        // Comments are recognised only where a path could start, so "a//b" stays one path.
        if (SkipGuiComment(at)) {
        } else if ((unsigned char)*at <= 32) {
            ++at;
        } else {
            const char* start = at;
            while ((unsigned char)*at > 32) ++at;
            paths.emplace_back(start, at);
        }
    }
    return paths;
}

namespace {

// The whole file as text; false when it does not open.
bool ReadText(const std::string& path, std::string& text)
{
    FileObject file(path.c_str(), FOM_READ);
    if (!file.IsValid()) return false;
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    text.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

}  // namespace tvk

void Gui::LoadINIList(const char* text)
{
    for (const std::string& path : tvk::ParseGuiList(text)) {
        std::string list;
        if (tvk::ReadText(path, list)) LoadXMLList(list.c_str());
    }
}

void Gui::LoadXMLList(const char* text)
{
    for (const std::string& path : tvk::ParseGuiList(text)) {
        std::string content;
        if (!tvk::ReadText(path, content)) continue;
        // A new document for each path, gone after this pass, so `InsertPage` must take what it
        // needs during the call.
        XMLClass xml;
        if (const uint32_t error = xml.Read(std::string_view(content), 0)) {
            LOG("XML syntax error 0x%x (%s)", error, path.c_str());
            continue;
        }
        if (!xml.GetName() || std::strcmp(xml.GetName(), "page") != 0) {
            LOG("XML file does not start with <page> tag (%s)", path.c_str());
            continue;
        }
        InsertPage(&xml);
    }
}
