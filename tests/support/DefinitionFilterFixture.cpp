/*
 * Writes filter sections as a "#name" line and a braced block of "name = value;" commands.
 */
#include "support/DefinitionFilterFixture.h"

#include <cstdio>

namespace tvk::test {
namespace {

std::string FilterCommand(const char* name, float value)
{
    char line[96];
    // %g keeps six significant digits and drops trailing zeros, so 0.5 stays "0.5" and 1.0 becomes
    // "1". The whole line must fit in 95 characters, since snprintf cuts off the rest.
    std::snprintf(line, sizeof line, "    %s = %g;\n", name, double(value));
    return line;
}

}  // namespace

std::string FilterLayerSection(const FilterLayerText& layer)
{
    std::string text = std::string("#") + layer.section + "\n{\n";
    if (layer.source) text += std::string("    src_color = ") + layer.source + ";\n";
    text += FilterCommand("dst_color_r", layer.red);
    text += FilterCommand("dst_color_g", layer.green);
    text += FilterCommand("dst_color_b", layer.blue);
    // A background of 0 is still written; only a negative one leaves the command out.
    if (layer.background >= 0.0f) text += FilterCommand("background_intensity", layer.background);
    text += layer.extra;
    return text + "}\n";
}

std::string HunterSenseColorSection(const char* name, float r, float g, float b, float a)
{
    return std::string("#") + name + "\n{\n" + FilterCommand("color_r", r) + FilterCommand("color_g", g) +
           FilterCommand("color_b", b) + FilterCommand("color_a", a) + "}\n";
}

}  // namespace tvk::test
