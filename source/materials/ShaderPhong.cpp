/*
 * Describes the lit-surface shader's parameters as a table of rows over PhongValues, with effects
 * that run on the object whose value changed. Most effects are the shared LightingEffects
 * templates; two are local, one for the PS2 emissive colour and one for the normal map's mask
 * bits. Construction fills the values and then the colours derived from them, while copying starts
 * from another object's values. Current colours are stored results, so code that writes an
 * intensity or base colour directly must also run the matching effect.
 */
#include "materials/ShaderPhong.h"

#include "materials/ShaderLighting.h"

using tvk::LightingEffects;
using tvk::ParamForm;
using tvk::ParamGroup;
using Row = tvk::ParamRow<ShaderPhong>;
using V = PhongValues;

// Templates from LightingEffects are instantiated for ShaderPhong here, which works because
// PhongValues names its lighting fields as they expect; renaming such a field breaks the build.
// The private functions NormalMapChanged and UpdatePs2Emissive can be named because this is a
// member function.
tvk::ParamRows<ShaderPhong> ShaderPhong::Rows()
{
    using E = LightingEffects;
    // Ambient and diffuse intensity are given the value 1, and both specular powers 8.
    // PS2EmissiveIntensity and PS2EmissiveColor share an effect, so changing either refreshes the
    // stored result. PS2ReplaceColors needs no effect, as its flag is read when the colour is
    // asked for.
    static const Row rows[] = {
        {.name = "EmissiveIntensity", .number = &V::emissive_intensity, .effect = &E::Emissive<ShaderPhong>},
        {.name = "EmissiveColor", .form = ParamForm::Color, .color = &V::emissive_color, .effect = &E::Emissive<ShaderPhong>},
        {.name = "AmbientIntensity", .number = &V::ambient_intensity, .value = 1.0f, .effect = &E::Ambient<ShaderPhong>},
        {.name = "AmbientColor", .form = ParamForm::Color, .color = &V::ambient_color, .effect = &E::Ambient<ShaderPhong>},
        {.name = "DiffuseIntensity", .number = &V::diffuse_intensity, .value = 1.0f, .effect = &E::Diffuse<ShaderPhong>},
        {.name = "DiffuseColor", .form = ParamForm::Color, .color = &V::diffuse_color, .effect = &E::Diffuse<ShaderPhong>},
        {.name = "HeightMap", .form = ParamForm::Texture, .group = ParamGroup::PC, .texture = &V::height_map,
         .file = tvk::kDefaultWhiteTexture},
        {.name = "AmbientMap", .form = ParamForm::Texture, .group = ParamGroup::PC, .texture = &V::ambient_map,
         .file = tvk::kDefaultWhiteTexture, .effect = &E::AmbientMap<ShaderPhong>},
        {.name = "DiffuseMap", .form = ParamForm::Texture, .group = ParamGroup::PC, .texture = &V::diffuse_map,
         .file = tvk::kDefaultWhiteTexture},
        {.name = "NormalMap", .form = ParamForm::Texture, .group = ParamGroup::PC, .texture = &V::normal_map,
         .file = tvk::kDefaultNormalTexture, .effect = &NormalMapChanged},
        {.name = "ParalaxIntensityUV1", .number = &V::paralax_uv1, .effect = &E::Parallax<ShaderPhong>},
        {.name = "ParalaxIntensityUV2", .number = &V::paralax_uv2, .effect = &E::Parallax<ShaderPhong>},
        {.name = "DiffuseLeaking", .number = &V::diffuse_leaking},
        {.name = "SpecularIntensity", .number = &V::specular_intensity, .effect = &E::Specular<ShaderPhong>},
        {.name = "SpecularColor", .form = ParamForm::Color, .color = &V::specular_color, .effect = &E::Specular<ShaderPhong>},
        {.name = "SpecularPower", .number = &V::specular_power, .value = 8.0f},
        {.name = "SpecularFresnel", .number = &V::specular_fresnel},
        {.name = "ReenSpecularIntensity", .number = &V::reen_specular_intensity, .effect = &E::RimSpecular<ShaderPhong>},
        {.name = "ReenSpecularColor", .form = ParamForm::Color, .color = &V::reen_specular_color,
         .effect = &E::RimSpecular<ShaderPhong>},
        {.name = "ReenSpecularPower", .number = &V::reen_specular_power, .value = 8.0f},
        {.name = "ReenSpecularLeaking", .number = &V::reen_specular_leaking, .value = 1.0f},
        {.name = "ReflectionIntensity", .number = &V::reflection_intensity, .effect = &E::Reflection<ShaderPhong>},
        {.name = "ReflectionColor", .form = ParamForm::Color, .color = &V::reflection_color,
         .effect = &E::Reflection<ShaderPhong>},
        {.name = "ReflectionFresnel", .number = &V::reflection_fresnel},
        {.name = "PS2DiffuseMap", .form = ParamForm::Texture, .group = ParamGroup::PS2, .texture = &V::ps2_diffuse_map,
         .file = tvk::kDefaultPs2WhiteTexture},
        {.name = "PS2GlowMap", .form = ParamForm::Texture, .group = ParamGroup::PS2, .texture = &V::ps2_glow_map,
         .file = tvk::kDefaultPs2WhiteTexture},
        {.name = "PS2GlowIntensity", .number = &V::ps2_glow_intensity},
        {.name = "PS2GlowColor", .form = ParamForm::Color, .color = &V::ps2_glow_color},
        {.name = "PS2ReplaceColors", .form = ParamForm::Bool, .flag = &V::ps2_replace_colors},
        {.name = "PS2EmissiveIntensity", .number = &V::ps2_emissive_intensity, .effect = &UpdatePs2Emissive},
        {.name = "PS2EmissiveColor", .form = ParamForm::Color, .color = &V::ps2_emissive_color, .effect = &UpdatePs2Emissive},
        {.name = "PS2AmbientColor", .form = ParamForm::Color, .color = &V::ps2_ambient_color},
        {.name = "PS2DiffuseColor", .form = ParamForm::Color, .color = &V::ps2_diffuse_color},
        {.name = "PS2ClampUV", .form = ParamForm::Bool, .flag = &V::ps2_clamp_uv},
        {.name = "PS2TextureSharpness", .form = ParamForm::Int, .integer = &V::ps2_texture_sharpness},
    };
    return rows;
}

ShaderPhong::ShaderPhong(const SPtrReference<Material>& material) : LightingShader(material)
{
    // Comes first because both steps below compute from the values as they stand at that moment.
    ApplyDefaults();
    LightingEffects::AllCurrent(*this);
    // AllCurrent covers the six shared lighting colours but not the PS2 emissive one, which is
    // therefore derived separately.
    UpdatePs2Emissive(*this);
}

// The base is constructed with the new material before the body runs, so the object is already
// bound to it when the source's values are copied.
ShaderPhong::ShaderPhong(const ShaderPhong& source, const SPtrReference<Material>& material)
    : LightingShader(material)
{
    CopyFrom(source);
}

// Returns a reference into this object's own values: it must not outlive the object, and it shows
// later changes to the chosen colour. Toggling the flag does not redirect a reference already
// taken.
const COLOR& ShaderPhong::GetPS2CurrentEmissiveColor() const
{
    // Both candidates are kept up to date by their effects, so the choice needs no computation.
    return values().ps2_replace_colors ? values().ps2_current_emissive_color : values().current_emissive_color;
}

// Serves both as the effect of the two PS2 emissive rows and as a constructor step. It touches
// only the values, never the material, so it works without one.
void ShaderPhong::UpdatePs2Emissive(ShaderPhong& shader)
{
    V& v = shader.values();
    v.ps2_current_emissive_color = tvk::CurrentColor(v.ps2_emissive_intensity, v.ps2_emissive_color);
}

// Unlike the layered shader, which switches the normal map bits on for any file, this turns them
// on or off by comparing the file name with the default's.
void ShaderPhong::NormalMapChanged(ShaderPhong& shader)
{
    // The comparison ignores letter case: "materials\common\DEFAULT_NORM.DDS" still counts as the
    // default and clears the bits, while any other spelling, such as one with forward slashes,
    // sets them. Only the D mask is changed, and without a material nothing happens.
    if (Material* m = shader.GetMaterial())
        m->SetShaderMaskD(tvk::mask::kNormalMapVS, tvk::mask::kNormalMapPS,
                          strcasecmp(shader.values().normal_map.name.c_str(), tvk::kDefaultNormalTexture) != 0);
}
