// ShaderPhong.h: the PC shader-parameter class of lit surfaces (`ShaderPhong`, type 0, "Phong"):
// emissive, ambient, diffuse, specular, rim specular and reflection lighting with height,
// ambient, diffuse and normal maps, and the PS2 platform's values, which the PC stores, reports
// and copies without drawing with them.
//
// Its parameters are the rows of `Rows()`; the lighting parameters keep the derived current
// colours and the material's shader masks (ShaderLighting.h).
#pragma once

#include "materials/LightingShader.h"

struct PhongValues {
    float emissive_intensity = 0.0f;
    COLOR emissive_color;
    COLOR current_emissive_color;
    float ambient_intensity = 0.0f;
    COLOR ambient_color;
    COLOR current_ambient_color;
    float diffuse_intensity = 0.0f;
    COLOR diffuse_color;
    COLOR current_diffuse_color;
    tvk::TextureParam height_map, ambient_map, diffuse_map, normal_map;
    float paralax_uv1 = 0.0f;
    float paralax_uv2 = 0.0f;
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
    tvk::TextureParam ps2_diffuse_map, ps2_glow_map;
    float ps2_glow_intensity = 0.0f;
    COLOR ps2_glow_color;
    bool ps2_replace_colors = false;
    float ps2_emissive_intensity = 0.0f;
    COLOR ps2_emissive_color;
    COLOR ps2_current_emissive_color;
    COLOR ps2_ambient_color;
    COLOR ps2_diffuse_color;
    bool ps2_clamp_uv = false;
    int32_t ps2_texture_sharpness = 0;
};

class ShaderPhong final : public tvk::LightingShader<ShaderPhong, PhongValues> {
public:
    static constexpr ShaderType TYPE = 0;

    explicit ShaderPhong(const SPtrReference<Material>& material);
    ShaderPhong(const ShaderPhong& source, const SPtrReference<Material>& material);

    static ShaderBase* CreateNew(const SPtrReference<Material>& material) { return new ShaderPhong(material); }
    static ShaderBase* CreateNewCopy(const ShaderBase* source, const SPtrReference<Material>& material)
    {
        return new ShaderPhong(static_cast<const ShaderPhong&>(*source), material);
    }
    static tvk::ParamRows<ShaderPhong> Rows();
    ShaderType GetType() const override { return TYPE; }

    const COLOR& GetEmissiveColor() const { return values().emissive_color; }
    const COLOR& GetDiffuseColor() const { return values().diffuse_color; }
    TEXTURE_STRUCT* GetDiffuseMap() const { return values().diffuse_map.texture; }
    TEXTURE_STRUCT* GetNormalMap() const { return values().normal_map.texture; }
    TEXTURE_STRUCT* GetPS2DiffuseMap() const { return values().ps2_diffuse_map.texture; }
    TEXTURE_STRUCT* GetPS2GlowMap() const { return values().ps2_glow_map.texture; }
    float GetPS2GlowIntensity() const { return values().ps2_glow_intensity; }
    const COLOR& GetPS2GlowColor() const { return values().ps2_glow_color; }
    // The PS2 emissive colour when "PS2ReplaceColors" is set, else the PC one.
    const COLOR& GetPS2CurrentEmissiveColor() const;

private:
    static void UpdatePs2Emissive(ShaderPhong& shader);
    static void NormalMapChanged(ShaderPhong& shader);
};
