// Fuzz target: a material definition file (".mtl") made into a material at once, every parameter
// name of its objects read back, a copy made, and both destroyed.
#include <string>

#include "files/MaterialManager.h"
#include "materials/Material.h"
#include "support/MaterialFixture.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

tvk::test::MaterialFixture& Fixture()
{
    static tvk::test::MaterialFixture fixture;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput) return 0;
    tvk::test::MaterialFixture& fixture = Fixture();
    fixture.write("fuzz/input.mtl", std::string(reinterpret_cast<const char*>(data), size));
    {
        SPtrReference<Material> material = fixture.materials->load("fuzz/input.mtl", 0);
        if (!material.isNull()) {
            char text[tvk::kParameterTextSize];
            for (const char* name : {"Shader Type", "Shader Type Wii", "Propset", "Collision Filter", "DiffuseMap",
                                     "TransparencyMode", "AlphaTestValue", "WiiCenter", "GlowColor", "Speed"})
                material->GetParameter(name, text);
            material->GetParameterFloat("AlphaBlendValue");
            SPtrReference<Material> copy = fixture.materials->createCopy(material);
        }
    }
    fixture.loader().waitForCompleteAllJobs();
    fixture.sets->destroyAll();
    fixture.materials->destroyAll();
    return 0;
}
