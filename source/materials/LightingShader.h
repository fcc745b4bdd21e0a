// LightingShader.h: the accessors that the two lit PC shader classes, `ShaderPhong` and
// `ShaderLayer`, share over their lighting values (`tvk::LightingShader`). Both pass the
// material's asynchronous-load flag with their texture requests.
#pragma once

#include "materials/ShaderBase.h"
#include "materials/TableParameterObject.h"

namespace tvk {

// Each getter is a plain read through `values()`; nothing is computed or cached here. `this->` is
// required because the base class depends on the template parameters, so an unqualified `values()`
// would not be looked up there. `V` has to supply a field only for the getters that are actually
// used, since unused members of a class template are not instantiated.
template <class Derived, class V>
class LightingShader : public TableParameterObject<Derived, ShaderBase, V, true> {
public:
    using TableParameterObject<Derived, ShaderBase, V, true>::TableParameterObject;

    const COLOR& GetCurrentEmissiveColor() const { return this->values().current_emissive_color; }
    const COLOR& GetCurrentAmbientColor() const { return this->values().current_ambient_color; }
    const COLOR& GetCurrentDiffuseColor() const { return this->values().current_diffuse_color; }
    // Only the pointer is handed out, so holding it does not by itself keep the texture alive.
    TEXTURE_STRUCT* GetHeightMap() const { return this->values().height_map.texture; }
    TEXTURE_STRUCT* GetAmbientMap() const { return this->values().ambient_map.texture; }
    float GetParalaxIntensityUV1() const { return this->values().paralax_uv1; }
    float GetParalaxIntensityUV2() const { return this->values().paralax_uv2; }
    float GetDiffuseLeaking() const { return this->values().diffuse_leaking; }
    const COLOR& GetCurrentSpecularColor() const { return this->values().current_specular_color; }
    float GetSpecularPower() const { return this->values().specular_power; }
    float GetSpecularFresnel() const { return this->values().specular_fresnel; }
    const COLOR& GetCurrentReenSpecularColor() const { return this->values().current_reen_specular_color; }
    float GetReenSpecularPower() const { return this->values().reen_specular_power; }
    float GetReenSpecularLeaking() const { return this->values().reen_specular_leaking; }
    const COLOR& GetCurrentReflectionColor() const { return this->values().current_reflection_color; }
    float GetReflectionFresnel() const { return this->values().reflection_fresnel; }
    bool GetPS2ClampUV() const { return this->values().ps2_clamp_uv; }
    int32_t GetPS2TextureSharpness() const { return this->values().ps2_texture_sharpness; }
    // The PS2 colours when "PS2ReplaceColors" is set, else the PC ones.
    const COLOR& GetPS2AmbientColor() const
    {
        // The fallback is `ambient_color`, not the `current_ambient_color` that
        // `GetCurrentAmbientColor` reads. Both operands have to stay members of one type: a mixed
        // conditional would create a temporary and the returned reference would dangle.
        return this->values().ps2_replace_colors ? this->values().ps2_ambient_color : this->values().ambient_color;
    }
    const COLOR& GetPS2DiffuseColor() const
    {
        // As with the ambient colour, the fallback is the plain field, not the current one.
        return this->values().ps2_replace_colors ? this->values().ps2_diffuse_color : this->values().diffuse_color;
    }
};

}  // namespace tvk
