// ModuleGlowFur.h: the render modules of glowing surfaces (`ModuleGlow`, type 3, "Glow": a glow
// map and colour with the X-ray style fall-off, hunter-sense visibility and an outline) and of fur
// (`ModuleFur`, type 4, "Fur": shells of a length and a count with their own alpha test).
#pragma once

#include "materials/ModuleBase.h"
#include "materials/TableParameterObject.h"

// Holds the parameters of a glow module together with the state derived from them. The zeros are
// only starting values: the constructors of ModuleGlow fill the struct through ApplyDefaults or
// CopyFrom.
struct GlowValues {
    tvk::TextureParam glow_diffuse_map, wii_glow_diffuse_map;
    float glow_intensity = 0.0f;
    COLOR glow_color;
    // Derived from glow_intensity and glow_color by UpdateCurrentGlowColor. It has neither a table
    // row nor a setter, so that it cannot drift from its two inputs.
    COLOR current_glow_color;
    float center = 0.0f;
    float radius = 0.0f;
    bool depth_test = false;
    bool stencil_test = false;
    bool only_hunter_sense_visible = false;
    // Has no row in the parameter table, so it is switched by code through SetIsHunterSenseGlow
    // and not by a parameter name.
    bool hunter_sense_glow = false;
    bool outline = false;
};

// Passes itself to its base template, which works from the static Rows() and keeps the GlowValues
// reached through values(). The getters and setters below are typed access to the same fields that
// the table reaches by name.
class ModuleGlow final : public tvk::TableParameterObject<ModuleGlow, ModuleBase, GlowValues, false> {
public:
    static constexpr uint8_t TYPE = GLOW;

    explicit ModuleGlow(const SPtrReference<Material>& material);
    ModuleGlow(const ModuleGlow& source, const SPtrReference<Material>& material);

    // Has the shape of the registry's Creator. The object comes from a plain new, so the caller
    // has to take ownership.
    static ModuleBase* CreateNew(const SPtrReference<Material>& material) { return new ModuleGlow(material); }
    static ModuleBase* CreateNewCopy(const ModuleBase* source, const SPtrReference<Material>& material)
    {
        // The cast is unchecked, so source must really be a ModuleGlow. ModuleBase::CreateCopy
        // sees to this by choosing the function by source->GetType() and by stopping at a null
        // source; that holds as long as this function is registered under TYPE.
        return new ModuleGlow(static_cast<const ModuleGlow&>(*source), material);
    }
    static tvk::ParamRows<ModuleGlow> Rows();
    uint8_t GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetGlowDiffuseMap() const { return values().glow_diffuse_map.texture; }
    TEXTURE_STRUCT* GetWiiGlowDiffuseMap() const { return values().wii_glow_diffuse_map.texture; }
    float GetGlowIntensity() const { return values().glow_intensity; }
    const COLOR& GetGlowColor() const { return values().glow_color; }
    const COLOR& GetCurrentGlowColor() const { return values().current_glow_color; }
    float GetCenter() const { return values().center; }
    float GetRadius() const { return values().radius; }
    bool GetDepthTest() const { return values().depth_test; }
    bool GetStencilTest() const { return values().stencil_test; }
    bool GetOnlyHunterSenseVisible() const { return values().only_hunter_sense_visible; }
    bool GetIsHunterSenseGlow() const { return values().hunter_sense_glow; }
    bool GetOutline() const { return values().outline; }
    // This setter and the next also refresh current_glow_color, which is why they are not plain
    // inline stores.
    void SetGlowIntensity(float intensity);
    void SetGlowColor(const COLOR& color);
    // Nothing is derived from the centre or from the fields set below, so a plain store is enough.
    void SetCenter(float center) { values().center = center; }
    void SetRadius(float radius) { values().radius = radius; }
    void SetDepthTest(bool on) { values().depth_test = on; }
    void SetStencilTest(bool on) { values().stencil_test = on; }
    void SetOnlyHunterSenseVisible(bool on) { values().only_hunter_sense_visible = on; }
    void SetIsHunterSenseGlow(bool on) { values().hunter_sense_glow = on; }
    void SetOutline(bool on) { values().outline = on; }

private:
    static void UpdateCurrentGlowColor(ModuleGlow& module);
};

// Like GlowValues, holds parameters and one derived value, and is filled by the constructors of
// ModuleFur.
struct FurValues {
    tvk::TextureParam fur_diffuse_map;
    float fur_length = 0.0f;
    int32_t fur_layers = 0;
    int32_t fur_transparency_mode = 0;
    int32_t fur_alpha_test_value = 0;
    // Acts as the divisor of the derived test value; zero or a negative value counts as 1 there.
    float fur_alpha_blend_value = 0.0f;
    // The test value divided by the blend value and by 255; with a blend value of 1, a test value
    // of 255 becomes 1.0.
    float current_fur_alpha_test_value = 0.0f;
};

// Declares no typed setters of its own: its values change through the parameter table, whose
// effects keep the derived test value up to date.
class ModuleFur final : public tvk::TableParameterObject<ModuleFur, ModuleBase, FurValues, false> {
public:
    static constexpr uint8_t TYPE = FUR;

    explicit ModuleFur(const SPtrReference<Material>& material);
    ModuleFur(const ModuleFur& source, const SPtrReference<Material>& material);

    static ModuleBase* CreateNew(const SPtrReference<Material>& material) { return new ModuleFur(material); }
    static ModuleBase* CreateNewCopy(const ModuleBase* source, const SPtrReference<Material>& material)
    {
        // As with the glow module, the cast relies on the registry having matched the type of
        // source.
        return new ModuleFur(static_cast<const ModuleFur&>(*source), material);
    }
    static tvk::ParamRows<ModuleFur> Rows();
    uint8_t GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetFurDiffuseMap() const { return values().fur_diffuse_map.texture; }
    float GetFurLength() const { return values().fur_length; }
    int32_t GetFurLayers() const { return values().fur_layers; }
    int32_t GetFurTransparencyMode() const { return values().fur_transparency_mode; }
    int32_t GetFurAlphaTestValue() const { return values().fur_alpha_test_value; }
    float GetFurAlphaBlendValue() const { return values().fur_alpha_blend_value; }
    float GetCurrentFurAlphaTestValue() const { return values().current_fur_alpha_test_value; }

private:
    static void UpdateCurrentFurAlphaTestValue(ModuleFur& module);
};
