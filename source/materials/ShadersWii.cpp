/*
 * Implements the three Wii parameter classes, each with a table that maps "Wii" names to fields of
 * its values. Defaults or a copy fill the values, and colours derived from an intensity are
 * recomputed by a function that the constructor calls and the rows name as their effect. The Phong
 * and Layer destructors hand their textures to the renderer through one helper, so their lists of
 * fields must be kept in step with the texture rows.
 */
#include "materials/ShadersWii.h"

#include "materials/ShaderLighting.h"
#include "render/Renderer.h"

using tvk::ParamForm;
using tvk::ParamGroup;

namespace {

// One use of the texture back to the renderer.
void GiveBack(TEXTURE_STRUCT* texture)
{
    // The global renderer may be absent, for instance when an object goes after it; then nothing
    // is given back.
    if (g_renderer) g_renderer->DestroyTempTexture(texture, false);
}

}  // namespace

// ---- ShaderPhongWii ------------------------------------------------------------------------------

tvk::ParamRows<ShaderPhongWii> ShaderPhongWii::Rows()
{
    using V = PhongWiiValues;
    constexpr auto kTexture = ParamForm::Texture;
    // Only the texture rows are put in the Wii group; numbers and colours keep the row's default
    // group. Both emissive rows name the same effect, since the current emissive colour depends on
    // both values.
    static const tvk::ParamRow<ShaderPhongWii> rows[] = {
        {.name = "WiiDiffuseMap", .form = kTexture, .group = ParamGroup::Wii, .texture = &V::diffuse_map,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiReflectionMap", .form = kTexture, .group = ParamGroup::Wii, .texture = &V::reflection_map,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiGlossMap", .form = kTexture, .group = ParamGroup::Wii, .texture = &V::gloss_map,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiEmissiveIntensity", .number = &V::emissive_intensity, .effect = &UpdateEmissive},
        {.name = "WiiEmissiveColor", .form = ParamForm::Color, .color = &V::emissive_color, .effect = &UpdateEmissive},
        {.name = "WiiAmbientColor", .form = ParamForm::Color, .color = &V::ambient_color},
        {.name = "WiiDiffuseColor", .form = ParamForm::Color, .color = &V::diffuse_color},
        {.name = "WiiReflectionIntensity", .number = &V::reflection_intensity},
    };
    return rows;
}

ShaderPhongWii::ShaderPhongWii(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
    // The derived colour has no row of its own, so it is computed here once, after its two inputs
    // have their defaults.
    UpdateEmissive(*this);
}

ShaderPhongWii::ShaderPhongWii(const ShaderPhongWii& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    CopyFrom(source);
}

ShaderPhongWii::~ShaderPhongWii()
{
    // The values belong to the base, which is destroyed after this body, so they can still be
    // read. There is one call per field, even where two fields hold the same texture, because each
    // field stands for its own use.
    GiveBack(values().diffuse_map.texture);
    GiveBack(values().reflection_map.texture);
    GiveBack(values().gloss_map.texture);
}

// Static and taking the shader as an argument, so that its address fits a row's effect. Rows may
// use it although it is private, being a member itself.
void ShaderPhongWii::UpdateEmissive(ShaderPhongWii& shader)
{
    // Must be a reference: the result is written back into the shader's own values.
    PhongWiiValues& v = shader.values();
    v.current_emissive_color = tvk::CurrentColor(v.emissive_intensity, v.emissive_color);
}

// ---- ShaderLayerWii ------------------------------------------------------------------------------

tvk::ParamRows<ShaderLayerWii> ShaderLayerWii::Rows()
{
    using V = LayerWiiValues;
    constexpr auto kTexture = ParamForm::Texture;
    // The layer map and the three diffuse maps are separate fields with separate rows;
    // GetDiffuseMap puts the numbered ones back in order. There is no derived colour here, so no
    // row needs an effect.
    static const tvk::ParamRow<ShaderLayerWii> rows[] = {
        {.name = "WiiLayerMap", .form = kTexture, .group = ParamGroup::Wii, .texture = &V::layer_map,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiDiffuseMap0", .form = kTexture, .group = ParamGroup::Wii, .texture = &V::diffuse_map0,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiDiffuseMap1", .form = kTexture, .group = ParamGroup::Wii, .texture = &V::diffuse_map1,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiDiffuseMap2", .form = kTexture, .group = ParamGroup::Wii, .texture = &V::diffuse_map2,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiAmbientColor", .form = ParamForm::Color, .color = &V::ambient_color},
        {.name = "WiiDiffuseColor", .form = ParamForm::Color, .color = &V::diffuse_color},
    };
    return rows;
}

ShaderLayerWii::ShaderLayerWii(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
}

ShaderLayerWii::ShaderLayerWii(const ShaderLayerWii& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    CopyFrom(source);
}

ShaderLayerWii::~ShaderLayerWii()
{
    // A texture field added to LayerWiiValues needs a line here too, or its use would stay with
    // the renderer.
    GiveBack(values().layer_map.texture);
    GiveBack(values().diffuse_map0.texture);
    GiveBack(values().diffuse_map1.texture);
    GiveBack(values().diffuse_map2.texture);
}

TEXTURE_STRUCT* ShaderLayerWii::GetDiffuseMap(int index) const
{
    using V = LayerWiiValues;
    // A table of member pointers lets an index choose a field: index 1 picks diffuse_map1. The
    // bound of 3 below must match its length.
    static constexpr tvk::TextureParam V::*kMaps[] = {&V::diffuse_map0, &V::diffuse_map1, &V::diffuse_map2};
    // The range is tested before kMaps is read, so -1 and 3 both give null.
    return index >= 0 && index < 3 ? (values().*kMaps[index]).texture : nullptr;
}

// ---- ShaderXRAYWii -------------------------------------------------------------------------------

tvk::ParamRows<ShaderXRAYWii> ShaderXRAYWii::Rows()
{
    using V = XRayValues;
    // Instantiated for the Wii class, while the PC table uses its own instantiation of the same
    // function.
    constexpr auto kUpdate = &UpdateCurrentXRayColor<ShaderXRAYWii>;
    static const tvk::ParamRow<ShaderXRAYWii> rows[] = {
        {.name = "WiiXRAYDiffuseMap", .form = ParamForm::Texture, .group = ParamGroup::Wii, .texture = &V::diffuse_map,
         .file = tvk::kDefaultWiiWhiteTexture},
        {.name = "WiiXRAYIntensity", .number = &V::intensity, .value = 1.0f, .effect = kUpdate},
        {.name = "WiiXRAYColor", .form = ParamForm::Color, .color = &V::color, .rgba = kDefaultXRayColor, .effect = kUpdate},
        {.name = "WiiCenter", .number = &V::center, .value = 0.3f},
        {.name = "WiiRadius", .number = &V::radius, .value = 0.6f},
        {.name = "WiiDepthTest", .form = ParamForm::Bool, .flag = &V::depth_test},
        {.name = "WiiStencilTest", .form = ParamForm::Bool, .flag = &V::stencil_test},
        {.name = "WiiOnlyHunterSenseVisible", .form = ParamForm::Bool, .flag = &V::only_hunter_sense_visible},
    };
    return rows;
}

ShaderXRAYWii::ShaderXRAYWii(const SPtrReference<Material>& material) : XRayParameterObject(material)
{
    ApplyDefaults();
    // Needs the defaults in place first, as the current colour is worked out from intensity and
    // colour.
    UpdateCurrentXRayColor(*this);
}

ShaderXRAYWii::ShaderXRAYWii(const ShaderXRAYWii& source, const SPtrReference<Material>& material)
    : XRayParameterObject(material)
{
    CopyFrom(source);
}
