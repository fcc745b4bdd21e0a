// The parameter objects of materials: registries, value forms, defaults, mask effects, the
// platform filter, current colours and the module transforms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "files/FileObject.h"
#include "materials/Material.h"
#include "materials/ModuleGlowFur.h"
#include "materials/ModuleTransforms.h"
#include "materials/ModuleTransparency.h"
#include "materials/ParameterRegistrations.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderXRAY.h"
#include "materials/ShadersWii.h"
#include "support/MaterialFixture.h"

namespace {

using Ref = SPtrReference<Material>;

// Sets parameters by name as text and checks what follows from them: the text read back, shader
// mask bits, current colours, alpha test values and transform rows. Parameters belong to shaders
// and modules, so Make first attaches the objects a test needs. The type registries and
// g_saving_platform are shared by the whole process, and a test that changes them has to put them
// back before it ends.
class MaterialParameters : public ::testing::Test {
protected:
    // A material with the given PC and Wii shaders and every module.
    Ref Make(const char* pc = "Phong", const char* wii = "PhongWii")
    {
        Ref material = fixture.materials->createEmpty();
        // Null leaves that shader out, which the mask test uses to look at a PC shader without a
        // Wii one beside it.
        if (pc) material->SetParameter("Shader Type", pc);
        if (wii) material->SetParameter("Shader Type Wii", wii);
        // Ids 0 to 4 are the five module types. The UV transform (1) is created before the vertex
        // transform (2) and is therefore asked first for the name they share, "Speed".
        for (uint8_t type = 0; type < 5; ++type) material->CreateModule(type);
        return material;
    }
    // The buffer is read only after GetParameter has answered true; otherwise it would still be
    // uninitialised.
    std::string Get(Material& material, const char* name)
    {
        char text[tvk::kParameterTextSize];
        return material.GetParameter(name, text) ? std::string(text) : std::string("<unknown>");
    }

    tvk::test::MaterialFixture fixture;
};

TEST_F(MaterialParameters, RegistriesHoldTheFifteenTypesInOrderAndRefuseOthers)
{
    const char* pc[] = {"Phong", "Trees", "Grass", "Layer", "Refraction", "Mirror", "XRAY"};
    const char* wii[] = {"PhongWii", "LayerWii", "XRAYWii"};
    const char* modules[] = {"Transparency", "UV Transform", "Vertex Transform", "Glow", "Fur"};
    // An id is simply the position in the registration order, so reordering the registrations
    // would change which shader a number stands for.
    for (uint8_t id = 0; id < 7; ++id) EXPECT_STREQ(ShaderBase::GetShaderName(id), pc[id]);
    for (uint8_t id = 0; id < 3; ++id) EXPECT_STREQ(ShaderBaseWii::GetShaderName(id), wii[id]);
    for (uint8_t id = 0; id < 5; ++id) EXPECT_STREQ(ModuleBase::GetModuleName(id), modules[id]);

    EXPECT_EQ(ShaderBase::GetTypeByName("XRAY"), 6);
    // Type names must match in case, unlike parameter names. 255 is the answer for "no such type".
    EXPECT_EQ(ShaderBase::GetTypeByName("xray"), 255);
    EXPECT_EQ(ShaderBaseWii::GetTypeByName("Phong"), 255);
    EXPECT_EQ(ShaderBaseWii::GetTypeByName("PhongWii"), 0);

    // Unregistered ids answer null instead of reading past the lists.
    Ref material = fixture.materials->createEmpty();
    // 7 is the first id past the seven PC shaders; 3 and 5 below are the same edge for the Wii
    // shaders and the modules.
    EXPECT_EQ(ShaderBase::Create(7, material), nullptr);
    EXPECT_EQ(ShaderBase::Create(255, material), nullptr);
    EXPECT_EQ(ShaderBaseWii::Create(3, material), nullptr);
    EXPECT_EQ(ModuleBase::Create(5, material), nullptr);
    EXPECT_EQ(ShaderBase::GetShaderName(255), nullptr);
    EXPECT_EQ(ModuleBase::GetModuleName(200), nullptr);

    const char* const* names = nullptr;
    int count = 0;
    ShaderBase::FillCallback(names, count);
    ASSERT_EQ(count, 7);
    EXPECT_STREQ(names[6], "XRAY");
    tvk::DeleteParameterObjectTypes();
    // Both variables still hold the earlier answer, a list and the count 7, so null and 0
    // afterwards prove that the call writes them for an empty registry too.
    ShaderBase::FillCallback(names, count);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ShaderBase::Create(0, material), nullptr);
    EXPECT_EQ(ShaderBase::GetTypeByName("Phong"), 255);
    // Later tests in the same process need the types again, or creating a shader or module would
    // give null. The only assertion that can leave this test early stands before the deletion, so
    // the registries are not left empty.
    tvk::RegisterParameterObjectTypes();
}

TEST_F(MaterialParameters, EveryValueFormReadsBackAsWritten)
{
    Ref material = Make();
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    // The rows run in order on one material, so a later row starts from what an earlier one left.
    // The two-number colour, for example, gives 7F and 3F (127 and 63) for red and green and keeps
    // FF for blue and alpha. Likewise "TRUE" follows "true", so the false it reads back was really
    // written and is not a leftover.
    const Case cases[] = {
        // Colours: hex (with or without 0x, read back upper case without leading zeros), four and
        // two parenthesised numbers (two change r and g only).
        {"DiffuseColor", "0x7fff0000", "0x7FFF0000"},
        {"DiffuseColor", "FF00FF00", "0xFF00FF00"},
        {"DiffuseColor", "0x0000000A", "0xA"},
        {"DiffuseColor", "( 1 0 0 0.5 )", "0x7FFF0000"},
        {"AmbientColor", "( 0.5 0.25 )", "0xFF7F3FFF"},
        {"EmissiveColor", "nonsense", "0x0"},
        // Floats, ints and bools.
        {"SpecularPower", "16", "16.000000"},
        {"SpecularPower", "abc", "0.000000"},
        {"PS2TextureSharpness", "12", "12"},
        {"PS2TextureSharpness", "x", "0"},
        {"PS2ClampUV", "true", "true"},
        {"PS2ClampUV", "TRUE", "false"},
        {"PS2ClampUV", "1", "false"},
        // Modes: names in any case, digits, and an unknown name or -1 as -1 (always the number).
        {"TransparencyMode", "ADD", "2"},
        {"TransparencyMode", "3", "3"},
        {"TransparencyMode", "glass", "-1"},
        {"TransparencyMode", "-1", "-1"},
        {"TransformMode", "Rotate", "1"},
        {"FurTransparencyMode", "solid", "0"},
        // A texture that does not load is still reported by its name.
        {"HeightMap", "Materials\\nowhere\\missing.dds", "Materials\\nowhere\\missing.dds"},
        {"WiiGlossMap", "Materials\\wii\\absent.wit", "Materials\\wii\\absent.wit"},
    };
    for (const Case& c : cases) {
        // True means that the name was found, not that the value made sense: "nonsense", "abc" and
        // "glass" are accepted too and fall back to 0 or -1.
        EXPECT_TRUE(material->SetParameter(c.name, c.value)) << c.name << " = " << c.value;
        EXPECT_EQ(Get(*material, c.name), c.expected) << c.name << " = " << c.value;
    }
    // Names compare without regard to case.
    EXPECT_TRUE(material->SetParameter("specularpower", "2"));
    EXPECT_EQ(Get(*material, "SPECULARPOWER"), "2.000000");
    EXPECT_FALSE(material->SetParameter("NoSuchParameter", "1"));
    EXPECT_EQ(Get(*material, "NoSuchParameter"), "<unknown>");
}

TEST_F(MaterialParameters, ATextureNameLongerThanTheBufferIsNotWritten)
{
    Ref material = Make();
    const std::string longName(300, 'a');
    // Setting the long name succeeds; only reading it back into the fixed-size buffer is refused.
    EXPECT_TRUE(material->SetParameter("DiffuseMap", longName.c_str()));
    // The 64 extra bytes catch a write past the size GetParameter may use, so it shows up as a
    // changed byte and does not damage other memory.
    char text[tvk::kParameterTextSize + 64];
    std::memset(text, '#', sizeof text);
    EXPECT_FALSE(material->GetParameter("DiffuseMap", text));
    // The whole array is checked, so a partial copy or a lone terminating zero would be noticed as
    // well. ASSERT stops at the first changed byte instead of reporting hundreds.
    for (size_t i = 0; i < sizeof text; ++i) ASSERT_EQ(text[i], '#') << i;
    // A name that just fits is written whole.
    const std::string fits(tvk::kParameterTextSize - 1, 'b');
    material->SetParameter("DiffuseMap", fits.c_str());
    EXPECT_EQ(Get(*material, "DiffuseMap"), fits);
}

TEST_F(MaterialParameters, NewObjectsReportTheirDefaults)
{
    // A material has one PC and one Wii shader at a time, so the XRAY and Phong defaults need two
    // materials. The table below holds raw pointers, and these handles keep the objects alive.
    Ref material = Make("XRAY", "XRAYWii");
    Ref phong = Make();
    struct Case {
        Material* material;
        const char* name;
        const char* expected;
    };
    // Nothing has been set on these objects, so the values come from their creation. Default
    // textures differ by platform in folder and extension: dds, pst and wit.
    const Case cases[] = {
        {phong.get(), "SpecularPower", "8.000000"},
        {phong.get(), "ReenSpecularLeaking", "1.000000"},
        {phong.get(), "AmbientIntensity", "1.000000"},
        {phong.get(), "DiffuseColor", "0xFFFFFFFF"},
        {phong.get(), "DiffuseMap", "Materials\\common\\default_white.dds"},
        {phong.get(), "NormalMap", "Materials\\common\\default_norm.dds"},
        {phong.get(), "PS2DiffuseMap", "Materials\\common\\ps2\\default_white.pst"},
        {phong.get(), "WiiDiffuseMap", "Materials\\common\\wii\\default_white.wit"},
        {phong.get(), "TransparencyMode", "0"},
        {phong.get(), "AlphaBlendValue", "1.000000"},
        {phong.get(), "GlowColor", "0xFF7F1F00"},
        {phong.get(), "FurLayers", "20"},
        {phong.get(), "FurTransparencyMode", "1"},
        {phong.get(), "FurLength", "4.000000"},
        {material.get(), "XRAYColor", "0xFF7F1F00"},
        {material.get(), "Center", "0.300000"},
        {material.get(), "WiiCenter", "0.300000"},
        {material.get(), "WiiRadius", "0.600000"},
        {material.get(), "PS2XRAYDiffuseMap", "Materials\\common\\ps2\\default_white.pst"},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(*c.material, c.name), c.expected) << c.name;
}

TEST_F(MaterialParameters, LightingAndModuleParametersKeepTheMaterialsMasks)
{
    // The table names these files with backslashes and a capital M. They are written before a
    // material refers to them.
    fixture.write("materials/walls/brick_ao.dds");
    fixture.write("materials/walls/brick_norm.dds");
    // One field for each of the four masks read below: the vertex and pixel shader masks F, then
    // the vertex and pixel shader masks D.
    struct Bits {
        uint32_t vf, pf, vd, pd;
    };
    struct Case {
        const char* shader;
        const char* name;
        const char* value;
        Bits set;    // bits that must be set afterwards
        Bits clear;  // bits that must be clear afterwards
    };
    // An empty pair of braces checks nothing. The two specular intensities share vertex bit 0x20
    // but exclude each other in the pixel mask: one sets 0x4 and clears 0x8, the other does the
    // reverse. For the parallax, 0.001 still counts as on while 0.0009 counts as off.
    const Case cases[] = {
        {"Phong", "SpecularIntensity", "1", {0x20, 0x4, 0, 0}, {0, 0x8, 0, 0}},
        {"Phong", "ReenSpecularIntensity", "1", {0x20, 0x8, 0, 0}, {0, 0x4, 0, 0}},
        {"Phong", "ReflectionIntensity", "1", {0x40, 0x10, 0, 0}, {}},
        {"Phong", "ReflectionColor", "0x00000000", {}, {0x40, 0x10, 0, 0}},
        {"Phong", "ParalaxIntensityUV2", "0.001", {0x10, 0x2, 0x10, 0x2}, {}},
        {"Phong", "ParalaxIntensityUV2", "0.0009", {}, {0x10, 0x2, 0x10, 0x2}},
        {"Phong", "ParalaxIntensityUV1", "0.01", {0x10, 0x2, 0x10, 0x2}, {}},
        {"Phong", "AmbientMap", "Materials\\walls\\brick_ao.dds", {0, 0, 0x20, 0x4}, {}},
        {"Phong", "AmbientMap", "MATERIALS\\Common\\DEFAULT_WHITE.dds", {}, {0, 0, 0x20, 0x4}},
        {"Phong", "NormalMap", "Materials\\walls\\brick_norm.dds", {0, 0, 0x80, 0x20}, {}},
        {"Phong", "AlphaTestValue", "128", {0x8, 0x1, 0, 0}, {}},
        {"Phong", "AlphaTestValue", "0", {}, {0x8, 0x1, 0, 0}},
        {"Layer", "SpecularColor", "0x00000000", {}, {0x20, 0x4, 0, 0}},
        {"Layer", "NormalMap1", "Materials\\walls\\brick_norm.dds", {0, 0, 0x80, 0x20}, {}},
    };
    for (const Case& c : cases) {
        // A new material for each row, so bits set by one row can't satisfy or spoil the next.
        Ref material = Make(c.shader, nullptr);
        // Rows that expect cleared bits must first have them set, or they would pass without the
        // parameter doing anything. Here 1 switches the parallax on before 0.0009 has to switch it
        // off.
        if (std::string(c.value) == "0.0009") material->SetParameter(c.name, "1");
        // With intensity 1 the reflection bits are on, so the black colour in the row has to be
        // what clears them. The bits depend on intensity and colour together.
        if (std::string(c.name) == "ReflectionColor") material->SetParameter("ReflectionIntensity", "1");
        // Only the alpha test row has the exact text "0"; it starts from 255 so that 0 has bits to
        // clear.
        if (std::string(c.value) == "0") material->SetParameter(c.name, "255");
        // The capital "MA" picks out the row with the default white texture in odd spelling. A
        // real ambient map is loaded first, and the default then has to clear its bits although
        // its name is written in another case.
        if (std::string(c.name).find("AmbientMap") == 0 && c.value[0] == 'M' && c.value[1] == 'A')
            material->SetParameter(c.name, "Materials\\walls\\brick_ao.dds");
        ASSERT_TRUE(material->SetParameter(c.name, c.value)) << c.name;
        const uint32_t vf = material->GetVertexShaderMaskF(), pf = material->GetPixelShaderMaskF();
        const uint32_t vd = material->GetVertexShaderMaskD(), pd = material->GetPixelShaderMaskD();
        // Only the listed bits are compared, since the masks hold others as well. For 0x20, a mask
        // of 0xF01A0 gives 0x20 and passes; a field of 0 always passes.
        EXPECT_EQ(vf & c.set.vf, c.set.vf) << c.name << " " << c.value;
        EXPECT_EQ(pf & c.set.pf, c.set.pf) << c.name << " " << c.value;
        EXPECT_EQ(vd & c.set.vd, c.set.vd) << c.name << " " << c.value;
        EXPECT_EQ(pd & c.set.pd, c.set.pd) << c.name << " " << c.value;
        EXPECT_EQ(vf & c.clear.vf, 0u) << c.name << " " << c.value;
        EXPECT_EQ(pf & c.clear.pf, 0u) << c.name << " " << c.value;
        EXPECT_EQ(vd & c.clear.vd, 0u) << c.name << " " << c.value;
        EXPECT_EQ(pd & c.clear.pd, 0u) << c.name << " " << c.value;
        // The constructor-only bits never change.
        EXPECT_EQ(vf & 0xF0180u, 0xF0180u);
        EXPECT_EQ(pf & 0xF0060u, 0xF0060u);
    }

    // A new Phong shader clears the ambient and normal map bits (its defaults are the white and
    // flat textures); a new Layer shader sets the layer and normal map bits at once.
    Ref phong = Make("Phong", nullptr);
    EXPECT_EQ(phong->GetVertexShaderMaskD(), 0xF0000u);
    EXPECT_EQ(phong->GetPixelShaderMaskD(), 0xF0000u);
    Ref layer = Make("Layer", nullptr);
    // The sums are 0xF0088 here and 0xF0021 for the pixel mask. 0x80 and 0x20 are the normal map
    // bits from the table, set although no normal map was given.
    EXPECT_EQ(layer->GetVertexShaderMaskD(), 0xF0000u | 0x8 | 0x80);
    EXPECT_EQ(layer->GetPixelShaderMaskD(), 0xF0000u | 0x1 | 0x20);
    // On a Phong shader these two bits appear with an alpha test value; a Layer shader has them
    // although none was set.
    EXPECT_EQ(layer->GetVertexShaderMaskF() & 0x8, 0x8u);
    EXPECT_EQ(layer->GetPixelShaderMaskF() & 0x1, 0x1u);
}

TEST_F(MaterialParameters, TheSavingPlatformFiltersTexturesByGroup)
{
    struct Case {
        uint32_t platform;
        const char* name;
        bool offered;
    };
    // Platform 0 filters nothing, and 1, 2 and 4 each leave one of the three diffuse maps. The
    // group does not follow from the prefix alone: GlowDiffuseMap has none and is still offered on
    // platform 2, while WiiGlowDiffuseMap is not.
    const Case cases[] = {
        {0, "DiffuseMap", true},    {0, "PS2DiffuseMap", true},  {0, "WiiDiffuseMap", true},
        {1, "DiffuseMap", true},    {1, "PS2DiffuseMap", false}, {1, "WiiDiffuseMap", false},
        {2, "DiffuseMap", false},   {2, "PS2DiffuseMap", true},  {2, "WiiDiffuseMap", false},
        {4, "DiffuseMap", false},   {4, "PS2DiffuseMap", false}, {4, "WiiDiffuseMap", true},
        {4, "WiiGlowDiffuseMap", true}, {2, "WiiGlowDiffuseMap", false}, {2, "GlowDiffuseMap", true},
        {2, "PS2GlowMap", true},    {1, "HeightMap", true},
        // Other forms are never filtered.
        {2, "WiiAmbientColor", true}, {4, "SpecularPower", true},
    };
    Ref material = Make();
    for (const Case& c : cases) {
        g_saving_platform = c.platform;
        // Starts empty because a filtered parameter is not read, yet the text is still passed to
        // SetParameter below.
        char text[tvk::kParameterTextSize] = "";
        EXPECT_EQ(material->GetParameter(c.name, text), c.offered) << c.platform << " " << c.name;
        // Writes back the text just read, so an offered parameter keeps its value for the
        // following rows. Reading and writing have to apply the same filter.
        EXPECT_EQ(material->SetParameter(c.name, text), c.offered) << c.platform << " " << c.name;
    }
    // The variable is global; left at 4 it would hide the PC and PS2 textures from later tests.
    g_saving_platform = 0;
}

TEST_F(MaterialParameters, CurrentColoursAreIntensityTimesColourWithAlphaOne)
{
    Ref xray = Make("XRAY", "PhongWii");
    xray->SetParameter("XRAYColor", "( 1 0 0 0.5 )");
    xray->SetParameter("XRAYIntensity", "0.5");
    // The cast is correct only because Make was asked for "XRAY". Red is 0.5 * 1 = 0.5, and alpha
    // is 1 although the colour was given with 0.5.
    const COLOR& current = static_cast<ShaderXRAY*>(xray->GetShader())->GetCurrentXRAYColor();
    EXPECT_FLOAT_EQ(current.r, 0.5f);
    EXPECT_FLOAT_EQ(current.g, 0.0f);
    EXPECT_FLOAT_EQ(current.a, 1.0f);

    // Here the intensity is set before the colour, the other way round than above, so setting
    // either one has to update the product: 2 * 0.5 = 1 and 2 * 0.25 = 0.5.
    xray->SetParameter("WiiEmissiveIntensity", "2");
    xray->SetParameter("WiiEmissiveColor", "( 0.5 0.25 0 0 )");
    const COLOR& emissive = static_cast<ShaderPhongWii*>(xray->GetShaderWii())->GetCurrentEmissiveColor();
    EXPECT_FLOAT_EQ(emissive.r, 1.0f);
    EXPECT_FLOAT_EQ(emissive.g, 0.5f);
    EXPECT_FLOAT_EQ(emissive.b, 0.0f);
    EXPECT_FLOAT_EQ(emissive.a, 1.0f);

    Ref phong = Make();
    phong->SetParameter("PS2EmissiveIntensity", "1");
    auto* shader = static_cast<ShaderPhong*>(phong->GetShader());
    // The PS2 product is already worked out while the switch is off, so PS2ReplaceColors only
    // chooses which colour the getter returns.
    EXPECT_FLOAT_EQ(shader->values().ps2_current_emissive_color.g, 1.0f);
    EXPECT_FLOAT_EQ(shader->GetCurrentEmissiveColor().r, 0.0f);
    EXPECT_FLOAT_EQ(shader->GetCurrentEmissiveColor().a, 1.0f);
    EXPECT_FLOAT_EQ(shader->GetPS2CurrentEmissiveColor().r, 0.0f);  // PS2 colours not replaced
    phong->SetParameter("PS2ReplaceColors", "true");
    EXPECT_FLOAT_EQ(shader->GetPS2CurrentEmissiveColor().r, 1.0f);

    phong->SetParameter("GlowIntensity", "2");
    phong->SetParameter("GlowColor", "( 0.25 0.5 0 0 )");
    // 2 * 0.25 = 0.5 and 2 * 0.5 = 1; the alpha of 0 in the text is ignored.
    const COLOR& glow = phong->GetModuleGlow()->GetCurrentGlowColor();
    EXPECT_FLOAT_EQ(glow.r, 0.5f);
    EXPECT_FLOAT_EQ(glow.g, 1.0f);
    EXPECT_FLOAT_EQ(glow.a, 1.0f);
}

TEST_F(MaterialParameters, TransparencyDerivesItsCurrentValuesAndNeverDividesByZero)
{
    Ref material = Make();
    material->SetParameter("AlphaTestValue", "128");
    EXPECT_FLOAT_EQ(material->GetCurrentAlphaTestValue(), 128.0f / 255.0f);
    material->SetParameter("AlphaBlendValue", "0.5");
    // A smaller blend value raises the threshold: 128 / 0.5 / 255 is about 1.004, and the result
    // is not limited to 1.
    EXPECT_FLOAT_EQ(material->GetCurrentAlphaTestValue(), 128.0f / 0.5f / 255.0f);
    // "nonsense" reads as 0. Zero and negative values count as a blend of 1, which gives the plain
    // 128 / 255 again.
    for (const char* blend : {"0", "-2", "nonsense"}) {
        material->SetParameter("AlphaBlendValue", blend);
        EXPECT_TRUE(std::isfinite(material->GetCurrentAlphaTestValue())) << blend;
        EXPECT_FLOAT_EQ(material->GetCurrentAlphaTestValue(), 128.0f / 255.0f) << blend;
    }
    material->SetParameter("FurAlphaTestValue", "51");
    material->SetParameter("FurAlphaBlendValue", "0");
    // 51 / 255 = 0.2, with the blend value of 0 counted as 1.
    EXPECT_FLOAT_EQ(material->GetModuleFur()->GetCurrentFurAlphaTestValue(), 0.2f);
    material->SetParameter("TransparencyLayer", "4095");
    // The current value is scaled so that 4095 becomes 1, while the getter below still returns the
    // number that was set.
    EXPECT_FLOAT_EQ(material->GetCurrentTransparencyLayer(), 1.0f);
    EXPECT_EQ(material->GetTransparencyLayer(), 4095);
}

TEST_F(MaterialParameters, TheAlphaTestValueIsFiniteForEveryBlendValue)
{
    // Blend values from tiny to huge, denormal, infinite and not a number, for the transparency's
    // test value and for the fur's: test ÷ blend ÷ 255 where that fits a float, else the largest
    // float of its sign; a blend value that is not above 0 counts as 1.
    constexpr double kLargest = FLT_MAX;
    struct Case {
        const char* test;
        const char* blend;
        // Kept as double so that the expectation does not itself overflow on the way.
        double expected;
    };
    // The first row shows why the order of division matters: 128 / 1e-38 is 1.28e40 and too big
    // for a float, while the full result of about 5e37 fits. With 1.4e-45 even the full result,
    // about 7e44, is too big and becomes the largest float. The blend is written as a float before
    // it is widened, because the material holds the rounded denormal and not the exact decimal.
    const Case cases[] = {
        {"128", "1e-38", 128.0 / 255.0 / double(1e-38f)},  // denormal; the float quotient overflows
        {"128", "1e-30", 128.0 / 255.0 / double(1e-30f)},
        {"255", "1.4e-45", kLargest},  // the smallest denormal
        {"-255", "1.4e-45", -kLargest},
        {"128", "3e38", 128.0 / 255.0 / double(3e38f)},
        {"128", "inf", 0.0},
        {"128", "-inf", 128.0 / 255.0},
        {"128", "nan", 128.0 / 255.0},
        {"128", "-1e-38", 128.0 / 255.0},
    };
    Ref material = Make();
    for (const Case& c : cases) {
        const std::string what = std::string(c.test) + " / " + c.blend;
        material->SetParameter("AlphaTestValue", c.test);
        material->SetParameter("AlphaBlendValue", c.blend);
        material->SetParameter("FurAlphaTestValue", c.test);
        material->SetParameter("FurAlphaBlendValue", c.blend);
        const float transparency = material->GetCurrentAlphaTestValue();
        const float fur = material->GetModuleFur()->GetCurrentFurAlphaTestValue();
        // Needed besides the comparison below: EXPECT_FLOAT_EQ works with neighbouring float
        // values and would accept infinity as equal to the largest float.
        EXPECT_TRUE(std::isfinite(transparency)) << what;
        EXPECT_TRUE(std::isfinite(fur)) << what;
        EXPECT_FLOAT_EQ(transparency, float(c.expected)) << what;
        EXPECT_FLOAT_EQ(fur, float(c.expected)) << what;
    }
}

TEST_F(MaterialParameters, UVTransformRowsFollowTheModeAndTime)
{
    Ref material = Make();
    auto* uv = material->GetModuleUVTransform();
    // The rows carry this factor in x and y, so an identity transform has k on the diagonal and
    // not 1.
    const float k = 1.0f / 2048.0f;
    VECTOR4 row0, row1;
    // Captures the rows by reference and so checks whatever the latest GetUVTransform call left in
    // them.
    auto expectRows = [&](const VECTOR4& a, const VECTOR4& b, const char* what) {
        constexpr float kTolerance = 1e-5f;
        // The x and y terms are about 0.0005, so their tolerance shrinks by the same factor; a
        // plain 1e-5 would allow an error of two percent. The offsets in w are not scaled and use
        // it as it is.
        EXPECT_NEAR(row0.x, a.x, kTolerance * k) << what;
        EXPECT_NEAR(row0.y, a.y, kTolerance * k) << what;
        EXPECT_EQ(row0.z, 0.0f) << what;
        EXPECT_NEAR(row0.w, a.w, kTolerance) << what;
        EXPECT_NEAR(row1.x, b.x, kTolerance * k) << what;
        EXPECT_NEAR(row1.y, b.y, kTolerance * k) << what;
        EXPECT_NEAR(row1.w, b.w, kTolerance) << what;
    };
    // Rotation about (U, V) = (3, 1) at speed 0.25: identity at t = 0, 4, 8; at t = 1 the quarter
    // turn u' = v + (U - V), v' = -u + (U + V).
    material->SetParameter("TransformMode", "rotate");
    material->SetParameter("Param U", "3");
    material->SetParameter("Param V", "1");
    material->SetParameter("Speed", "0.25");
    // A speed of 0.25 makes one full turn in 4 units of time, so these times all land on the
    // starting position.
    for (float t : {0.0f, 4.0f, 8.0f}) {
        uv->GetUVTransform(t, row0, row1);
        expectRows({k, 0, 0, 0}, {0, k, 0, 0}, "rotate identity");
    }
    uv->GetUVTransform(1.0f, row0, row1);
    // The offsets are 3 - 1 = 2 and 3 + 1 = 4. The centre stays where it is: (3, 1) gives u' = 1 +
    // 2 = 3 and v' = -3 + 4 = 1.
    expectRows({0, k, 0, 2.0f}, {-k, 0, 0, 4.0f}, "quarter turn");

    // Shift with U = 2, V = 0, S = 0.5: at t = 0.25 the offsets are -0.25 and 0.
    material->SetParameter("TransformMode", "shift");
    material->SetParameter("Param U", "2");
    material->SetParameter("Param V", "0");
    material->SetParameter("Speed", "0.5");
    uv->GetUVTransform(0.25f, row0, row1);
    // The u offset is 2 * 0.5 * 0.25 = 0.25 with its sign reversed; V = 0 leaves v in place.
    expectRows({k, 0, 0, -0.25f}, {0, k, 0, 0.0f}, "shift");

    // Scale with U = 3, S = 1: the u factor is 2 at t = 0 and 3 at t = 0.75.
    material->SetParameter("TransformMode", "scale");
    material->SetParameter("Param U", "3");
    material->SetParameter("Speed", "1");
    uv->GetUVTransform(0.0f, row0, row1);
    EXPECT_NEAR(row0.x, 2.0f * k, 1e-6f * k);
    uv->GetUVTransform(0.75f, row0, row1);
    EXPECT_NEAR(row0.x, 3.0f * k, 1e-6f * k);

    // Speed 0 and mode "none" give the identity rows; an unknown mode leaves the rows alone.
    material->SetParameter("Speed", "0");
    // The mode is still "scale" with U = 3, so the identity rows come from the speed of 0 alone.
    uv->GetUVTransform(0.3f, row0, row1);
    expectRows({k, 0, 0, 0}, {0, k, 0, 0}, "speed 0");
    material->SetParameter("TransformMode", "wobble");
    // Marks the rows with values no transform here produces, so that a write under the unknown
    // mode would show.
    row0 = VECTOR4(7, 7, 7, 7);
    row1 = VECTOR4(9, 9, 9, 9);
    uv->GetUVTransform(0.3f, row0, row1);
    EXPECT_EQ(row0.x, 7.0f);
    EXPECT_EQ(row1.w, 9.0f);

    // The UV transform answers "Speed" first (modules are asked in list order).
    ModuleVertexTransform* vertex = material->GetModuleVertexTransform();
    // Set on the module itself, because through the material the name would reach the UV
    // transform. "Amplitude" below can go through the material.
    vertex->SetParameter("Speed", "2");
    material->SetParameter("Amplitude", "1000");
    VECTOR4 wave;
    vertex->GetVertexTransform(3.0f, wave);
    // Time and speed multiply to 3 * 2 = 6, in x and again in z. The UV transform's speed is still
    // 0, so a mix-up of the two modules would give 0 here.
    EXPECT_FLOAT_EQ(wave.x, 6.0f);
    EXPECT_FLOAT_EQ(wave.y, 0.01f);
    EXPECT_FLOAT_EQ(wave.z, 6.0f);
    EXPECT_FLOAT_EQ(wave.w, 0.02f);
}

}  // namespace
