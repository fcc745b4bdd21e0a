/*
 * Keeps the transparency parameters of a material and passes their consequences on to it. A named
 * parameter goes through the table, whose effects refresh the derived test value and layer, and
 * the test value also switches the alpha-test shader masks. SetParameter then has the material
 * update its transparency as a whole. The alpha-test formula is a free function because the fur
 * module uses it too.
 */
#include "materials/ModuleTransparency.h"

#include <algorithm>
#include <limits>

#include "materials/ShaderLighting.h"

using tvk::ParamForm;
using V = TransparencyValues;

namespace {

const char* const kModes[] = {"solid", "alpha", "add", "mul"};

}  // namespace

// Brings the test value from a scale of 255 to one of 1 and divides it by the blend value: 102
// with a blend value of 0.5 gives 0.8. A blend value that is zero, negative or not a number counts
// as 1.
float CurrentAlphaTestValue(int32_t test, float blend)
{
    constexpr double kByte = 255.0;
    constexpr double kLargest = std::numeric_limits<float>::max();
    // In double, a tiny or denormal blend value cannot overflow the quotient; only the result,
    // which may still exceed the float range, is clamped to it.
    const double divisor = blend > 0.0f ? double(blend) : 1.0;
    // The clamp has to come before the cast, as converting a double beyond the float range is
    // undefined in C++.
    return float(std::clamp(double(test) / divisor / kByte, -kLargest, kLargest));
}

tvk::ParamRows<ModuleTransparency> ModuleTransparency::Rows()
{
    static const tvk::ParamRow<ModuleTransparency> rows[] = {
        {.name = "TransparencyMode", .form = ParamForm::Mode, .integer = &V::transparency_mode, .modes = kModes,
         .mode_count = 4},
        {.name = "AlphaTestValue", .form = ParamForm::Int, .integer = &V::alpha_test_value,
         .effect = &UpdateCurrentAlphaTestValue},
        {.name = "AlphaBlendValue", .number = &V::alpha_blend_value, .value = 1.0f, .effect = &UpdateCurrentAlphaTestValue},
        {.name = "TransparencyLayer", .form = ParamForm::Int, .integer = &V::transparency_layer,
         .effect = &UpdateCurrentTransparencyLayer},
        {.name = "SortWithParticles", .form = ParamForm::Bool, .flag = &V::sort_with_particles},
        {.name = "DoubleSided", .form = ParamForm::Bool, .flag = &V::double_sided},
        {.name = "StencilMask", .form = ParamForm::Bool, .flag = &V::stencil_mask},
    };
    return rows;
}

ModuleTransparency::ModuleTransparency(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
}

ModuleTransparency::ModuleTransparency(const ModuleTransparency& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    CopyFrom(source);
}

bool ModuleTransparency::SetParameter(const char* name, const char* value)
{
    // An update of the material is due only after the base has accepted the value; a refused one
    // leaves the material alone.
    if (!TableParameterObject::SetParameter(name, value)) return false;
    if (Material* material = GetMaterial()) material->UpdateTransparency();
    return true;
}

// Either input can switch the alpha test, so both rows name this as their effect. A test value of
// 0 or less gives a result that is not above 0, which passes false for the masks.
void ModuleTransparency::UpdateCurrentAlphaTestValue(ModuleTransparency& module)
{
    V& v = module.values();
    v.current_alpha_test_value = CurrentAlphaTestValue(v.alpha_test_value, v.alpha_blend_value);
    if (Material* material = module.GetMaterial())
        material->SetShaderMaskF(tvk::mask::kAlphaTestVS, tvk::mask::kAlphaTestPS, v.current_alpha_test_value > 0.0f);
}

// Keeps the scaled layer in step with the integer parameter, which itself stays unscaled.
void ModuleTransparency::UpdateCurrentTransparencyLayer(ModuleTransparency& module)
{
    V& v = module.values();
    v.current_transparency_layer = float(v.transparency_layer) * kLayerScale;
}
