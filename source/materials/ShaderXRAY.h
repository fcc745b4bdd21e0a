// ShaderXRAY.h: the PC shader-parameter class of surfaces seen through walls (`ShaderXRAY`, type
// 6, "XRAY"): an X-ray colour, its intensity and the fall-off from a centre; the PS2's X-ray map
// is kept beside the PC one. The Wii class (`ShaderXRAYWii`) holds the same values under "Wii"
// names.
#pragma once

#include "materials/ShaderBase.h"
#include "materials/TableParameterObject.h"

struct XRayValues {
    tvk::TextureParam diffuse_map;
    tvk::TextureParam ps2_diffuse_map;  // PC class only
    float intensity = 0.0f;
    COLOR color;
    COLOR current_color;
    float center = 0.0f;
    float radius = 0.0f;
    bool depth_test = false;
    bool stencil_test = false;
    bool only_hunter_sense_visible = false;
};

// The default X-ray colour, and what an X-ray intensity or colour store recomputes.
inline constexpr COLOR kDefaultXRayColor{0.5f, 0.125f, 0.0f, 1.0f};
template <class O>
void UpdateCurrentXRayColor(O& o)
{
    o.values().current_color = tvk::CurrentColor(o.values().intensity, o.values().color);
}

// The X-ray values' accessors and setters, shared by the PC and the Wii class.
template <class Derived, class Base>
class XRayParameterObject : public tvk::TableParameterObject<Derived, Base, XRayValues, false> {
public:
    using tvk::TableParameterObject<Derived, Base, XRayValues, false>::TableParameterObject;

    TEXTURE_STRUCT* GetXRAYDiffuseMap() const { return this->values().diffuse_map.texture; }
    float GetXRAYIntensity() const { return this->values().intensity; }
    const COLOR& GetXRAYColor() const { return this->values().color; }
    const COLOR& GetCurrentXRAYColor() const { return this->values().current_color; }
    float GetCenter() const { return this->values().center; }
    float GetRadius() const { return this->values().radius; }
    bool GetDepthTest() const { return this->values().depth_test; }
    bool GetStencilTest() const { return this->values().stencil_test; }
    bool GetOnlyHunterSenseVisible() const { return this->values().only_hunter_sense_visible; }
    // Both recompute the current X-ray colour.
    void SetXRAYIntensity(float intensity)
    {
        this->values().intensity = intensity;
        UpdateCurrentXRayColor(*this);
    }
    void SetXRAYColor(const COLOR& color)
    {
        this->values().color = color;
        UpdateCurrentXRayColor(*this);
    }
};

class ShaderXRAY final : public XRayParameterObject<ShaderXRAY, ShaderBase> {
public:
    static constexpr ShaderType TYPE = 6;

    explicit ShaderXRAY(const SPtrReference<Material>& material);
    ShaderXRAY(const ShaderXRAY& source, const SPtrReference<Material>& material);

    static ShaderBase* CreateNew(const SPtrReference<Material>& material) { return new ShaderXRAY(material); }
    static ShaderBase* CreateNewCopy(const ShaderBase* source, const SPtrReference<Material>& material)
    {
        return new ShaderXRAY(static_cast<const ShaderXRAY&>(*source), material);
    }
    static tvk::ParamRows<ShaderXRAY> Rows();
    ShaderType GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetPS2XRAYDiffuseMap() const { return values().ps2_diffuse_map.texture; }
};
