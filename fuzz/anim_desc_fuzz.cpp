// Fuzz target: an animation descriptor's definition file and its sounds file (a 16-bit length, the
// definition of that length, then the sounds file) read through `LoadAnimations` and `LoadSounds`,
// over the demo figure's clips, then asked for entries by category.
#include <filesystem>
#include <vector>

#include "anim/asAnimationDescriptor.h"
#include "base/ByteOrder.h"
#include "support/AnimFixture.h"

namespace {

tvk::test::AnimFixture& DescriptorFixture()
{
    static tvk::test::AnimFixture fixture;
    static const bool copied = [] {
        const std::filesystem::path demo = tvk::test::BinaryDir() / "demo_data" / "anim" / "test";
        for (const char* clip : {"idle.ani", "wave.ani", "wave.xml", "nod.ani"})
            fixture.meshes.Write(std::string("anim/test/") + clip, tvk::test::ReadWholeFile(demo / clip));
        return true;
    }();
    (void)copied;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::AnimFixture& fixture = DescriptorFixture();
    if (size < 2) return 0;
    const size_t definition = std::min<size_t>(tvk::LoadLE16(data), size - 2);
    fixture.meshes.Write("fuzz/input.def", std::vector<uint8_t>(data + 2, data + 2 + definition));
    fixture.meshes.Write("fuzz/input_snd.def", std::vector<uint8_t>(data + 2 + definition, data + size));
    {
        SPtrReference<asAnimationDescriptor> descriptor = fixture.managers.descriptors->create("fuzz/input.def");
        if (!descriptor.isNull()) {
            descriptor->LoadAllSoundsAsync("fuzz/input_snd.def");
            descriptor->LoadAllAnimations();
            fixture.settle();
            const int32_t categories = descriptor->GetCategoriesCount();
            for (int32_t c = 0; c <= categories; ++c) descriptor->GetRandomAnimationIndex(1, &c);
            descriptor->GetRandomAnimationIndex(0, nullptr);
        }
    }
    fixture.managers.descriptors->destroyAll();
    fixture.managers.clips->destroyLevel(1);
    fixture.loader().waitForCompleteAllJobs();
    return 0;
}
