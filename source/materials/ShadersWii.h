// ShadersWii.h: the Wii shader-parameter classes (one in every material, drawn only by the Wii
// render path): `ShaderPhongWii` (type 0, "PhongWii"), `ShaderLayerWii` (1, "LayerWii") and
// `ShaderXRAYWii` (2, "XRAYWii"). Every parameter name begins with "Wii", so a material can offer
// a name to its PC shader, its Wii shader and its modules in turn without collisions. Their
// textures are offered only while the PC or the Wii is being saved.
//
// The Phong and Layer classes give one use of each texture they hold back to the renderer when
// they go (a level-1 texture no one uses any more is destroyed).
#pragma once

#include "materials/ShaderBaseWii.h"
#include "materials/ShaderXRAY.h"
#include "materials/TableParameterObject.h"

struct PhongWiiValues {
    tvk::TextureParam diffuse_map, reflection_map, gloss_map;
    float emissive_intensity = 0.0f;
    COLOR emissive_color;
    COLOR current_emissive_color;
    COLOR ambient_color;
    COLOR diffuse_color;
    float reflection_intensity = 0.0f;
};

class ShaderPhongWii final : public tvk::TableParameterObject<ShaderPhongWii, ShaderBaseWii, PhongWiiValues, true> {
public:
    static constexpr ShaderType TYPE = 0;

    explicit ShaderPhongWii(const SPtrReference<Material>& material);
    ShaderPhongWii(const ShaderPhongWii& source, const SPtrReference<Material>& material);
    ~ShaderPhongWii() override;

    static ShaderBaseWii* CreateNew(const SPtrReference<Material>& material) { return new ShaderPhongWii(material); }
    static ShaderBaseWii* CreateNewCopy(const ShaderBaseWii* source, const SPtrReference<Material>& material)
    {
        return new ShaderPhongWii(static_cast<const ShaderPhongWii&>(*source), material);
    }
    static tvk::ParamRows<ShaderPhongWii> Rows();
    ShaderType GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetDiffuseMap() const { return values().diffuse_map.texture; }
    TEXTURE_STRUCT* GetReflectionMap() const { return values().reflection_map.texture; }
    TEXTURE_STRUCT* GetGlossMap() const { return values().gloss_map.texture; }
    float GetEmissiveIntensity() const { return values().emissive_intensity; }
    const COLOR& GetEmissiveColor() const { return values().emissive_color; }
    const COLOR& GetCurrentEmissiveColor() const { return values().current_emissive_color; }
    const COLOR& GetAmbientColor() const { return values().ambient_color; }
    const COLOR& GetDiffuseColor() const { return values().diffuse_color; }
    float GetReflectionIntensity() const { return values().reflection_intensity; }

private:
    static void UpdateEmissive(ShaderPhongWii& shader);
};

struct LayerWiiValues {
    tvk::TextureParam layer_map, diffuse_map0, diffuse_map1, diffuse_map2;
    COLOR ambient_color;
    COLOR diffuse_color;
};

class ShaderLayerWii final : public tvk::TableParameterObject<ShaderLayerWii, ShaderBaseWii, LayerWiiValues, true> {
public:
    static constexpr ShaderType TYPE = 1;

    explicit ShaderLayerWii(const SPtrReference<Material>& material);
    ShaderLayerWii(const ShaderLayerWii& source, const SPtrReference<Material>& material);
    ~ShaderLayerWii() override;

    static ShaderBaseWii* CreateNew(const SPtrReference<Material>& material) { return new ShaderLayerWii(material); }
    static ShaderBaseWii* CreateNewCopy(const ShaderBaseWii* source, const SPtrReference<Material>& material)
    {
        return new ShaderLayerWii(static_cast<const ShaderLayerWii&>(*source), material);
    }
    static tvk::ParamRows<ShaderLayerWii> Rows();
    ShaderType GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetLayerMap() const { return values().layer_map.texture; }
    // Null outside 0 to 2.
    TEXTURE_STRUCT* GetDiffuseMap(int index) const;
    const COLOR& GetAmbientColor() const { return values().ambient_color; }
    const COLOR& GetDiffuseColor() const { return values().diffuse_color; }
};

class ShaderXRAYWii final : public XRayParameterObject<ShaderXRAYWii, ShaderBaseWii> {
public:
    static constexpr ShaderType TYPE = 2;

    explicit ShaderXRAYWii(const SPtrReference<Material>& material);
    ShaderXRAYWii(const ShaderXRAYWii& source, const SPtrReference<Material>& material);

    static ShaderBaseWii* CreateNew(const SPtrReference<Material>& material) { return new ShaderXRAYWii(material); }
    static ShaderBaseWii* CreateNewCopy(const ShaderBaseWii* source, const SPtrReference<Material>& material)
    {
        return new ShaderXRAYWii(static_cast<const ShaderXRAYWii&>(*source), material);
    }
    static tvk::ParamRows<ShaderXRAYWii> Rows();
    ShaderType GetType() const override { return TYPE; }
};
