/*
 * Sets up the parameter tables of the glow and fur modules and the values worked out from them. A
 * table row ties a parameter name to a field of the values struct, with its form, its default and,
 * where another value depends on it, an effect function that recomputes that value. A new module
 * starts from the table's defaults, a copy from the values of its source. Code that writes such a
 * field directly must call the recompute function itself, as the two glow setters do.
 */
#include "materials/ModuleGlowFur.h"

#include "materials/ModuleTransparency.h"
#include "materials/ShaderLighting.h"
#include "materials/ShaderXRAY.h"

using tvk::ParamForm;
using tvk::ParamGroup;

// ---- ModuleGlow -------------------------------------------------------------------------------

tvk::ParamRows<ModuleGlow> ModuleGlow::Rows()
{
    using V = GlowValues;
    // Being static, the array is built once and stays valid after Rows returns. Two fields have no
    // row: hunter_sense_glow is set through SetIsHunterSenseGlow, and current_glow_color is
    // derived.
    static const tvk::ParamRow<ModuleGlow> rows[] = {
        {.name = "GlowDiffuseMap", .form = ParamForm::Texture, .texture = &V::glow_diffuse_map,
         .file = tvk::kDefaultWhiteTexture},
        {.name = "WiiGlowDiffuseMap", .form = ParamForm::Texture, .group = ParamGroup::Wii,
         .texture = &V::wii_glow_diffuse_map, .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "GlowIntensity", .number = &V::glow_intensity, .value = 1.0f, .effect = &UpdateCurrentGlowColor},
        {.name = "GlowColor", .form = ParamForm::Color, .color = &V::glow_color, .rgba = kDefaultXRayColor,
         .effect = &UpdateCurrentGlowColor},
        {.name = "Center", .number = &V::center, .value = 0.3f},
        {.name = "Radius", .number = &V::radius, .value = 0.6f},
        {.name = "DepthTest", .form = ParamForm::Bool, .flag = &V::depth_test},
        {.name = "StencilTest", .form = ParamForm::Bool, .flag = &V::stencil_test},
        {.name = "OnlyHunterSenseVisible", .form = ParamForm::Bool, .flag = &V::only_hunter_sense_visible},
        {.name = "Outline", .form = ParamForm::Bool, .flag = &V::outline},
    };
    return rows;
}

ModuleGlow::ModuleGlow(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
    // Must follow ApplyDefaults, so that the colour comes from the default intensity and colour
    // and not from the zero intensity the struct starts with.
    UpdateCurrentGlowColor(*this);
}

ModuleGlow::ModuleGlow(const ModuleGlow& source, const SPtrReference<Material>& material) : TableParameterObject(material)
{
    // The base was built with the new material, so the copy belongs to that one; only then are the
    // values taken from source.
    CopyFrom(source);
}

void ModuleGlow::SetGlowIntensity(float intensity)
{
    // This write bypasses the table and its effect, hence the explicit recompute on the next line.
    values().glow_intensity = intensity;
    UpdateCurrentGlowColor(*this);
}

void ModuleGlow::SetGlowColor(const COLOR& color)
{
    values().glow_color = color;
    UpdateCurrentGlowColor(*this);
}

// Static, so that its address fits the effect field of a row. It reads both intensity and colour,
// so a change to either has to end here.
void ModuleGlow::UpdateCurrentGlowColor(ModuleGlow& module)
{
    GlowValues& v = module.values();
    v.current_glow_color = tvk::CurrentColor(v.glow_intensity, v.glow_color);
}

// ---- ModuleFur --------------------------------------------------------------------------------

namespace {

// The FurTransparencyMode row passes this array with a mode_count of 2; a name added here needs
// that count raised too.
const char* const kFurModes[] = {"solid", "alpha"};

}  // namespace

tvk::ParamRows<ModuleFur> ModuleFur::Rows()
{
    using V = FurValues;
    static const tvk::ParamRow<ModuleFur> rows[] = {
        {.name = "FurDiffuseMap", .form = ParamForm::Texture, .texture = &V::fur_diffuse_map, .file = tvk::kDefaultWhiteTexture},
        {.name = "FurLength", .number = &V::fur_length, .value = 4.0f},
        {.name = "FurLayers", .form = ParamForm::Int, .integer = &V::fur_layers, .value = 20.0f},
        {.name = "FurTransparencyMode", .form = ParamForm::Mode, .integer = &V::fur_transparency_mode, .value = 1.0f,
         .modes = kFurModes, .mode_count = 2},
        {.name = "FurAlphaTestValue", .form = ParamForm::Int, .integer = &V::fur_alpha_test_value,
         .effect = &UpdateCurrentFurAlphaTestValue},
        {.name = "FurAlphaBlendValue", .number = &V::fur_alpha_blend_value, .value = 1.0f,
         .effect = &UpdateCurrentFurAlphaTestValue},
    };
    return rows;
}

ModuleFur::ModuleFur(const SPtrReference<Material>& material) : TableParameterObject(material) { ApplyDefaults(); }

ModuleFur::ModuleFur(const ModuleFur& source, const SPtrReference<Material>& material) : TableParameterObject(material)
{
    CopyFrom(source);
}

void ModuleFur::UpdateCurrentFurAlphaTestValue(ModuleFur& module)
{
    FurValues& v = module.values();
    v.current_fur_alpha_test_value = CurrentAlphaTestValue(v.fur_alpha_test_value, v.fur_alpha_blend_value);
}
