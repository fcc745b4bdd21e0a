/*
 * Describes the layered ground shader's parameters as one table, each row tying a parameter name
 * to a field of LayerValues and, where a change has consequences, to an effect function. An effect
 * receives the changed object, reads its values, and refreshes a derived colour or switches mask
 * bits on the object's Material. One constructor starts from the defaults, the other from an
 * existing object, and the indexed getters hand out the texture pointers held in the values.
 */
#include "materials/ShaderLayer.h"

#include "materials/ShaderLighting.h"

using tvk::LightingEffects;
using tvk::ParamForm;
using tvk::ParamGroup;
using Row = tvk::ParamRow<ShaderLayer>;
using V = LayerValues;

// Fields are given as pointers to members and effects as functions taking the object, so this
// single table serves every ShaderLayer. The intensity and colour rows of a light name the same
// effect, because its current colour is derived from the pair and must follow a change to either.
// Rows such as SpecularPower carry no effect: no derived colour or mask bit here depends on them.
tvk::ParamRows<ShaderLayer> ShaderLayer::Rows()
{
    using E = LightingEffects;
    constexpr auto kTexture = ParamForm::Texture;
    constexpr auto kPC = ParamGroup::PC;
    // The designators must follow the order in which ParamRow declares its members. Both parallax
    // rows run one test over both values: with UV1 at 0.005 (below 0.01) and UV2 at 0.002 (at
    // least 0.001), the parallax bits go on. The normal map rows switch their bits on whatever the
    // file name, the default one included.
    static const Row rows[] = {
        {.name = "AmbientIntensity", .number = &V::ambient_intensity, .value = 1.0f, .effect = &E::Ambient<ShaderLayer>},
        {.name = "AmbientColor", .form = ParamForm::Color, .color = &V::ambient_color, .effect = &E::Ambient<ShaderLayer>},
        {.name = "DiffuseIntensity", .number = &V::diffuse_intensity, .value = 1.0f, .effect = &E::Diffuse<ShaderLayer>},
        {.name = "DiffuseColor", .form = ParamForm::Color, .color = &V::diffuse_color, .effect = &E::Diffuse<ShaderLayer>},
        {.name = "LayerMap", .form = kTexture, .group = kPC, .texture = &V::layer_map, .file = tvk::kDefaultWhiteTexture,
         .effect = &LayerMapLoaded},
        {.name = "HeightMap", .form = kTexture, .group = kPC, .texture = &V::height_map, .file = tvk::kDefaultWhiteTexture},
        {.name = "AmbientMap", .form = kTexture, .group = kPC, .texture = &V::ambient_map, .file = tvk::kDefaultWhiteTexture,
         .effect = &E::AmbientMap<ShaderLayer>},
        {.name = "DiffuseMap0", .form = kTexture, .group = kPC, .texture = &V::diffuse_map0, .file = tvk::kDefaultWhiteTexture},
        {.name = "DiffuseMap1", .form = kTexture, .group = kPC, .texture = &V::diffuse_map1, .file = tvk::kDefaultWhiteTexture},
        {.name = "DiffuseMap2", .form = kTexture, .group = kPC, .texture = &V::diffuse_map2, .file = tvk::kDefaultWhiteTexture},
        {.name = "NormalMap0", .form = kTexture, .group = kPC, .texture = &V::normal_map0, .file = tvk::kDefaultNormalTexture,
         .effect = &E::NormalMapSet<ShaderLayer>},
        {.name = "NormalMap1", .form = kTexture, .group = kPC, .texture = &V::normal_map1, .file = tvk::kDefaultNormalTexture,
         .effect = &E::NormalMapSet<ShaderLayer>},
        {.name = "NormalMap2", .form = kTexture, .group = kPC, .texture = &V::normal_map2, .file = tvk::kDefaultNormalTexture,
         .effect = &E::NormalMapSet<ShaderLayer>},
        {.name = "ParalaxIntensityUV1", .number = &V::paralax_uv1, .effect = &E::Parallax<ShaderLayer>},
        {.name = "ParalaxIntensityUV2", .number = &V::paralax_uv2, .effect = &E::Parallax<ShaderLayer>},
        {.name = "EmissiveIntensity", .number = &V::emissive_intensity, .effect = &E::Emissive<ShaderLayer>},
        {.name = "EmissiveColor", .form = ParamForm::Color, .color = &V::emissive_color, .effect = &E::Emissive<ShaderLayer>},
        {.name = "DiffuseLeaking", .number = &V::diffuse_leaking},
        {.name = "SpecularIntensity", .number = &V::specular_intensity, .effect = &E::Specular<ShaderLayer>},
        {.name = "SpecularColor", .form = ParamForm::Color, .color = &V::specular_color, .effect = &E::Specular<ShaderLayer>},
        {.name = "SpecularPower", .number = &V::specular_power, .value = 8.0f},
        {.name = "SpecularFresnel", .number = &V::specular_fresnel},
        {.name = "ReenSpecularIntensity", .number = &V::reen_specular_intensity, .effect = &E::RimSpecular<ShaderLayer>},
        {.name = "ReenSpecularColor", .form = ParamForm::Color, .color = &V::reen_specular_color,
         .effect = &E::RimSpecular<ShaderLayer>},
        {.name = "ReenSpecularPower", .number = &V::reen_specular_power, .value = 8.0f},
        {.name = "ReenSpecularLeaking", .number = &V::reen_specular_leaking, .value = 1.0f},
        {.name = "ReflectionIntensity", .number = &V::reflection_intensity, .effect = &E::Reflection<ShaderLayer>},
        {.name = "ReflectionColor", .form = ParamForm::Color, .color = &V::reflection_color,
         .effect = &E::Reflection<ShaderLayer>},
        {.name = "ReflectionFresnel", .number = &V::reflection_fresnel},
        {.name = "PS2DiffuseMap0", .form = kTexture, .group = ParamGroup::PS2, .texture = &V::ps2_diffuse_map0,
         .file = tvk::kDefaultPs2WhiteTexture},
        {.name = "PS2DiffuseMap1", .form = kTexture, .group = ParamGroup::PS2, .texture = &V::ps2_diffuse_map1,
         .file = tvk::kDefaultPs2WhiteTexture},
        {.name = "PS2ReplaceColors", .form = ParamForm::Bool, .flag = &V::ps2_replace_colors},
        {.name = "PS2AmbientColor", .form = ParamForm::Color, .color = &V::ps2_ambient_color},
        {.name = "PS2DiffuseColor", .form = ParamForm::Color, .color = &V::ps2_diffuse_color},
        {.name = "PS2ClampUV", .form = ParamForm::Bool, .flag = &V::ps2_clamp_uv},
        {.name = "PS2TextureSharpness", .form = ParamForm::Int, .integer = &V::ps2_texture_sharpness},
        {.name = "PS2TextureUVTransform", .form = ParamForm::Int, .integer = &V::ps2_texture_uv_transform},
    };
    // The array is static: it is built on the first call and stays valid after the return.
    return rows;
}

ShaderLayer::ShaderLayer(const SPtrReference<Material>& material) : LightingShader(material)
{
    ApplyDefaults();
    // Has to follow the defaults, since it derives the current colours from the intensities and
    // base colours; run first, it would read the record's initial 0 intensities. It changes no
    // shader mask.
    LightingEffects::AllCurrent(*this);
}

// Binds the new object to the given material, not to the source's. CreateNewCopy reaches this
// through an unchecked cast, which relies on the registry choosing the copy creator by the
// source's own GetType().
ShaderLayer::ShaderLayer(const ShaderLayer& source, const SPtrReference<Material>& material)
    : LightingShader(material)
{
    CopyFrom(source);
}

TEXTURE_STRUCT* ShaderLayer::GetDiffuseMap(int index) const
{
    // The position in this table is the layer index, so the order of the entries matters.
    static constexpr tvk::TextureParam V::*kMaps[] = {&V::diffuse_map0, &V::diffuse_map1, &V::diffuse_map2};
    // The range is tested before the table is read: index 2 gives diffuse_map2, while -1 and 3
    // give null. The literal 3 has to change along with the table's length.
    return index >= 0 && index < 3 ? (values().*kMaps[index]).texture : nullptr;
}

TEXTURE_STRUCT* ShaderLayer::GetNormalMap(int index) const
{
    static constexpr tvk::TextureParam V::*kMaps[] = {&V::normal_map0, &V::normal_map1, &V::normal_map2};
    // Same bounds rule as GetDiffuseMap, so one layer index can be used for both getters.
    return index >= 0 && index < 3 ? (values().*kMaps[index]).texture : nullptr;
}

// Effect of the LayerMap row. It only switches the layer bits on; nothing in this class clears
// them again.
void ShaderLayer::LayerMapLoaded(ShaderLayer& shader)
{
    if (Material* m = shader.GetMaterial()) {
        // The layer bits have the same values as the alpha-test ones (0x8 vertex, 0x1 pixel), so
        // the two meanings cannot be told apart within one mask. Both the F and the D mask get
        // them.
        m->SetShaderMaskF(tvk::mask::kLayerVS, tvk::mask::kLayerPS, true);
        m->SetShaderMaskD(tvk::mask::kLayerVS, tvk::mask::kLayerPS, true);
    }
}
