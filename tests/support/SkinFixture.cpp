/*
 * Puts a small actor skin into a test's data root and loads it through the engine's own skin code.
 * WriteTestSkin writes definition files that name one another by path, then the meshes and
 * materials they point to, all through Write and WriteMesh. LoadedSkin asks for a skin by path and
 * lets its resources arrive before handing it out, so the files have to be written before that
 * call.
 */
#include "support/SkinFixture.h"

#include "platform/PathResolver.h"

namespace tvk::test {

SkinFixture::SkinFixture() = default;

void SkinFixture::Write(const std::string& relative, const std::string& text)
{
    meshes.materials.harness.roots.data().write(relative, text);
    // Comes after the write, so that path lookups from here on take the new file into account.
    platform::PathResolver::Invalidate();
}

void SkinFixture::WriteMesh(const std::string& relative, const std::vector<std::string>& blocks,
                            const std::string& material)
{
    MeshFileDescription description;
    float x = 0.0f;
    for (const std::string& block : blocks) {
        MeshDescription quad = QuadMesh(block, 0.5f, VECTOR3(x, 0.0f, 0.0f));
        quad.material = material;
        description.meshes.push_back(quad);
        x += 1.0f;
    }
    meshes.Write(relative, description);
}

void SkinFixture::WriteTestSkin(const std::string& skin_extra, const std::string& body_extra)
{
    // Each extra text lands after a closed section, so it has to open its own "#Name" section with
    // braces. "Empty" takes the place of a file name, and "plain" is a parameter with no value.
    Write("models/actors/skins/tester.def",
          "#General\n{\nBody = models\\actors\\bodies\\tester_body.def;\n}\n"
          "#Helmet\n{\nHelmet_1 = models\\actors\\parts\\helmet.def;\nHelmet_2 = models\\actors\\parts\\cap.def;\n"
          "Helmet_3 = Empty;\n}\n"
          "#Pack\n{\nPack_1 = models\\actors\\parts\\pack.def;\n}\n"
          "#CustomParams\n{\ngender = male;\nweight = 72.5;\nplain;\n}\n" +
              skin_extra);
    Write("models/actors/bodies/tester_body.def",
          "#General\n{\nMesh = models\\actors\\tester.msh;\nOriginalUniformMaterial = materials\\actors\\uniform.mtl;\n"
          "Head = models\\actors\\head_a.msh, models\\actors\\head_b.msh;\n}\n"
          "#UniformMaterials\n{\nUniformMaterial_green = materials\\actors\\uniform_green.mtl;\n"
          "UniformMaterial_grey = materials\\actors\\uniform_grey.mtl;\n"
          "UniformMaterial_sand = materials\\actors\\uniform_sand.mtl;\n}\n" +
              body_extra);
    Write("models/actors/parts/helmet.def", "#General\n{\nMesh = models\\actors\\helmet.msh;\n}\n");
    Write("models/actors/parts/cap.def", "#General\n{\nMesh = models\\actors\\cap.msh;\n}\n");
    Write("models/actors/parts/pack.def",
          "#General\n{\nMesh = models\\actors\\pack.msh;\nPin = pin_back;\nHiddenBodySections = 2, 33;\n}\n");
    // The "head" block here has the same name as the one block of head_a.msh and head_b.msh; a
    // change to one name must be made in all three.
    WriteMesh("models/actors/tester.msh", {"torso", "head"}, "materials\\actors\\uniform.mtl");
    WriteMesh("models/actors/head_a.msh", {"head"}, "materials\\actors\\uniform.mtl");
    WriteMesh("models/actors/head_b.msh", {"head"}, "materials\\actors\\uniform.mtl");
    WriteMesh("models/actors/helmet.msh", {"helmet"}, "materials\\actors\\uniform.mtl");
    WriteMesh("models/actors/cap.msh", {"cap"}, "materials\\actors\\uniform.mtl");
    WriteMesh("models/actors/pack.msh", {"pack"}, "materials\\actors\\uniform.mtl");
    for (const char* name : {"uniform", "uniform_green", "uniform_grey", "uniform_sand"})
        Write(std::string("materials/actors/") + name + ".mtl", "#Phong\n{\n}\n");
}

ActorSkin* SkinFixture::LoadedSkin(const char* path)
{
    ActorSkin* skin = ActorSkin::GetSkin(path);
    // An unreadable skin ends here, before anything is called on the null pointer.
    if (!skin) return nullptr;
    skin->LoadResources(0);
    meshes.settle();
    return skin;
}

}  // namespace tvk::test
