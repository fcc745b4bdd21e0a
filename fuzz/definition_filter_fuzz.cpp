// Fuzz target: arbitrary text as the hunter-sense filter's definition file, read through the
// renderer's own loader, then its layers and colours walked as the passes would read them.
#include <string>
#include <vector>

#include "platform/PathResolver.h"
#include "render/Renderer.h"
#include "support/FileRoots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvk::test::FileRoots roots;
    static Renderer renderer;
    roots.data().write("Scripts/fuzz.def", std::vector<uint8_t>(data, data + size));
    tvk::platform::PathResolver::Invalidate();
    if (!renderer.CreateHunterSenseFilter("Scripts/fuzz.def")) return 0;
    const tvk::DefinitionFilter& filter = renderer.GetDefinitionFilter(Renderer::kHunterSenseFilter);
    if (filter.layerCount < tvk::DefinitionFilter::kMinLayers || filter.layerCount > tvk::DefinitionFilter::kMaxLayers)
        __builtin_trap();
    volatile float sum = 0.0f;
    for (uint32_t k = 0; k < filter.layerCount; ++k)
        sum = sum + filter.sourceMasks[k].x + filter.destinationColors[k].w + filter.cornerSets[2 * k + 1].w;
    for (uint32_t c = 0; c < tvk::HunterSenseDefinition::kColorCount; ++c) sum = sum + renderer.GetHunterSenseColor(c)[3];
    return 0;
}
