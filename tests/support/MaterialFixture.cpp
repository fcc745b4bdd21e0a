/*
 * Sets up the managers of a materials test on the harness's single loader once the default files
 * exist, and takes them down again before the harness goes.
 */
#include "support/MaterialFixture.h"

#include "files/FileObject.h"
#include "foundation/BuildSwitches.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "materials/ParameterRegistrations.h"

namespace tvk::test {

MaterialFixture::MaterialFixture()
{
    for (const char* name : {"materials/common/default_white.dds", "materials/common/default_norm.dds",
                             "materials/common/default_cube.dds", "materials/common/ps2/default_white.dds",
                             "materials/common/wii/default_white.wit"})
        write(name);
    write("propsets/default.def", "#misc\n{\npriority = 1\n}\n");
    textures = std::make_unique<TextureManager>(*harness.loader);
    textures->setRenderer(&renderer);
    sets = std::make_unique<MaterialPropertiesManager>(*harness.loader);
    materials = std::make_unique<MaterialManager>(*harness.loader);
    RegisterParameterObjectTypes();
}

MaterialFixture::~MaterialFixture()
{
    // Queued jobs are finished first, while the managers they may report to still exist.
    harness.loader->waitForCompleteAllJobs();
    sets->destroyAll();
    materials.reset();
    sets.reset();
    textures->destroyAll(true);
    textures.reset();
    DeleteParameterObjectTypes();
    // This and the build switches are global state that outlives the fixture, so both are reset
    // for the next test in the same process.
    g_saving_platform = 0;
    tvk::ResetBuildSwitches();
}

}  // namespace tvk::test
