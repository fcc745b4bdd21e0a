// Material definition files: each case is a fixture file loaded at once and through the resource
// loader (built on its I/O task, finalised by a frame of the main thread).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "materials/ModuleGlowFur.h"
#include "materials/ModuleTransparency.h"
#include "materials/ShaderPhong.h"
#include "support/MaterialFixture.h"

namespace {

using Ref = SPtrReference<Material>;

// Check compares a loaded material with this. A null pc expects GetParameter to find no "Shader
// Type", an empty modules string expects an empty list, and a null parameter skips the value
// comparison.
struct Expect {
    const char* pc;   // "Shader Type", or null for no PC shader
    const char* wii;  // "Shader Type Wii"
    // Order counts: "40" in the wii_section case means the Fur module (type 4) stands before
    // Transparency (type 0), as in its text. One character per module works for types 0 to 9.
    const char* modules;  // module types in list order, as digits
    const char* parameter = nullptr;
    const char* value = nullptr;
};

struct Case {
    const char* name;
    const char* text;
    Expect expect;
};

// Values are compared as the text GetParameter writes, so GlowIntensity = 2 is expected as
// "2.000000". The quoted colour ( 1 0 0 0.5 ) becomes 0x7FFF0000: alpha 0.5 * 255 = 127.5 is cut
// to 127 (0x7F) and red 1 gives 0xFF. In unknown_shader the 0.25 under Marble must not reach the
// Phong shader that replaces it, so DiffuseIntensity stays at 1.
const Case kCases[] = {
    {"full",
     "#Basic Material Properties\n{\nPropset = wood\nCollision Filter = \"(BulletNoClip)\"\n}\n"
     "#Mechanical Properties\n{\nSkipGlowInHunterSense = true\n}\n"
     "#Layer\n{\nDiffuseIntensity = 0.5\nWiiAmbientColor = 0xFF102030\n}\n"
     "#Glow\n{\nGlowIntensity = 2\n}\n",
     {"Layer", "LayerWii", "3", "GlowIntensity", "2.000000"}},
    {"lower_case_layer", "#Basic Material Properties\n{\n}\n#layer\n{\n}\n", {"Layer", "PhongWii", ""}},
    {"unknown_shader",
     "#Basic Material Properties\n{\n}\n#Marble\n{\nDiffuseIntensity = 0.25\n}\n#Glow\n{\nRadius = 0.9\n}\n",
     {"Phong", "PhongWii", "3", "DiffuseIntensity", "1.000000"}},
    {"one_section_defaults", "#Basic Material Properties\n{\nDoubleSided = true\nDiffuseColor = 0xFF00FF00\n}\n",
     {"Phong", "PhongWii", "", "DiffuseColor", "0xFF00FF00"}},
    {"one_section_alpha", "#Mechanical Properties\n{\nAlphaTestValue = 128\n}\n",
     {"Phong", "PhongWii", "0", "AlphaTestValue", "128"}},
    {"two_glow", "#Phong\n{\n}\n#Glow\n{\nGlowIntensity = 3\n}\n#Glow\n{\nRadius = 0.9\n}\n",
     {"Phong", "PhongWii", "3", "Radius", "0.900000"}},
    {"properties_only", "#Basic Material Properties\n{\n}\n#Mechanical Properties\n{\n}\n", {nullptr, "PhongWii", ""}},
    {"unquoted_colour", "#Basic Material Properties\n{\nDiffuseColor = (1 0 0 0.5)\n}\n", {"Phong", "PhongWii", "", "DiffuseColor", "0x1"}},
    {"quoted_colour", "#Basic Material Properties\n{\nDiffuseColor = \"( 1 0 0 0.5 )\"\n}\n",
     {"Phong", "PhongWii", "", "DiffuseColor", "0x7FFF0000"}},
    {"wii_section", "#Phong\n{\n}\n#XRAYWii\n{\nWiiCenter = 0.5\n}\n#Fur\n{\n}\n#Transparency\n{\n}\n",
     {"Phong", "XRAYWii", "40", "WiiCenter", "0.500000"}},
};

class MaterialFiles : public ::testing::Test {
protected:
    // Runs before each test, so a test can load any case by name. The wood set has to exist
    // because the "full" case names it as its Propset.
    void SetUp() override
    {
        fixture.write("propsets/wood.def", "#misc\n{\npriority = 3\n}\n");
        for (const Case& c : kCases) fixture.write(std::string("materials/test/") + c.name + ".mtl", c.text);
    }

    static std::string Get(Material& material, const char* name)
    {
        char text[tvk::kParameterTextSize];
        return material.GetParameter(name, text) ? std::string(text) : std::string("<none>");
    }
    // Both ways of loading go through the same checks, so a difference between them shows as a
    // failure that names the case and the way.
    static void Check(Material& material, const Case& c, const char* how)
    {
        SCOPED_TRACE(std::string(c.name) + " " + how);
        EXPECT_EQ(Get(material, "Shader Type"), c.expect.pc ? c.expect.pc : "<none>");
        EXPECT_EQ(Get(material, "Shader Type Wii"), c.expect.wii);
        std::string modules;
        for (ModuleBase* module : material.GetModulesList()) modules += char('0' + module->GetType());
        EXPECT_EQ(modules, c.expect.modules);
        if (c.expect.parameter) {
            EXPECT_EQ(Get(material, c.expect.parameter), c.expect.value);
        }
        // Every object holds a reference the base count covers.
        EXPECT_EQ(material.GetBaseCount(), 1 + (material.GetShader() ? 1 : 0) + (material.GetShaderWii() ? 1 : 0) +
                                               material.GetModulesList().GetCount());
    }

    tvk::test::MaterialFixture fixture;
};

TEST_F(MaterialFiles, EveryCaseLoadsAtOnce)
{
    for (const Case& c : kCases) {
        // Starts false, so a true afterwards proves that load wrote it.
        bool found = false;
        // The name is passed without ".mtl", although SetUp wrote the file with it.
        Ref material = fixture.materials->load((std::string("materials/test/") + c.name).c_str(), 0, &found);
        ASSERT_FALSE(material.isNull()) << c.name;
        EXPECT_TRUE(found) << c.name;
        Check(*material, c, "at once");
    }
}

TEST_F(MaterialFiles, EveryCaseLoadsThroughTheLoader)
{
    // Keeps every reference until the loads have ended, in the order of kCases, so that the same
    // index pairs a material with its case below.
    std::vector<Ref> loading;
    for (const Case& c : kCases) {
        Ref material = fixture.materials->loadAsync((std::string("materials/test/") + c.name).c_str(), 0, 0);
        ASSERT_FALSE(material.isNull()) << c.name;
        // The caller gets the shared material at once, still loading and without a Wii shader.
        // Nothing is moved into it before settle runs.
        EXPECT_TRUE(material->isLoading()) << c.name;
        EXPECT_EQ(material->GetShaderWii(), nullptr) << c.name;
        loading.push_back(material);
    }
    ASSERT_TRUE(fixture.settle());
    for (size_t i = 0; i < loading.size(); ++i) {
        EXPECT_FALSE(loading[i]->isLoading()) << kCases[i].name;
        Check(*loading[i], kCases[i], "through the loader");
        // The moved objects answer to the shared material.
        if (ShaderBaseWii* wii = loading[i]->GetShaderWii()) {
            EXPECT_EQ(wii->GetMaterial(), loading[i].get());
        }
        for (ModuleBase* module : loading[i]->GetModulesList()) EXPECT_EQ(module->GetMaterial(), loading[i].get());
    }
}

TEST_F(MaterialFiles, MaterialValuesOfTheFullCase)
{
    Ref material = fixture.materials->load("materials/test/full", 0);
    ASSERT_FALSE(material.isNull());
    // The property set is a file of its own and may still be loading, so its priority is read
    // after this.
    ASSERT_TRUE(fixture.settle());
    EXPECT_EQ(Get(*material, "Propset"), "wood");
    EXPECT_EQ(Get(*material, "Collision Filter"), "(BulletNoClip)");
    // BulletNoClip is bit value 8, set in both the low and the high 16 bits: 0x00080008.
    EXPECT_EQ(material->GetCollisionFilterFlags(), 8u | (8u << 16));
    EXPECT_TRUE(material->GetSkipGlowInHunterSense());
    EXPECT_EQ(material->GetMaterialProperties()->GetPriority(), 3);
    // The Wii shader took the recorded commands of the Layer section: only its own name counts.
    EXPECT_EQ(Get(*material, "WiiAmbientColor"), "0xFF102030");
    EXPECT_EQ(Get(*material, "DiffuseIntensity"), "0.500000");
}

TEST_F(MaterialFiles, AMissingFileFallsBackToTheMissingMaterial)
{
    // Starts true, so the false below proves that load cleared it.
    bool found = true;
    EXPECT_TRUE(fixture.materials->load("materials/test/absent", 0, &found).isNull());
    EXPECT_FALSE(found);
    EXPECT_TRUE(fixture.materials->loadAsync("materials/test/absent", 0, 0).isNull());

    // Until this file exists the calls above have nothing to fall back on and return null.
    // Afterwards the same calls return this material.
    fixture.write("materials/common/missing_material.mtl", "#Phong\n{\nDiffuseColor = 0xFFFF00FF\n}\n");
    // Capitals, backslashes and the extension are accepted here, although the file was written in
    // lower case with slashes.
    Ref missing = fixture.materials->load("Materials\\common\\missing_material.mtl", 0);
    ASSERT_FALSE(missing.isNull());
    EXPECT_EQ(fixture.materials->load("materials/test/absent", 0, &found).get(), missing.get());
    // A fallback is a usable reference, so a caller can tell it from the wanted material by this
    // flag, not by a null test.
    EXPECT_FALSE(found);
    EXPECT_EQ(fixture.materials->loadAsync("materials/test/absent", 0, 0).get(), missing.get());
}

TEST_F(MaterialFiles, AnUnreadableFileThroughTheLoaderEndsInTheErrorState)
{
    // The file must exist when loadAsync is called, since an absent one gives no loading material
    // at all. It is removed before the main thread settles the load.
    fixture.write("materials/test/vanishing.mtl", "#Phong\n{\n}\n");
    Ref material = fixture.materials->loadAsync("materials/test/vanishing", 0, 0);
    ASSERT_FALSE(material.isNull());
    std::filesystem::remove(fixture.harness.roots.data().path() / "materials/test/vanishing.mtl");
    tvk::platform::PathResolver::Invalidate();
    ASSERT_TRUE(fixture.settle());
    // The reference stays non-null after the failure. Users have to ask isError and expect no
    // shader.
    EXPECT_TRUE(material->isError());
    EXPECT_EQ(material->GetShader(), nullptr);
}

TEST_F(MaterialFiles, LongNamesAndValuesAreHandledWhole)
{
    // A value longer than 255 characters reaches the parameter whole; more than 100 commands in
    // the shader section all reach the Wii shader.
    std::string text = "#Basic Material Properties\n{\n}\n#Phong\n{\nDiffuseMap = \"materials\\" + std::string(300, 'd') + ".dds\"\n";
    // With DiffuseMap and WiiDiffuseColor this makes 152 commands in the section. The Wii colour
    // comes last, so it arrives only if none of the earlier commands used up the room.
    for (int i = 0; i < 150; ++i) text += "Filler" + std::to_string(i) + " = 1\n";
    text += "WiiDiffuseColor = 0xFF0000FF\n}\n";
    fixture.write("materials/test/long.mtl", text);
    Ref material = fixture.materials->load("materials/test/long", 0);
    ASSERT_FALSE(material.isNull());
    // The map name is read from the shader's own values, not through Get, whose text buffer has a
    // fixed size. The name is 10 + 300 + 4 = 314 characters long.
    auto* phong = dynamic_cast<ShaderPhong*>(material->GetShader());
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong->values().diffuse_map.name, "materials\\" + std::string(300, 'd') + ".dds");
    EXPECT_EQ(Get(*material, "WiiDiffuseColor"), "0xFF0000FF");

    // A name that does not fit the 260-character buffer is refused before anything is built.
    const std::string longName = "materials/" + std::string(300, 'n');
    // Set to true first, so that the refusal has to clear it. The name is 310 characters long.
    bool found = true;
    EXPECT_TRUE(Material::Create(longName.c_str(), false, 0, 0, &found).isNull());
    EXPECT_FALSE(found);
}

}  // namespace
