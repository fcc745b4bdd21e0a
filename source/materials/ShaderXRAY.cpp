/*
 * Builds the PC X-ray parameter object from a table of its values. The current colour has no row:
 * it is derived from intensity and colour, and the rows of those two carry the function that
 * recomputes it.
 */
#include "materials/ShaderXRAY.h"

#include "materials/ShaderLighting.h"

using tvk::ParamForm;
using V = XRayValues;

tvk::ParamRows<ShaderXRAY> ShaderXRAY::Rows()
{
    // The instantiation must name this class, since a row's effect receives the owner by its own
    // type.
    constexpr auto kUpdate = &UpdateCurrentXRayColor<ShaderXRAY>;
    static const tvk::ParamRow<ShaderXRAY> rows[] = {
        {.name = "XRAYDiffuseMap", .form = ParamForm::Texture, .texture = &V::diffuse_map, .file = tvk::kDefaultWhiteTexture},
        {.name = "PS2XRAYDiffuseMap", .form = ParamForm::Texture, .texture = &V::ps2_diffuse_map,
         .file = tvk::kDefaultPs2WhiteTexture},
        {.name = "XRAYIntensity", .number = &V::intensity, .value = 1.0f, .effect = kUpdate},
        {.name = "XRAYColor", .form = ParamForm::Color, .color = &V::color, .rgba = kDefaultXRayColor, .effect = kUpdate},
        {.name = "Center", .number = &V::center, .value = 0.3f},
        {.name = "Radius", .number = &V::radius, .value = 0.6f},
        {.name = "DepthTest", .form = ParamForm::Bool, .flag = &V::depth_test},
        {.name = "StencilTest", .form = ParamForm::Bool, .flag = &V::stencil_test},
        {.name = "OnlyHunterSenseVisible", .form = ParamForm::Bool, .flag = &V::only_hunter_sense_visible},
    };
    return rows;
}

ShaderXRAY::ShaderXRAY(const SPtrReference<Material>& material) : XRayParameterObject(material)
{
    ApplyDefaults();
    // Comes after ApplyDefaults, because it reads the intensity and colour set up there; the rows
    // give 1.0 and (0.5, 0.125, 0, 1).
    UpdateCurrentXRayColor(*this);
}

ShaderXRAY::ShaderXRAY(const ShaderXRAY& source, const SPtrReference<Material>& material)
    : XRayParameterObject(material)
{
    CopyFrom(source);
}
