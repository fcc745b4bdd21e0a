// ShaderLayer.h: the PC shader-parameter class of layered ground (`ShaderLayer`, type 3,
// "Layer"): three diffuse and normal layers blended by a layer map, with the lighting of
// `ShaderPhong`, and the PS2 platform's values.
//
// A loaded layer map and every normal map set the material's layer and normal-map mask bits; the
// lighting parameters act as in ShaderLighting.h.
#pragma once

#include "materials/LightingShader.h"

struct LayerValues {
    float ambient_intensity = 0.0f;
    COLOR ambient_color;
    COLOR current_ambient_color;
    float diffuse_intensity = 0.0f;
    COLOR diffuse_color;
    COLOR current_diffuse_color;
    tvk::TextureParam layer_map, height_map, ambient_map;
    tvk::TextureParam diffuse_map0, diffuse_map1, diffuse_map2;
    tvk::TextureParam normal_map0, normal_map1, normal_map2;
    float paralax_uv1 = 0.0f;
    float paralax_uv2 = 0.0f;
    float emissive_intensity = 0.0f;
    COLOR emissive_color;
    COLOR current_emissive_color;
    float diffuse_leaking = 0.0f;
    float specular_intensity = 0.0f;
    COLOR specular_color;
    COLOR current_specular_color;
    float specular_power = 0.0f;
    float specular_fresnel = 0.0f;
    float reen_specular_intensity = 0.0f;
    COLOR reen_specular_color;
    COLOR current_reen_specular_color;
    float reen_specular_power = 0.0f;
    float reen_specular_leaking = 0.0f;
    float reflection_intensity = 0.0f;
    COLOR reflection_color;
    COLOR current_reflection_color;
    float reflection_fresnel = 0.0f;
    tvk::TextureParam ps2_diffuse_map0, ps2_diffuse_map1;
    bool ps2_replace_colors = false;
    COLOR ps2_ambient_color;
    COLOR ps2_diffuse_color;
    bool ps2_clamp_uv = false;
    int32_t ps2_texture_sharpness = 0;
    int32_t ps2_texture_uv_transform = 0;
};

class ShaderLayer final : public tvk::LightingShader<ShaderLayer, LayerValues> {
public:
    static constexpr ShaderType TYPE = 3;

    explicit ShaderLayer(const SPtrReference<Material>& material);
    ShaderLayer(const ShaderLayer& source, const SPtrReference<Material>& material);

    static ShaderBase* CreateNew(const SPtrReference<Material>& material) { return new ShaderLayer(material); }
    static ShaderBase* CreateNewCopy(const ShaderBase* source, const SPtrReference<Material>& material)
    {
        return new ShaderLayer(static_cast<const ShaderLayer&>(*source), material);
    }
    static tvk::ParamRows<ShaderLayer> Rows();
    ShaderType GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetLayerMap() const { return values().layer_map.texture; }
    // Null outside 0 to 2.
    TEXTURE_STRUCT* GetDiffuseMap(int index) const;
    TEXTURE_STRUCT* GetNormalMap(int index) const;
    TEXTURE_STRUCT* GetPS2DiffuseMap0() const { return values().ps2_diffuse_map0.texture; }
    TEXTURE_STRUCT* GetPS2DiffuseMap1() const { return values().ps2_diffuse_map1.texture; }
    int32_t GetPS2TextureUVTransform() const { return values().ps2_texture_uv_transform; }

private:
    static void LayerMapLoaded(ShaderLayer& shader);
};
