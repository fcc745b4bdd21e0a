// MaterialFixture: the setting of a materials test: fresh file roots, a resource loader, the
// texture manager over the texture renderer double, the material-property and material managers,
// and the parameter classes registered as a renderer registers them. The default textures and the
// "default" property set are written into the data root, so every default texture request is
// answered.
#pragma once

#include <memory>
#include <string>

#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "files/TextureManager.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace tvk::test {

class MaterialFixture {
public:
    MaterialFixture();
    ~MaterialFixture();
    MaterialFixture(const MaterialFixture&) = delete;
    MaterialFixture& operator=(const MaterialFixture&) = delete;

    void write(const std::string& relative, const std::string& text = "data") { harness.write(relative, text); }
    ResourceLoader& loader() { return *harness.loader; }
    // Runs the loader's frames until group 0 has nothing queued or in flight.
    bool settle() { return harness.settle(); }

    ManagerHarness harness;
    TestTextureRenderer renderer;
    std::unique_ptr<TextureManager> textures;
    std::unique_ptr<MaterialPropertiesManager> sets;
    std::unique_ptr<MaterialManager> materials;
};

}  // namespace tvk::test
