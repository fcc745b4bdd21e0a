// ShaderRefractionMirror.h: the PC shader-parameter classes of refracting surfaces
// (`ShaderRefraction`, type 4, "Refraction": water and glass with a reflection cube map) and of
// mirrors (`ShaderMirror`, type 5, "Mirror").
#pragma once

#include "materials/ShaderBase.h"
#include "materials/TableParameterObject.h"

// The rows reach these fields through member pointers, so a field's type decides which row member
// names it: .number for a float, .flag for a bool, .color for a COLOR. The zeros are only the
// state before the constructor runs ApplyDefaults or CopyFrom.
struct RefractionValues {
    tvk::TextureParam height_map, normal_map, reflection_map;
    float paralax_intensity = 0.0f;
    float refraction_intensity = 0.0f;
    float reflection_intensity = 0.0f;
    COLOR reflection_color;
    bool additive_reflection = false;
    bool fresnel_reflection = false;
};

// The class passes itself to its base, which gives it an instantiation separate from
// ShaderMirror's. The fields live in the base and are reached through values().
class ShaderRefraction final
    : public tvk::TableParameterObject<ShaderRefraction, ShaderBase, RefractionValues, false> {
public:
    static constexpr ShaderType TYPE = 4;

    explicit ShaderRefraction(const SPtrReference<Material>& material);
    ShaderRefraction(const ShaderRefraction& source, const SPtrReference<Material>& material);

    static ShaderBase* CreateNew(const SPtrReference<Material>& material) { return new ShaderRefraction(material); }
    // The source must be non-null and really a ShaderRefraction, because the downcast is
    // unchecked: a caller has to see GetType() return 4 first. The object comes from plain new and
    // belongs to the caller.
    static ShaderBase* CreateNewCopy(const ShaderBase* source, const SPtrReference<Material>& material)
    {
        return new ShaderRefraction(static_cast<const ShaderRefraction&>(*source), material);
    }
    static tvk::ParamRows<ShaderRefraction> Rows();
    ShaderType GetType() const override { return TYPE; }

    // The texture getters return the stored pointer as it is and take no further use of the
    // texture for the caller.
    TEXTURE_STRUCT* GetHeightMap() const { return values().height_map.texture; }
    TEXTURE_STRUCT* GetNormalMap() const { return values().normal_map.texture; }
    TEXTURE_STRUCT* GetReflectionMap() const { return values().reflection_map.texture; }
    float GetParalaxIntensity() const { return values().paralax_intensity; }
    float GetRefractionIntensity() const { return values().refraction_intensity; }
    float GetReflectionIntensity() const { return values().reflection_intensity; }
    // The reference points into this object's values, so it shows later changes and must not
    // outlive the object.
    const COLOR& GetReflectionColor() const { return values().reflection_color; }
    bool AdditiveReflection() const { return values().additive_reflection; }
    bool FresnelReflection() const { return values().fresnel_reflection; }
};

// Same layout idea as RefractionValues, but without a reflection texture: the mirror has only an
// intensity, a colour and two flags for its image.
struct MirrorValues {
    tvk::TextureParam height_map, normal_map;
    float paralax_intensity = 0.0f;
    float refraction_intensity = 0.0f;
    float mirror_intensity = 0.0f;
    COLOR mirror_color;
    bool additive_mirror = false;
    bool fresnel_mirror = false;
};

class ShaderMirror final : public tvk::TableParameterObject<ShaderMirror, ShaderBase, MirrorValues, false> {
public:
    static constexpr ShaderType TYPE = 5;

    explicit ShaderMirror(const SPtrReference<Material>& material);
    ShaderMirror(const ShaderMirror& source, const SPtrReference<Material>& material);

    static ShaderBase* CreateNew(const SPtrReference<Material>& material) { return new ShaderMirror(material); }
    // The cast relies on the source being a ShaderMirror, type 5; nothing here checks it, and null
    // is not accepted.
    static ShaderBase* CreateNewCopy(const ShaderBase* source, const SPtrReference<Material>& material)
    {
        return new ShaderMirror(static_cast<const ShaderMirror&>(*source), material);
    }
    static tvk::ParamRows<ShaderMirror> Rows();
    ShaderType GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetHeightMap() const { return values().height_map.texture; }
    TEXTURE_STRUCT* GetNormalMap() const { return values().normal_map.texture; }
    float GetParalaxIntensity() const { return values().paralax_intensity; }
    float GetRefractionIntensity() const { return values().refraction_intensity; }
    float GetMirrorIntensity() const { return values().mirror_intensity; }
    const COLOR& GetMirrorColor() const { return values().mirror_color; }
    bool AdditiveMirror() const { return values().additive_mirror; }
    bool FresnelMirror() const { return values().fresnel_mirror; }
};
