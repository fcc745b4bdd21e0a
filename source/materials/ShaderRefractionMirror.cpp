/*
 * Describes the parameters of the refraction and mirror shaders as two static tables and builds
 * the objects that hold them. Each row ties a parameter name to one field of the values struct
 * through a member pointer, with a default where one is given. Objects made for a material start
 * with ApplyDefaults, copies with CopyFrom, so a new parameter needs both a struct field and a row
 * here.
 */
#include "materials/ShaderRefractionMirror.h"

#include "materials/ShaderLighting.h"

using tvk::ParamForm;

tvk::ParamRows<ShaderRefraction> ShaderRefraction::Rows()
{
    using V = RefractionValues;
    // Static storage keeps the table alive after the function returns. The designated initialisers
    // must follow the order in which ParamRow declares its members.
    static const tvk::ParamRow<ShaderRefraction> rows[] = {
        {.name = "HeightMap", .form = ParamForm::Texture, .texture = &V::height_map, .file = tvk::kDefaultWhiteTexture},
        {.name = "NormalMap", .form = ParamForm::Texture, .texture = &V::normal_map, .file = tvk::kDefaultNormalTexture},
        {.name = "ReflectionMap", .form = ParamForm::Texture, .texture = &V::reflection_map, .file = tvk::kDefaultCubeTexture},
        {.name = "ParalaxIntensity", .number = &V::paralax_intensity},
        {.name = "RefractionIntensity", .number = &V::refraction_intensity, .value = 1.0f},
        {.name = "ReflectionIntensity", .number = &V::reflection_intensity},
        {.name = "ReflectionColor", .form = ParamForm::Color, .color = &V::reflection_color},
        {.name = "AdditiveReflection", .form = ParamForm::Bool, .flag = &V::additive_reflection},
        {.name = "FresnelReflection", .form = ParamForm::Bool, .flag = &V::fresnel_reflection},
    };
    return rows;
}

ShaderRefraction::ShaderRefraction(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
}

ShaderRefraction::ShaderRefraction(const ShaderRefraction& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    // The base has already been built for the new material, so the copy takes its values from the
    // source but not its material.
    CopyFrom(source);
}

tvk::ParamRows<ShaderMirror> ShaderMirror::Rows()
{
    using V = MirrorValues;
    // RefractionIntensity and MirrorIntensity have a row value of 1.0 although MirrorValues starts
    // them at 0, so the struct's initialisers are not the parameter defaults.
    static const tvk::ParamRow<ShaderMirror> rows[] = {
        {.name = "HeightMap", .form = ParamForm::Texture, .texture = &V::height_map, .file = tvk::kDefaultWhiteTexture},
        {.name = "NormalMap", .form = ParamForm::Texture, .texture = &V::normal_map, .file = tvk::kDefaultNormalTexture},
        {.name = "ParalaxIntensity", .number = &V::paralax_intensity},
        {.name = "RefractionIntensity", .number = &V::refraction_intensity, .value = 1.0f},
        {.name = "MirrorIntensity", .number = &V::mirror_intensity, .value = 1.0f},
        {.name = "MirrorColor", .form = ParamForm::Color, .color = &V::mirror_color},
        {.name = "AdditiveMirror", .form = ParamForm::Bool, .flag = &V::additive_mirror},
        {.name = "FresnelMirror", .form = ParamForm::Bool, .flag = &V::fresnel_mirror},
    };
    return rows;
}

ShaderMirror::ShaderMirror(const SPtrReference<Material>& material) : TableParameterObject(material) { ApplyDefaults(); }

ShaderMirror::ShaderMirror(const ShaderMirror& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    CopyFrom(source);
}
