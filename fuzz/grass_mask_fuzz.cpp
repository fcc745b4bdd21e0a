// Reads arbitrary bytes as a grass mask file and samples every corner of what loads.
#include "materials/GrassGenerator.h"
#include "support/FileRoots.h"
#include "support/GrassFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvk::test::FileRoots* roots = new tvk::test::FileRoots();
    tvk::test::GrassStatics statics;
    roots->data().write("masks/fuzz.tga", std::vector<uint8_t>(data, data + size));
    if (GRASS_MASK* mask = GRASS_MASK::LoadGrassMask("masks/fuzz.tga")) {
        volatile uint32_t sink = 0;
        for (float s : {14.0f, 16.0f, 16.5f, 17.999f})
            for (float t : {14.0f, 16.0f, 16.5f, 17.999f}) sink = sink + mask->Sample(s, t);
    }
    return 0;
}
