// DefinitionFilterFixture.h: the text of overlay-filter definition files, built section by section
// for tests and fuzz seeds.
#pragma once

#include <string>

namespace tvk::test {

struct FilterLayerText {
    const char* source = nullptr;  // the "src_color" word; none when null
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    float background = -1.0f;  // "background_intensity"; not written while negative
    std::string extra;         // further command lines, each ending in '\n'
    const char* section = "layer";
};

// A layer section's fields without further commands.
inline FilterLayerText FilterLayer(const char* source, float red, float green, float blue, float background = -1.0f,
                                   const char* section = "layer")
{
    FilterLayerText layer;
    layer.source = source;
    layer.red = red;
    layer.green = green;
    layer.blue = blue;
    layer.background = background;
    layer.section = section;
    return layer;
}

// One section of a definition file: "#name", the braces and the commands.
std::string FilterLayerSection(const FilterLayerText& layer);
// A hunter-sense colour section ("crys1" .. "real_mul").
std::string HunterSenseColorSection(const char* name, float r, float g, float b, float a);

}  // namespace tvk::test
