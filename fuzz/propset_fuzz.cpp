// Fuzz target: a material property set file read at once, then every look-up of its rows and
// steps.
#include <string>

#include "files/MaterialPropertiesManager.h"
#include "foundation/CRC32.h"
#include "materials/MaterialProperties.h"
#include "support/MaterialFixture.h"

namespace {

// Runs inputs through one long-lived fixture: written as a file, loaded by name, queried, then
// cleared out before the next one. Query results are ignored, and inputs above 65536 bytes are
// skipped.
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
    fixture.write("propsets/fuzz.def", std::string(reinterpret_cast<const char*>(data), size));
    {
        // This reference ends with the block, before destroyAll runs.
        SPtrReference<MaterialProperties> set = fixture.sets->load("fuzz");
        if (!set.isNull()) {
            // The bound is inclusive, so the row equal to kEffectRows is asked for too.
            for (uint32_t row = 0; row <= MaterialProperties::kEffectRows; ++row) {
                set->GetDecal(row, -1);
                set->GetDecal(row, 0);
                set->GetHitParticle(row, -1);
                set->GetBulletHitSnd(row);
                set->GetBulletTimeHitSnd(row);
            }
            set->HasDecals();
            set->GetRandomStepParticle();
            float a, b, c, d, e;
            set->GetStepCameraShake(CalcStringCRC32("Dirt"), a, b, c, d, e);
            float decalSize = 0;
            TGAInfoStruct info;
            for (uint32_t type = 0; type < 18; ++type) set->GetRandomAlphaDecal(type, decalSize, info);
        }
    }
    fixture.loader().waitForCompleteAllJobs();
    // The next input reuses the name fuzz in this same static fixture, so a set left here could
    // answer for it.
    fixture.sets->destroyAll();
    fixture.materials->destroyAll();
    return 0;
}
