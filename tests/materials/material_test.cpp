// The material resource: its own parameters, modules, masks, copies, moving loaded data and the
// destroy-on-release rule, and the script class "Material".
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "materials/ModuleGlowFur.h"
#include "materials/ModuleTransparency.h"
#include "materials/ShaderPhong.h"
#include "script/ScriptBinding.h"
#include "support/MaterialFixture.h"
#include "support/ScriptTestClasses.h"

namespace {

using Ref = SPtrReference<Material>;

// Puts materials made by the fixture's manager through their life: parameters set by name as text,
// modules added and removed, copying, moving and release. Results are read back as text through
// Get or through typed getters. Reference counts run through the tests: the base count covers the
// manager and the shaders and modules the material owns, and a test's own handles come on top.
// MaterialScriptTest builds on the same fixture and makes the parameter calls from Lua.
class MaterialTest : public ::testing::Test {
protected:
    // Runs after the fixture member is built and before a test body, so the name "wood" already
    // has a file behind it when a test sets "Propset".
    MaterialTest() { fixture.write("propsets/wood.def", "#misc\n{\npriority = 5\n}\n"); }

    static std::string Get(Material& material, const char* name)
    {
        char text[tvk::kParameterTextSize];
        return material.GetParameter(name, text) ? std::string(text) : std::string("<none>");
    }

    // Handles local to a test body are gone before this member is destroyed, so they never outlive
    // the manager inside it.
    tvk::test::MaterialFixture fixture;
};

TEST_F(MaterialTest, ShaderTypesAreMadeOnceAndUnknownNamesKeepTheObject)
{
    Ref material = fixture.materials->createEmpty();
    // Without a shader the name itself is refused; it does not read back as an empty text.
    EXPECT_EQ(Get(*material, "Shader Type"), "<none>");
    ASSERT_TRUE(material->SetParameter("Shader Type", "Layer"));
    ShaderBase* layer = material->GetShader();
    EXPECT_EQ(Get(*material, "Shader Type"), "Layer");
    // Setting the type it already has must not rebuild the shader: the pointer taken above stays
    // valid and the base count stays 2, one for the manager and one for the shader.
    EXPECT_TRUE(material->SetParameter("Shader Type", "Layer"));
    EXPECT_EQ(material->GetShader(), layer);
    EXPECT_EQ(material->GetBaseCount(), 2);

    // A name no registered shader has keeps the old object and answers false.
    EXPECT_FALSE(material->SetParameter("Shader Type", "Marble"));
    EXPECT_EQ(material->GetShader(), layer);
    // The type is the position in the registration order, counted from 0: Phong, Trees, Grass,
    // Layer.
    EXPECT_EQ(material->GetShaderType(), 3);
    EXPECT_EQ(material->GetBaseCount(), 2);
    // PC and Wii shaders have separate registries, so the PC name "XRAY" is unknown here and only
    // "XRAYWii" creates an object.
    EXPECT_FALSE(material->SetParameter("Shader Type Wii", "XRAY"));
    EXPECT_EQ(material->GetShaderWii(), nullptr);
    EXPECT_TRUE(material->SetParameter("Shader Type Wii", "XRAYWii"));
    EXPECT_EQ(material->GetShaderTypeWii(), 2);
    EXPECT_EQ(material->GetBaseCount(), 3);
    EXPECT_EQ(material->GetReferenceCount(), material->GetBaseCount() + 1);  // + this test's reference
}

TEST_F(MaterialTest, OwnParametersOfTheMaterial)
{
    Ref material = fixture.materials->createEmpty();
    EXPECT_TRUE(material->SetParameter("Collision Filter", ""));
    EXPECT_EQ(material->GetCollisionFilterFlags(), 0u);
    EXPECT_TRUE(material->SetParameter("Collision Filter", "(PathgraphNoClip)"));
    // The one name also brings in the bot flag, giving 4 | 512 = 0x204. The same bits are repeated
    // in the upper half, so the result is 0x02040204.
    EXPECT_EQ(material->GetCollisionFilterFlags(), (4u | 512u) | ((4u | 512u) << 16));
    EXPECT_EQ(Get(*material, "Collision Filter"), "(BotNoClip PathgraphNoClip)");

    // "Propset" and "SkipGlowInHunterSense" apply their value and answer false.
    EXPECT_EQ(Get(*material, "Propset"), "default");
    EXPECT_FALSE(material->SetParameter("Propset", "wood"));
    EXPECT_EQ(Get(*material, "Propset"), "wood");
    // An empty name takes the property set away instead of going back to "default", so the read
    // below finds nothing.
    EXPECT_FALSE(material->SetParameter("Propset", ""));
    EXPECT_EQ(Get(*material, "Propset"), "<none>");
    // Upper case is accepted here, unlike the plain bool parameter "PS2ClampUV", which reads
    // "TRUE" as false.
    EXPECT_FALSE(material->SetParameter("SkipGlowInHunterSense", "TRUE"));
    EXPECT_TRUE(material->GetSkipGlowInHunterSense());
    EXPECT_EQ(Get(*material, "SkipGlowInHunterSense"), "true");

    material->CreateModule(ModuleBase::TRANSPARENCY);
    // The material has no shader, so the glow parameters below find their holder only because this
    // module exists first.
    material->CreateModule(ModuleBase::GLOW);
    material->SetParameterBool("DoubleSided", true);
    EXPECT_TRUE(material->GetDoubleSided());
    EXPECT_TRUE(material->GetParameterBool("DoubleSided"));
    // The float does not arrive unchanged: 0.12345 ends up as 0.123, so a value set this way can't
    // be compared exactly with the one passed in.
    material->SetParameterFloat("GlowIntensity", 0.12345f);
    EXPECT_FLOAT_EQ(material->GetModuleGlow()->GetGlowIntensity(), 0.123f);
    material->SetParameterInt("AlphaTestValue", 40);
    EXPECT_EQ(material->GetParameterInt("AlphaTestValue"), 40);
    material->SetParameterColor("GlowColor", COLOR(1.0f, 0.5f, 0.0f, 1.0f));
    // The digits run alpha, red, green, blue. Green is 0.5 * 255 = 127.5, cut down to 127, which
    // is 7F.
    EXPECT_EQ(Get(*material, "GlowColor"), "0xFFFF7F00");

    // Unknown names answer false, 0 and 0.0; long texts are read whole.
    EXPECT_FALSE(material->GetParameterBool("Nothing"));
    EXPECT_EQ(material->GetParameterInt("Nothing"), 0);
    EXPECT_EQ(material->GetParameterFloat("Nothing"), 0.0f);
    // A texture parameter keeps any text as its name, so it can carry 101 digits. Reading only the
    // first few would give a number that fits an int; the whole text is far out of range and ends
    // at the largest int.
    material->SetParameter("GlowDiffuseMap", ("1" + std::string(100, '0')).c_str());
    EXPECT_EQ(material->GetParameterInt("GlowDiffuseMap"), INT32_MAX);
}

TEST_F(MaterialTest, ModulesAreOnePerTypeAndKeepTheBaseCount)
{
    Ref material = fixture.materials->createEmpty();
    ModuleBase* glow = material->CreateModule(ModuleBase::GLOW);
    // Asking again hands back the existing module and adds no reference, so the base count stays
    // at 2.
    EXPECT_EQ(material->CreateModule(ModuleBase::GLOW), glow);
    EXPECT_EQ(material->GetModuleGlow(), glow);
    EXPECT_EQ(material->GetBaseCount(), 2);
    // Module ids run from 0 to 4. An id outside them gives null and must leave the base count
    // alone, or the material would wait for a reference that nobody holds.
    EXPECT_EQ(material->CreateModule(9), nullptr);
    EXPECT_EQ(material->GetBaseCount(), 2);
    EXPECT_TRUE(material->RemoveModule(ModuleBase::GLOW));
    EXPECT_FALSE(material->RemoveModule(ModuleBase::GLOW));
    EXPECT_EQ(material->GetModuleGlow(), nullptr);
    EXPECT_EQ(material->GetBaseCount(), 1);

    // The transparency copy follows the module and returns to the defaults without it.
    material->CreateModule(ModuleBase::TRANSPARENCY);
    material->SetParameter("TransparencyMode", "alpha");
    material->SetParameter("StencilMask", "true");
    EXPECT_EQ(material->GetTransparencyMode(), 1);
    EXPECT_TRUE(material->GetStencilMask());
    material->RemoveModule(ModuleBase::TRANSPARENCY);
    EXPECT_EQ(material->GetTransparencyMode(), 0);
    EXPECT_FALSE(material->GetStencilMask());
    // The blend value was not changed above, so this checks only that it still has its default of
    // 1.
    EXPECT_EQ(material->GetAlphaBlendValue(), 1.0f);
}

TEST_F(MaterialTest, ACopyHasItsOwnObjectsAndSharesThePropertySet)
{
    Ref source = fixture.materials->createEmpty();
    source->SetParameter("Shader Type", "Phong");
    source->SetParameter("Shader Type Wii", "LayerWii");
    source->CreateModule(ModuleBase::FUR);
    source->CreateModule(ModuleBase::GLOW);
    source->SetParameter("SpecularIntensity", "1");
    source->SetParameter("FurLength", "7");
    source->SetParameter("Propset", "wood");
    source->SetParameter("Collision Filter", "(MeshNoClip)");
    // Set only so that the copy can be seen not to take it over.
    source->SetFrameNumber(42);

    Ref copy = fixture.materials->createCopy(source);
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy->GetShader(), source->GetShader());
    EXPECT_NE(copy->GetShaderWii(), source->GetShaderWii());
    // The copied shader must point back to the copy. A pointer carried over unchanged would tie it
    // to the source.
    EXPECT_EQ(copy->GetShader()->GetMaterial(), copy.get());
    EXPECT_EQ(Get(*copy, "SpecularIntensity"), "1.000000");
    EXPECT_EQ(Get(*copy, "FurLength"), "7.000000");
    EXPECT_EQ(Get(*copy, "Shader Type Wii"), "LayerWii");
    EXPECT_EQ(copy->GetModulesList().GetCount(), 2);
    EXPECT_NE(copy->GetModuleFur(), source->GetModuleFur());
    EXPECT_EQ(copy->GetMaterialProperties().get(), source->GetMaterialProperties().get());
    EXPECT_EQ(copy->GetCollisionFilterFlags(), source->GetCollisionFilterFlags());
    EXPECT_EQ(copy->GetVertexShaderMaskF(), source->GetVertexShaderMaskF());
    EXPECT_EQ(copy->GetFraneNumber(), Material::kNoFrame);
    // One for the manager, two shaders and two modules.
    EXPECT_EQ(copy->GetBaseCount(), 5);
    EXPECT_EQ(copy->GetReferenceCount(), 6);  // the manager, four objects, this test
}

TEST_F(MaterialTest, AMaterialMarkedDestroyOnReleaseGoesAtItsBaseCount)
{
    fixture.loader().setForceDestroyResources(true);
    fixture.write("materials/test/plain.mtl", "#Phong\n{\n}\n#Glow\n{\n}\n");
    // Later counts are compared with this one, so materials the manager already holds do not
    // matter.
    int32_t before = fixture.materials->getCount();
    Ref material = fixture.materials->load("materials/test/plain", 0);
    ASSERT_FALSE(material.isNull());
    EXPECT_EQ(material->GetBaseCount(), 4);
    Ref second = material;
    // Marking alone destroys nothing while handles remain. With a base count of 4 and two handles
    // there are 6 references; the first reset leaves 5, the second leaves 4, and only then does
    // the material go.
    material->SetDestroy(true);
    EXPECT_EQ(fixture.materials->getCount(), before + 1);
    material.reset();
    EXPECT_EQ(fixture.materials->getCount(), before + 1);
    second.reset();  // only the manager and the material's own objects are left
    EXPECT_EQ(fixture.materials->getCount(), before);
    // The name has to go together with the object, or a lookup would return a material that no
    // longer exists.
    EXPECT_TRUE(fixture.materials->get("materials/test/plain", true).isNull());
}

TEST_F(MaterialTest, MovingLoadedDataRebindsEveryObject)
{
    Ref target = fixture.materials->createEmpty();
    // As a load job builds it: outside the manager.
    auto temporary = std::make_unique<Material>(false, 0);
    temporary->SetParameter("Shader Type", "Phong");
    temporary->SetParameter("Shader Type Wii", "PhongWii");
    temporary->CreateModule(ModuleBase::TRANSPARENCY);
    temporary->SetParameter("AlphaTestValue", "10");
    temporary->SetParameter("Propset", "wood");
    temporary->SetFrameNumber(3);
    // After the move both materials point at the same shaders and module. The mark has to be set
    // before the temporary is deleted, or its destructor would not leave them to the target.
    temporary->SetMoved();
    target->MoveMaterialData(*temporary);
    // The manager, two shaders and the transparency module.
    EXPECT_EQ(target->GetBaseCount(), 4);
    EXPECT_EQ(target->GetShader()->GetMaterial(), target.get());
    EXPECT_EQ(target->GetModuleTransparency()->GetMaterial(), target.get());
    EXPECT_EQ(target->GetAlphaTestValue(), 10);
    // The bit belongs to the alpha test, which the value 10 switched on in the temporary, so the
    // masks have to move along with the objects.
    EXPECT_EQ(target->GetVertexShaderMaskF() & 0x8, 0x8u);
    EXPECT_EQ(Get(*target, "Propset"), "wood");
    EXPECT_EQ(target->GetFraneNumber(), Material::kNoFrame);
    // The temporary keeps its pointers but no longer counts its objects' references; deleting it
    // (it is marked moved) leaves them alone.
    EXPECT_EQ(temporary->GetReferenceCount(), 0);
    temporary.reset();
    // Read once more after the deletion to show that the shader still exists and still belongs to
    // the target.
    EXPECT_EQ(target->GetShader()->GetMaterial(), target.get());
}

// ---- The script class ----------------------------------------------------------------------------

class MaterialScriptTest : public MaterialTest {
protected:
    // Publishes the material to Lua as the global "m". The shader and the module are added first
    // because the scripts use parameters such as SpecularPower, which need an object that holds
    // them.
    MaterialScriptTest()
    {
        material = fixture.materials->createEmpty();
        material->SetParameter("Shader Type", "Phong");
        material->CreateModule(ModuleBase::TRANSPARENCY);
        ScriptBinding<Material>::Push(state.L(), material.get(), false);
        lua_setglobal(state.L(), "m");
    }
    // Returns the script's results joined by commas, or the error message when the call fails, so
    // both kinds of case can be compared as text.
    std::string Run(const char* code) { return state.Run(code).text; }

    tvk::test::ScriptTestState state;
    // Destroyed before the Lua state, as members go in reverse order. The manager in the base
    // class outlives both and still holds the material behind "m".
    Ref material;
};

TEST_F(MaterialScriptTest, EveryMethodWorksAndChecksItsArguments)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    // The rows share one material and run in order: the second reads the 12 that the first wrote.
    // The text comes back as a second result because Lua strings can't be changed, so the buffer
    // argument keeps its content. The error rows cover missing, nil and wrongly typed arguments,
    // including the number 1 where a boolean is expected.
    const Case cases[] = {
        {"return m:SetParameter('SpecularPower', '12')", "true"},
        {"local buffer = 'unchanged'; local ok, v = m:GetParameter('SpecularPower', buffer); return ok, v, buffer",
         "true, 12.000000, unchanged"},
        {"return m:GetParameter('NoSuch', '')", "false, nil"},
        {"m:SetParameterBool('DoubleSided', true); return m:GetParameterBool('DoubleSided')", "true"},
        {"m:SetParameterInt('AlphaTestValue', 77); return m:GetParameterInt('AlphaTestValue')", "77"},
        {"m:SetParameterFloat('AlphaBlendValue', 0.5); return m:GetParameterFloat('AlphaBlendValue')", "0.5"},
        {"m:SetParameterColor('DiffuseColor', COLOR:new(1, 0, 0, 1)); return m:GetParameter('DiffuseColor', '')",
         "true, 0xFFFF0000"},
        {"return m:GetParameterBool('NoSuch'), m:GetParameterInt('NoSuch'), m:GetParameterFloat('NoSuch')",
         "false, 0, 0"},
        {"return m:GetParameter('SpecularPower')", "Material:GetParameter: Wrong params! Expected String and String!"},
        {"return m:SetParameter({}, 'x')", "Material:SetParameter: Wrong params! Expected String and String!"},
        {"return m:GetParameterBool()", "Material:GetParameterBool: Wrong param! Expected String!"},
        {"return m:SetParameterBool('DoubleSided', 1)", "Material:SetParameterBool: Wrong param! Expected String and Boolean!"},
        {"return m:GetParameterInt(nil)", "Material:GetParameterInt: Wrong param! Expected String!"},
        {"return m:SetParameterInt('x', 'y')", "Material:SetParameterInt: Wrong param! Expected String and Integer!"},
        {"return m:GetParameterFloat({})", "Material:GetParameterFloat: Wrong param! Expected String!"},
        {"return m:SetParameterFloat('x')", "Material:SetParameterFloat: Wrong param! Expected String and Number!"},
        {"return m:SetParameterColor('x', 3)", "Material:SetParameterColor: Wrong param! Expected String and COLOR!"},
    };
    for (const Case& c : cases) {
        const std::string result = Run(c.code);
        // Searches for the expected text instead of comparing the whole, since an error may carry
        // more than the message itself.
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.code << " -> " << result;
    }
    // Checks from the C++ side that values set by scripts reached the material and were not merely
    // echoed in Lua.
    EXPECT_TRUE(material->GetDoubleSided());
    EXPECT_EQ(material->GetAlphaTestValue(), 77);
}

}  // namespace
