// DefinitionFilter.cpp: the reader of the overlay filters' definition files.
#include "render/scene/DefinitionFilter.h"

#include <algorithm>
#include <cstring>

#include "files/DefFileObject.h"

namespace tvk {
namespace {

constexpr VECTOR4 kFilterDefaultColor(0.0f, 0.0f, 0.0f, 1.0f);
// Read together with kFilterPlainV component by component: corners 0 to 3 get (0,0), (1,0), (1,1)
// and (0,1), the whole texture once.
constexpr VECTOR4 kFilterPlainU(0.0f, 1.0f, 1.0f, 0.0f);
constexpr VECTOR4 kFilterPlainV(0.0f, 0.0f, 1.0f, 1.0f);

// Must stay in the order of HunterSenseDefinition::Color, because one index picks both the name
// and the colour row: "fake_add" is entry 4, as is FakeAdd.
constexpr const char* kHunterSenseColorNames[HunterSenseDefinition::kColorCount] = {
    "crys1", "crys2", "mask1", "mask2", "fake_add", "fake_mul", "real_add", "real_mul"};

// A null name matches nothing, so section names, command names and parameter texts can be passed
// in unchecked.
bool Named(const char* name, const char* wanted) { return name && std::strcmp(name, wanted) == 0; }

// The first parameter of the current command as a float; the target keeps its value without one.
void ReadFilterNumber(DefFileObject& file, float& target)
{
    // Reading into a local keeps the target untouched when GetCommandParam reports failure.
    float value = 0.0f;
    if (file.GetCommandParam(DFO_FLOAT, 0, value)) target = value;
}

float& CornerComponent(VECTOR4& v, int corner)
{
    // Corners 0..3 map to x, y, z, w. The index is not checked, and the result refers into v
    // itself, so writing to it changes the filter.
    float* components[4] = {&v.x, &v.y, &v.z, &v.w};
    return *components[corner];
}

// One "layer" section into `slot`'s fields.
void ReadFilterLayer(DefFileObject& file, DefinitionFilter& filter, uint32_t slot)
{
    VECTOR4& mask = filter.sourceMasks[slot];
    VECTOR4& color = filter.destinationColors[slot];
    // Each slot owns two neighbouring entries: slot 2 uses 4 for u and 5 for v, and the last slot,
    // 4, ends at 9.
    VECTOR4& u = filter.cornerSets[2 * slot];
    VECTOR4& v = filter.cornerSets[2 * slot + 1];
    static const char* const kUNames[4] = {"u0", "u1", "u2", "u3"};
    static const char* const kVNames[4] = {"v0", "v1", "v2", "v3"};
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        if (!command) continue;
        for (int corner = 0; corner < 4; ++corner) {
            if (Named(command, kUNames[corner])) ReadFilterNumber(file, CornerComponent(u, corner));
            if (Named(command, kVNames[corner])) ReadFilterNumber(file, CornerComponent(v, corner));
        }
        if (Named(command, "src_color")) {
            const char* word = file.GetCommandParamText(0);
            // The word selects one channel with w at 1. A missing or different word leaves the
            // mask as it was.
            if (Named(word, "red")) mask = VECTOR4(1.0f, 0.0f, 0.0f, 1.0f);
            if (Named(word, "green")) mask = VECTOR4(0.0f, 1.0f, 0.0f, 1.0f);
            if (Named(word, "blue")) mask = VECTOR4(0.0f, 0.0f, 1.0f, 1.0f);
        }
        if (Named(command, "dst_color_r")) ReadFilterNumber(file, color.x);
        if (Named(command, "dst_color_g")) ReadFilterNumber(file, color.y);
        if (Named(command, "dst_color_b")) ReadFilterNumber(file, color.z);
        if (Named(command, "background_intensity")) ReadFilterNumber(file, color.w);
    }
}

// The hunter-sense file's further sections; other sections are ignored.
void ReadHunterSenseSection(DefFileObject& file, const char* section, HunterSenseDefinition& sense)
{
    // The branches below fill pairs of a command name and the float it sets, so a single loop can
    // read every kind of section. Unused entries stay null and are skipped.
    float* target[4] = {};
    const char* commands[4] = {};
    if (Named(section, "noise")) {
        target[0] = &sense.noise;
        commands[0] = "intensity";
    } else if (Named(section, "hdr")) {
        target[0] = &sense.avgIntensity;
        target[1] = &sense.maxDarkening;
        target[2] = &sense.maxBrightening;
        commands[0] = "avg_intensity";
        commands[1] = "max_darkening";
        commands[2] = "max_brightening";
    } else {
        for (uint32_t c = 0; c < HunterSenseDefinition::kColorCount; ++c) {
            if (!Named(section, kHunterSenseColorNames[c])) continue;
            static const char* const kComponents[4] = {"color_r", "color_g", "color_b", "color_a"};
            for (int k = 0; k < 4; ++k) {
                target[k] = &sense.colors[c][k];
                commands[k] = kComponents[k];
            }
        }
    }
    // A section that matched no branch has no targets, so its commands are not read.
    if (!target[0]) return;
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        for (int k = 0; k < 4; ++k)
            if (target[k] && Named(command, commands[k])) ReadFilterNumber(file, *target[k]);
    }
}

}  // namespace

// Also run by the constructor and at the start of each read, so layers from an earlier file do not
// survive into the next.
void DefinitionFilter::Reset()
{
    layerCount = 0;
    for (uint32_t k = 0; k < kMaxLayers; ++k) {
        sourceMasks[k] = kFilterDefaultColor;
        destinationColors[k] = kFilterDefaultColor;
        cornerSets[2 * k] = kFilterPlainU;
        cornerSets[2 * k + 1] = kFilterPlainV;
    }
}

void ReadDefinitionFilter(DefFileObject& file, DefinitionFilter& filter, HunterSenseDefinition* sense)
{
    filter.Reset();
    file.CloseCurrentSection();
    while (file.OpenNextSection()) {
        const char* section = file.GetSectionName();
        if (Named(section, "layer")) {
            // Five slots: a sixth and later layer has nowhere to go and is ignored.
            const uint32_t slot = filter.layerCount;
            if (slot >= DefinitionFilter::kMaxLayers) continue;
            ReadFilterLayer(file, filter, slot);
            const VECTOR4& painted = filter.destinationColors[slot];
            // Only red, green and blue decide; background intensity does not. If the first layer
            // paints 0, 0, 0 and the second has red 0.5, both are read into slot 0 and the count
            // goes from 0 to 1 after the second.
            if (painted.x > 0.0f || painted.y > 0.0f || painted.z > 0.0f) ++filter.layerCount;
        } else if (sense) {
            ReadHunterSenseSection(file, section, *sense);
        }
    }
    file.CloseCurrentSection();
    // Raises a low count to the minimum: a file with one counted layer ends at 3. The slot check
    // above already keeps the count from passing 5.
    filter.layerCount = std::clamp(filter.layerCount, DefinitionFilter::kMinLayers, DefinitionFilter::kMaxLayers);
}

}  // namespace tvk
